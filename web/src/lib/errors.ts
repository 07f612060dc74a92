// The one place where the native side's error codes become what a player
// reads: a message with a next step. The technical chain stays for "Details".
import type { PlayerError } from "./records";

const knownCodes = new Set(["service_unreachable", "network", "server_error", "unknown"]);

// The text key of the code's message; an unknown code reads as "unknown".
export function errorMessageKey(error: PlayerError | null | undefined): string {
  const code = error?.code ?? "unknown";
  return "error." + (knownCodes.has(code) ? code : "unknown");
}
