import { fireEvent } from "@testing-library/preact";
import { describe, expect, it } from "vitest";
import { draw, fabric, loggedIn, byId, setUpScreenTests } from "./testing";

setUpScreenTests();

describe("game exit notice", () => {
  it("reports the status, opens the modpack's run log and offers Repair Java only when the runtime is suspect", () => {
    const ended = (repair_java: boolean) =>
      loggedIn({ current: { modpack: fabric, state: "ready" } }, { game_exit: { status: 1, repair_java } });
    const { s, redraw } = draw(ended(true));
    expect(document.querySelector("#gameExitNotice .errorNoticeMessage")?.textContent).toBe(
      "The game closed unexpectedly (exit status 1)",
    );
    fireEvent.click(byId("gameExitOpenLog")!);
    expect(s.app.OpenGameLog).toHaveBeenCalledWith("fabric");
    fireEvent.click(byId("gameExitRepairJava")!);
    expect(s.app.RepairJava).toHaveBeenCalledTimes(1);

    redraw(ended(false));
    expect(byId("gameExitRepairJava")).toBeNull();
    redraw(loggedIn({ current: { modpack: fabric, state: "ready" } }));
    expect(byId("gameExitNotice")).toBeNull();
  });
});
