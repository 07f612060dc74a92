import { describe, expect, it } from "vitest";
import { addSample, bytesPerSecond, duration, progressDetails, type Sample } from "../src/lib/progress";

const MB = 1024 * 1024;

describe("download speed and time left", () => {
  it("measures over the last seconds and starts over when the count goes down", () => {
    let samples: Sample[] = [];
    for (const [at, bytes] of [
      [0, 0],
      [1000, 10 * MB],
      [2000, 20 * MB],
      [8000, 26 * MB],
    ])
      samples = addSample(samples, { at, bytes });
    // Only the last five seconds count: 6 MB in 6 s from the sample at 2 s.
    expect(samples[0].at).toBe(2000);
    expect(bytesPerSecond(samples)).toBeCloseTo(MB);
    samples = addSample(samples, { at: 9000, bytes: MB });
    expect(samples).toEqual([{ at: 9000, bytes: MB }]);
    expect(bytesPerSecond(samples)).toBeNull();
  });

  it("says megabytes done of the total, the speed and the time left", () => {
    const cases: [object | null, number | null, object][] = [
      [{ downloaded_bytes: 5 * MB, total_bytes: 65 * MB }, 2 * MB, { done: "5.0", total: "65.0", speed: "2.0", left: "0:30" }],
      [{ downloaded_bytes: 5 * MB, total_bytes: 65 * MB }, null, { done: "5.0", total: "65.0", speed: null, left: null }],
      [{ downloaded_bytes: 5 * MB, total_bytes: 65 * MB }, 0, { speed: null, left: null }],
      [{ downloaded_bytes: 65 * MB, total_bytes: 65 * MB }, MB, { speed: "1.0", left: null }],
      [null, null, { done: "0.0", total: "0.0" }],
    ];
    for (const [progress, speed, want] of cases) expect(progressDetails(progress, speed)).toMatchObject(want);
    expect([duration(59.2), duration(3725), duration(-1)]).toEqual(["1:00", "1:02:05", "0:00"]);
  });
});
