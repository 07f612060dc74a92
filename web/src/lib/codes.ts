// Every code the native side sends the page, by kind: error codes, pop-ups
// and the selected modpack's states. The native side's tests check that
// codes.json lists exactly what it sends; the page's tests check that each
// code has its place in the page's maps below and in lib/errors.ts, with
// texts in every language.
import codes from "./codes.json";
import type { ModpackState, Popup } from "./records";

export const errorCodes: readonly string[] = codes.error;
export const popupCodes: readonly string[] = codes.popup;
export const modpackStateCodes: readonly string[] = codes.modpack_state;

// The text key of what each pop-up says. The update notice takes the place of
// any screen; the others belong to the screen of the state that carries them.
export const popupTexts: Record<Popup, string> = {
  updated: "Launcher has been updated",
  signin_unreachable: "error.sign_in_unreachable",
  signin_expired: "signInExpired",
  signin_timeout: "signInTimedOut",
  signin_cancelled: "signInCancelled",
  signin_failed: "signInFailed",
};

// What the launch panel shows for each state of the selected modpack.
export type LaunchPanel = "ready" | "running" | "validating" | "progress" | "error";
export const launchPanels: Record<ModpackState, LaunchPanel> = {
  "": "ready",
  validating: "validating",
  downloading: "progress",
  ready: "ready",
  running: "running",
  error: "error",
};
