// What the launch panel shows for the selected modpack.
import type { Progress, ServerInfo } from "./records";

export type LaunchPanel = "ready" | "running" | "validating" | "progress" | "error";

export function launchPanelFor(current: ServerInfo | null | undefined): LaunchPanel {
  if (!current) return "ready";
  switch (current.state ?? "") {
    case "":
    case "ready":
      return "ready";
    case "running":
      return "running";
    case "validating":
      return "validating";
    case "error":
      return "error";
    default:
      return "progress";
  }
}

// Percentage of the download, halves rounded up; nothing known yet is 0 %.
export function progressPercent(progress: Progress | null | undefined): number {
  const done = Math.max(0, progress?.downloaded_bytes ?? 0);
  const total = progress?.total_bytes ?? 0;
  if (!(total > 0)) return 0;
  return Math.min(100, Math.floor((done * 100) / total + 0.5));
}

// Reasons the native side gives offline; the page words them.
export const needsNetwork = "this modpack needs the network";
export const signInOffline = "Can't sign in while offline — connect to the internet and try again";
const filesNeedNetwork = /^Files that need the network: (\d+)$/;

// A failed preparation's message as the player reads it: the offline reasons
// in the page's language, any other as the native side wrote it.
export function launchErrorText(error: string, t: (key: string) => string): string {
  if (error === needsNetwork || error === signInOffline) return t(error);
  const files = filesNeedNetwork.exec(error);
  return files ? t("filesNeedNetwork").replace("{count}", files[1]) : error;
}

// When the kept modpack list was fetched, in the system's local form.
export function fetchedTime(seconds: number | undefined): string {
  return new Date((seconds ?? 0) * 1000).toLocaleString();
}
