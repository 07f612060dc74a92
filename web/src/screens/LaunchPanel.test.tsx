import { fireEvent } from "@testing-library/preact";
import { describe, expect, it, vi } from "vitest";
import { t, draw, fabric, loggedIn, byId, setUpScreenTests } from "./testing";

setUpScreenTests();

describe("launch panel", () => {
  const current = (state: string, extra: object = {}) => ({ modpack: fabric, state, progress: { downloaded_bytes: 0, total_bytes: 0 }, ...extra });
  const play = () => byId("launch_button") as HTMLButtonElement | null;
  const modpackButton = () => byId("server_selection_button")!;

  it("without a modpack: Play disabled, the modpack button asks for one and opens the selector", () => {
    const { s } = draw(loggedIn());
    expect(play()?.disabled).toBe(true);
    expect(modpackButton().textContent?.trim()).toBe("Select a modpack");
    fireEvent.click(modpackButton());
    expect(s.app.OpenServerSelector).toHaveBeenCalledTimes(1);
    expect(byId("whitelist_warning")).not.toBeNull();
  });

  it("shows each state of the selected modpack", () => {
    const { s, redraw } = draw(loggedIn({ current: current("") }));
    expect(play()?.disabled).toBe(true);
    expect(modpackButton().textContent?.trim()).toBe("Orvane Adventure Fabric");

    redraw(loggedIn({ current: current("ready") }));
    expect(play()?.disabled).toBe(false);
    fireEvent.click(play()!);
    expect(s.app.RunGame).toHaveBeenCalledTimes(1);

    redraw(loggedIn({ current: current("running") }));
    expect(play()?.textContent).toBe("Playing");
    expect(play()?.disabled).toBe(true);
    fireEvent.click(modpackButton());
    expect(s.app.OpenServerSelector).not.toHaveBeenCalled();

    redraw(loggedIn({ current: current("validating") }));
    expect(play()?.textContent).toBe("Validating");
    expect(play()?.disabled).toBe(true);
    expect(byId("whitelist_warning")).toBeNull();
    fireEvent.click(modpackButton());
    expect(s.app.OpenServerSelector).not.toHaveBeenCalled();

    redraw(loggedIn({ current: current("downloading", { progress: { downloaded_bytes: 512, total_bytes: 1024 } }) }));
    expect(byId("launch_progress_label")?.textContent).toBe("50%");
    expect((byId("launch_progress") as HTMLProgressElement).value).toBe(50);
    expect(byId("launch_details_text")?.textContent).toBe("Please wait...");
    expect(play()).toBeNull();

    redraw(loggedIn({ current: current("downloading", { progress: { downloaded_bytes: 0, total_bytes: 0 } }) }));
    expect(byId("launch_progress_label")?.textContent).toBe("0%");
  });

  it("a failed preparation without a code reads as unknown, its text under Details; it retries the same modpack and keeps the selector reachable", () => {
    const { s } = draw(loggedIn({ current: current("error", { error: "unable to download asm-9.5.jar: status 500" }) }));
    expect(byId("launch_error_message")?.textContent).toBe(t("error.unknown"));
    const writeText = vi.fn(() => Promise.resolve());
    Object.defineProperty(navigator, "clipboard", { value: { writeText }, configurable: true });
    fireEvent.click(document.querySelector(".errorDetailsToggle")!);
    expect(document.querySelector(".errorDetailsText")?.textContent).toBe("unable to download asm-9.5.jar: status 500");
    fireEvent.click(document.querySelector(".errorDetailsCopy")!);
    expect(writeText).toHaveBeenCalledWith("unable to download asm-9.5.jar: status 500");
    fireEvent.click(byId("launch_retry")!);
    expect(s.app.SelectServer).toHaveBeenCalledWith("fabric");
    fireEvent.click(modpackButton());
    expect(s.app.OpenServerSelector).toHaveBeenCalledTimes(1);
  });

  it("a failed preparation with a code reads as its next step, the chain under Details", () => {
    const chain = ["unable to download mods/a.jar", "1 of 9 files have not been downloaded; first: write: No space left on device"];
    const failed = (code: string) => loggedIn({ current: current("error", { error: chain[0], error_problem: { code, chain } }) });
    const { s, redraw } = draw(failed("disk_full"));
    expect(byId("launch_error_message")?.textContent).toBe("Not enough disk space — free some space and press Retry.");
    fireEvent.click(document.querySelector(".errorDetailsToggle")!);
    expect(document.querySelector(".errorDetailsText")?.textContent).toBe(chain.join("\n"));
    fireEvent.click(byId("launch_retry")!);
    expect(s.app.SelectServer).toHaveBeenCalledWith("fabric");

    redraw(failed("file_check_failed"));
    expect(byId("launch_error_message")?.textContent).toContain("failed its check on every try");
  });

  it("offers the installed files beside Retry, saying why, only when they check out", () => {
    const problem = { code: "server_error", chain: ["invalid mc instance: response code is 503"] };
    const failed = (extra: object) => loggedIn({ current: current("error", { error: problem.chain[0], error_problem: problem, ...extra }) });
    const { s, redraw } = draw(failed({ play_installed: true }));
    expect(byId("launch_play_installed")?.textContent?.trim()).toBe("Play with installed files");
    expect(byId("launch_play_installed_why")?.textContent).toContain("complete and intact");
    fireEvent.click(byId("launch_play_installed")!);
    expect(s.app.PlayInstalled).toHaveBeenCalledTimes(1);
    expect(byId("launch_retry")).not.toBeNull();

    redraw(failed({}));
    expect(byId("launch_play_installed")).toBeNull();
    expect(byId("launch_play_installed_why")).toBeNull();
  });
});
