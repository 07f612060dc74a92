import { fireEvent } from "@testing-library/preact";
import { describe, expect, it } from "vitest";
import { draw, fabric, loggedIn, byId, setUpScreenTests } from "./testing";

setUpScreenTests();

describe("start failed notice", () => {
  it("names what failed and offers the ways forward of its code", () => {
    const notStarted = (code: string) =>
      loggedIn({ current: { modpack: fabric, state: "ready" } }, { start_failed: { code, chain: [`launch failed: ${code}`] } });
    const { s, redraw } = draw(notStarted("runtime_unusable"));
    const message = () => document.querySelector("#startFailedNotice .errorNoticeMessage")?.textContent;
    const actions = () => [...document.querySelectorAll("#startFailedNotice .errorNoticeActions button")].map((b) => b.id);
    expect(message()).toContain("press Repair Java");
    expect(actions()).toEqual(["startFailed_repair_java"]);
    fireEvent.click(byId("startFailed_repair_java")!);
    expect(s.app.RepairJava).toHaveBeenCalledTimes(1);

    redraw(notStarted("files_missing"));
    expect(message()).toContain("press Verify every file");
    fireEvent.click(byId("startFailed_verify_files")!);
    expect(s.app.VerifyAllFiles).toHaveBeenCalledTimes(1);

    redraw(notStarted("loader_setup_failed"));
    expect(actions()).toEqual(["startFailed_retry", "startFailed_open_logs"]);
    fireEvent.click(byId("startFailed_retry")!);
    expect(s.app.RunGame).toHaveBeenCalledTimes(1);
    fireEvent.click(byId("startFailed_open_logs")!);
    expect(s.app.OpenLogsFolder).toHaveBeenCalledTimes(1);

    redraw(loggedIn({ current: { modpack: fabric, state: "ready" } }));
    expect(byId("startFailedNotice")).toBeNull();
  });
});
