// The one place where error codes become what a player reads: a message with
// a next step. The technical chain stays for "Details". lib/codes.ts lists
// every code.
import { errorCodes } from "./codes";
import type { PlayerError } from "./records";

const knownCodes = new Set(errorCodes);

// The text key of the code's message; an unknown code reads as "unknown".
export function errorMessageKey(error: PlayerError | null | undefined): string {
  const code = error?.code ?? "unknown";
  return "error." + (knownCodes.has(code) ? code : "unknown");
}

// What "Details" shows and copies: the chain, one cause a line.
export function errorDetails(error: PlayerError): string {
  return (error.chain ?? []).join("\n");
}
