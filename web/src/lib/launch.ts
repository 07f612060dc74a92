// What the launch panel shows for the selected modpack.
import { launchPanels, type LaunchPanel } from "./codes";
import type { Progress, ServerInfo } from "./records";

// A state from a newer launcher shows as progress.
export function launchPanelFor(current: ServerInfo | null | undefined): LaunchPanel {
  if (!current) return "ready";
  const state = current.state ?? "";
  return Object.prototype.hasOwnProperty.call(launchPanels, state) ? launchPanels[state] : "progress";
}

// Percentage of the download, halves rounded up; nothing known yet is 0 %.
export function progressPercent(progress: Progress | null | undefined): number {
  const done = Math.max(0, progress?.downloaded_bytes ?? 0);
  const total = progress?.total_bytes ?? 0;
  if (!(total > 0)) return 0;
  return Math.min(100, Math.floor((done * 100) / total + 0.5));
}

// When the kept modpack list was fetched, in the system's local form.
export function fetchedTime(seconds: number | undefined): string {
  return new Date((seconds ?? 0) * 1000).toLocaleString();
}

// The ways forward from a start that never ran the game, by its code.
export type StartAction = "repair_java" | "verify_files" | "retry" | "open_logs";

const startActionsByCode: Record<string, StartAction[]> = {
  runtime_unusable: ["repair_java"],
  game_not_started: ["repair_java", "open_logs"],
  files_missing: ["verify_files"],
  loader_setup_failed: ["retry", "open_logs"],
  service_unreachable: ["retry"],
  network: ["retry"],
  server_error: ["retry"],
  disk_full: ["retry"],
  file_check_failed: ["retry"],
  mod_download_failed: ["retry"],
  needs_network: ["retry"],
  files_need_network: ["retry"],
  sign_in_offline: ["retry"],
};

// What the notice offers; a code without its own ways offers Retry and the log.
export function startActions(code: string | null | undefined): StartAction[] {
  return startActionsByCode[code ?? ""] ?? ["retry", "open_logs"];
}
