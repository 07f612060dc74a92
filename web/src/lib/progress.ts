// What the progress line says beside the percentage: megabytes done of the
// total, the speed over the last few seconds and the time left at that speed.
import type { Progress } from "./records";

export interface Sample {
  at: number; // milliseconds
  bytes: number;
}

// Speed is measured over this much recent time, so a pause shows soon.
const windowMs = 5000;
const MB = 1024 * 1024;

// Adds `sample`, dropping what the speed window no longer needs; a count
// that went down (a new preparation) starts over.
export function addSample(samples: Sample[], sample: Sample): Sample[] {
  const last = samples[samples.length - 1];
  if (last && sample.bytes < last.bytes) return [sample];
  const kept = [...samples, sample];
  while (kept.length > 2 && sample.at - kept[1].at >= windowMs) kept.shift();
  return kept;
}

// Bytes a second over the samples; none until a second sample comes.
export function bytesPerSecond(samples: Sample[]): number | null {
  if (samples.length < 2) return null;
  const first = samples[0];
  const last = samples[samples.length - 1];
  const elapsed = last.at - first.at;
  if (elapsed <= 0) return null;
  return ((last.bytes - first.bytes) * 1000) / elapsed;
}

export const megabytes = (bytes: number) => (Math.max(0, bytes) / MB).toFixed(1);

// "1:05" or "1:02:05".
export function duration(seconds: number): string {
  const whole = Math.max(0, Math.ceil(seconds));
  const h = Math.floor(whole / 3600);
  const m = Math.floor((whole % 3600) / 60);
  const s = String(whole % 60).padStart(2, "0");
  return h > 0 ? `${h}:${String(m).padStart(2, "0")}:${s}` : `${m}:${s}`;
}

export interface ProgressDetails {
  done: string; // megabytes
  total: string;
  speed: string | null; // megabytes a second
  left: string | null;
}

export function progressDetails(progress: Progress | null | undefined, speed: number | null): ProgressDetails {
  const done = progress?.downloaded_bytes ?? 0;
  const total = progress?.total_bytes ?? 0;
  const moving = speed !== null && speed > 0;
  return {
    done: megabytes(done),
    total: megabytes(total),
    speed: moving ? megabytes(speed) : null,
    left: moving && total > done ? duration((total - done) / speed) : null,
  };
}
