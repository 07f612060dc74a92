// The window frame: a drag strip on macOS, elsewhere the page's own title
// bar with minimise, maximise and close; nothing in an app window, whose
// browser draws a native title bar.
import logo from "../assets/logo.png";
import type { EnvironmentInfo } from "../lib/records";
import { inAppWindow } from "../lib/window_mode";
import { useServices } from "./context";

function dropFocus() {
  const focused = document.activeElement;
  if (focused instanceof HTMLElement) focused.blur();
}

export function Frame({ env }: { env?: EnvironmentInfo | null }) {
  const { runtime, t } = useServices();
  if (inAppWindow()) return null;
  if (env?.platform === "darwin") return <div id="titebar" class="app-drag" />;
  const press = (action: () => unknown) => () => {
    dropFocus();
    Promise.resolve(action()).catch((error) => console.warn("frame call failed", error));
  };
  return (
    <div id="frameBar" class="app-drag">
      <div id="frameResizableTop" class="frameDragPadder" />
      <div id="frameMain">
        <div class="frameResizableVert frameDragPadder" />
        <div id="frameContentWin">
          <div id="frameTitleDock">
            <span id="frameTitleText">
              <img src={logo} alt="" /> Orvane
            </span>
          </div>
          <div id="frameButtonDockWin">
            <button
              id="frameButton_minimize"
              class="frameButton fMb app-no-drag"
              tabIndex={-1}
              aria-label={t("Minimise")}
              onClick={press(runtime.windowMinimise)}
            >
              <svg width="10" height="10" viewBox="0 0 10 10" aria-hidden="true">
                <rect x="0" y="4.5" width="10" height="1" fill="#fff" />
              </svg>
            </button>
            <button
              id="frameButton_restoredown"
              class="frameButton fRb app-no-drag"
              tabIndex={-1}
              aria-label={t("Maximise")}
              onClick={press(runtime.windowToggleMaximise)}
            >
              <svg width="10" height="10" viewBox="0 0 10 10" aria-hidden="true">
                <rect x="0.5" y="0.5" width="9" height="9" fill="none" stroke="#fff" stroke-width="1" />
              </svg>
            </button>
            <button
              id="frameButton_close"
              class="frameButton fCb app-no-drag"
              tabIndex={-1}
              aria-label={t("Close")}
              onClick={press(runtime.quit)}
            >
              <svg width="10" height="10" viewBox="0 0 10 10" aria-hidden="true">
                <path d="M0.5 0.5 L9.5 9.5 M9.5 0.5 L0.5 9.5" stroke="#fff" stroke-width="1.1" />
              </svg>
            </button>
          </div>
        </div>
        <div class="frameResizableVert frameDragPadder" />
      </div>
    </div>
  );
}
