import { fireEvent } from "@testing-library/preact";
import { describe, expect, it } from "vitest";
import { cleanups, draw, byId, setUpScreenTests } from "./testing";

setUpScreenTests();

describe("window frame", () => {
  it("draws the frame bar with its buttons everywhere but on darwin", () => {
    for (const platform of ["windows", "linux"]) {
      const { s, unmount } = draw({ component: "Bootstrap", env: { platform }, popup: null });
      expect(byId("frameBar")?.classList.contains("app-drag")).toBe(true);
      expect(byId("titebar")).toBeNull();
      expect(byId("frameTitleText")?.textContent).toBe(" Orvane");
      fireEvent.click(byId("frameButton_minimize")!);
      fireEvent.click(byId("frameButton_restoredown")!);
      fireEvent.click(byId("frameButton_close")!);
      expect(s.runtime.windowMinimise).toHaveBeenCalledTimes(1);
      expect(s.runtime.windowToggleMaximise).toHaveBeenCalledTimes(1);
      expect(s.runtime.quit).toHaveBeenCalledTimes(1);
      for (const id of ["frameButton_minimize", "frameButton_restoredown", "frameButton_close"])
        expect(byId(id)?.getAttribute("tabindex")).toBe("-1");
      unmount();
    }
    draw({ component: "Bootstrap", env: { platform: "darwin" }, popup: null });
    expect(byId("titebar")?.classList.contains("app-drag")).toBe(true);
    expect(byId("frameBar")).toBeNull();
  });

  it("leaves the title bar to the browser in an app window, on every platform", () => {
    const before = window.location.href;
    cleanups.push(() => window.history.replaceState(null, "", before));
    window.history.replaceState(null, "", "/?lng=en&token=abc&window=app");
    for (const platform of ["windows", "linux", "darwin"]) {
      const { unmount } = draw({ component: "Bootstrap", env: { platform }, popup: null });
      expect(byId("frameBar")).toBeNull();
      expect(byId("titebar")).toBeNull();
      unmount();
    }
    window.history.replaceState(null, "", "/?lng=en&token=abc&window=other");
    draw({ component: "Bootstrap", env: { platform: "windows" }, popup: null });
    expect(byId("frameBar")).not.toBeNull();
  });
});
