// Every screen: the window frame, then the main layer and the overlay layer
// above it.
import type { ComponentChildren } from "preact";
import { useEffect, useRef } from "preact/hooks";
import type { EnvironmentInfo } from "../lib/records";
import { Frame } from "./Frame";

interface Props {
  env?: EnvironmentInfo | null;
  children: ComponentChildren;
  overlay?: ComponentChildren;
  // Names what the overlay shows; a change drops the focus.
  overlayKey?: string;
}

export function ScreenFrame({ env, children, overlay, overlayKey = "" }: Props) {
  const hasOverlay = overlay !== undefined && overlay !== null && overlay !== false;
  const key = hasOverlay ? overlayKey || "overlay" : "";
  const previous = useRef(key);
  useEffect(() => {
    if (previous.current === key) return;
    previous.current = key;
    const focused = document.activeElement;
    if (focused instanceof HTMLElement && focused !== document.body) {
      console.log("BLUR", focused);
      focused.blur();
    }
  }, [key]);
  return (
    <>
      <Frame env={env} />
      <div id="main" class={hasOverlay ? "overlay_blank" : undefined}>
        {children}
      </div>
      <div id="overlayContainer" class={hasOverlay ? "enabled" : undefined}>
        {hasOverlay ? overlay : null}
      </div>
    </>
  );
}
