import { describe, expect, it } from "vitest";
import { launchPanelFor, progressPercent, startActions } from "../src/lib/launch";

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

  it("offers each failed start its ways forward, Retry and the log where none is known", () => {
    const table: [string | undefined, string[]][] = [
      ["runtime_unusable", ["repair_java"]],
      ["game_not_started", ["repair_java", "open_logs"]],
      ["files_missing", ["verify_files"]],
      ["loader_setup_failed", ["retry", "open_logs"]],
      ["network", ["retry"]],
      ["unknown", ["retry", "open_logs"]],
      ["a code from a newer launcher", ["retry", "open_logs"]],
      [undefined, ["retry", "open_logs"]],
    ];
    for (const [code, actions] of table) expect(startActions(code), String(code)).toEqual(actions);
  });
});
