import { fireEvent, screen, waitFor } from "@testing-library/preact";
import { describe, expect, it, vi } from "vitest";
import { installKeySuppression } from "../lib/keys";
import { t, cleanups, draw, vanilla, loggedIn, byId, setUpScreenTests } from "./testing";

setUpScreenTests();

describe("settings panel", () => {
  const openSettings = async () => {
    const drawn = draw(loggedIn({ current: { modpack: vanilla, state: "ready" } }));
    fireEvent.click(byId("settingsMediaButton")!);
    await waitFor(() => expect(byId("settingsMemory")).not.toBeNull());
    return drawn;
  };

  it("saves a changed memory and window size, warns near the machine's memory and applies the language", async () => {
    const { s } = await openSettings();
    expect(byId("settingsVersion")?.textContent).toContain("0.1.86");
    expect(byId("settingsMemoryWarning")).toBeNull();
    fireEvent.input(byId("settingsMemory")!, { target: { value: "7000" } });
    expect(byId("settingsMemoryWarning")?.textContent).toContain("8192 MB");
    fireEvent.input(byId("settingsMemory")!, { target: { value: "2048" } });
    fireEvent.input(byId("settingsWindowWidth")!, { target: { value: "1280" } });
    fireEvent.input(byId("settingsWindowHeight")!, { target: { value: "720" } });
    fireEvent.change(byId("settingsLanguage")!, { target: { value: "ru" } });
    fireEvent.click(byId("settingsJoinServer")!);
    fireEvent.click(byId("settingsSave")!);
    await waitFor(() => expect(s.setLanguage).toHaveBeenCalledWith("ru"));
    expect(s.app.SaveSettings).toHaveBeenCalledWith({
      language: "ru",
      memoryMB: 2048,
      windowWidth: 1280,
      windowHeight: 720,
      joinServer: false,
    });
  });

  it("shows a refused save and keeps the panel open; Escape closes it", async () => {
    vi.spyOn(console, "log").mockImplementation(() => {});
    cleanups.push(installKeySuppression(document.body, () => {}));
    const { s } = await openSettings();
    s.app.SaveSettings.mockImplementationOnce(() => Promise.reject(new Error("can't save settings: disk full")));
    fireEvent.click(byId("settingsSave")!);
    await waitFor(() => expect(byId("settingsProblemMessage")?.textContent).toBe(t("settingsNotSaved")));
    fireEvent.click(screen.getByText("Details"));
    expect(screen.getByText("can't save settings: disk full")).toBeTruthy();
    expect(s.setLanguage).not.toHaveBeenCalled();
    document.body.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true, cancelable: true }));
    await waitFor(() => expect(byId("settingsContent")).toBeNull());
  });

  it("refuses memory outside the game's least and the machine's memory before asking the native side", async () => {
    const { s } = await openSettings();
    for (const [value, text] of [
      ["512", "The game needs at least 1024 MB"],
      ["2147483647", "At most 8192 MB: this computer's memory"],
    ]) {
      fireEvent.input(byId("settingsMemory")!, { target: { value } });
      fireEvent.click(byId("settingsSave")!);
      await waitFor(() => expect(byId("settingsProblemMessage")?.textContent).toBe(text));
    }
    expect(s.app.SaveSettings).not.toHaveBeenCalled();
  });

  it("reaches the folders, verification and sign-out", async () => {
    const { s } = await openSettings();
    const calls: [string, () => unknown][] = [
      ["settingsVerify", () => s.app.VerifyAllFiles],
      ["settingsGameFolder", () => s.app.OpenGameFolder],
      ["settingsLogsFolder", () => s.app.OpenLogsFolder],
      ["settingsSignOut", () => s.app.SignOut],
    ];
    for (const [id, operation] of calls) {
      fireEvent.click(byId(id)!);
      expect(operation(), id).toHaveBeenCalledTimes(1);
    }
  });
});
