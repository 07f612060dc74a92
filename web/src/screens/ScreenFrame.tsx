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
  // Names what the overlay shows; a change moves the focus.
  overlayKey?: string;
}

const focusable = "button:not([disabled]), [href], input:not([disabled]), select, textarea, [tabindex]:not([tabindex='-1'])";

export function ScreenFrame({ env, children, overlay, overlayKey = "" }: Props) {
  const hasOverlay = overlay !== undefined && overlay !== null && overlay !== false;
  const key = hasOverlay ? overlayKey || "overlay" : "";
  const previous = useRef(key);
  const overlayLayer = useRef<HTMLDivElement>(null);
  // Where the focus was before an overlay opened, to go back there.
  const opener = useRef<HTMLElement | null>(null);
  useEffect(() => {
    if (previous.current === key) return;
    const wasOpen = previous.current !== "";
    previous.current = key;
    // Keyboard and screen-reader users land in what opened and go back to
    // where they were when it closes.
    const focused = document.activeElement instanceof HTMLElement ? document.activeElement : null;
    if (key) {
      if (!wasOpen) opener.current = focused;
      const first = overlayLayer.current?.querySelector<HTMLElement>(focusable);
      if (first) first.focus();
      else focused?.blur();
      return;
    }
    const back = opener.current;
    opener.current = null;
    if (back?.isConnected) back.focus();
    else focused?.blur();
  }, [key]);
  return (
    <>
      <Frame env={env} />
      {/* The page under an overlay takes neither focus nor clicks. */}
      <div id="main" class={hasOverlay ? "overlay_blank" : undefined} inert={hasOverlay}>
        {children}
      </div>
      <div id="overlayContainer" ref={overlayLayer} class={hasOverlay ? "enabled" : undefined}>
        {hasOverlay ? overlay : null}
      </div>
    </>
  );
}
