import { describe, expect, it } from "vitest";
import { launchErrorText, launchPanelFor, progressPercent, signInOffline } from "../src/lib/launch";

describe("launch panel", () => {
  it("follows the state of the selected modpack", () => {
    const table: [unknown, string][] = [
      [undefined, "ready"],
      [null, "ready"],
      [{ state: "" }, "ready"],
      [{}, "ready"],
      [{ state: "ready" }, "ready"],
      [{ state: "running" }, "running"],
      [{ state: "validating" }, "validating"],
      [{ state: "downloading" }, "progress"],
      [{ state: "something new" }, "progress"],
      [{ state: "error" }, "error"],
    ];
    for (const [current, panel] of table) expect(launchPanelFor(current as never), JSON.stringify(current)).toBe(panel);
  });

  it("rounds the percentage with halves up", () => {
    const table: [number | undefined, number | undefined, number][] = [
      [512, 1024, 50],
      [1, 3, 33],
      [2, 3, 67],
      [5, 1000, 1],
      [4, 1000, 0],
      [0, 0, 0],
      [10, 0, 0],
      [undefined, undefined, 0],
      [1024, 1024, 100],
      [2048, 1024, 100],
    ];
    for (const [downloaded_bytes, total_bytes, want] of table)
      expect(progressPercent({ downloaded_bytes, total_bytes }), `${downloaded_bytes}/${total_bytes}`).toBe(want);
    expect(progressPercent(null)).toBe(0);
  });

  it("words the offline reasons and leaves every other message as written", () => {
    const t = (key: string) => (key === "filesNeedNetwork" ? "<{count} files>" : `<${key}>`);
    const table: [string, string][] = [
      ["this modpack needs the network", "<this modpack needs the network>"],
      [signInOffline, `<${signInOffline}>`],
      ["Files that need the network: 12", "<12 files>"],
      ["Files that need the network: 1 of 2", "Files that need the network: 1 of 2"],
      ["unable to download mods/a.jar", "unable to download mods/a.jar"],
      ["", ""],
    ];
    for (const [error, shown] of table) expect(launchErrorText(error, t), error).toBe(shown);
  });
});
