import type { PlayerSettings, SettingsReply } from "./lib/settings";
import type { NewsReply } from "./lib/records";

// Calls of the native application object and of the shell's runtime.
// In the desktop shell (the page's own orvane: scheme) they go as messages
// to the page's own window, which the shell's bridge script answers in the
// top frame only; in the development browser shell through HTTP with the
// per-run token.

const inDesktopShell = window.location.protocol === "orvane:";
const token = new URLSearchParams(window.location.search).get("token") ?? "";

async function callOverHttp(method: string, params: unknown[]): Promise<unknown> {
  const response = await fetch(`/bridge/${method}`, {
    method: "POST",
    headers: { "Content-Type": "application/json", "X-Orvane-Token": token },
    body: JSON.stringify(params),
  });
  const body = await response.json().catch(() => null);
  if (!response.ok) throw new Error(body?.error ?? `bridge call ${method} failed: ${response.status}`);
  return body;
}

type Settled = { orvaneReply: number; reply?: unknown; error?: string };
const waiting = new Map<number, { resolve: (reply: unknown) => void; reject: (error: Error) => void }>();
let nextCall = 0;

if (inDesktopShell) {
  window.addEventListener("message", (event: MessageEvent) => {
    const settled = event.data as Settled | null;
    if (event.source !== window || settled === null || typeof settled !== "object") return;
    const call = waiting.get(settled.orvaneReply);
    if (!call) return;
    waiting.delete(settled.orvaneReply);
    if (typeof settled.error === "string") call.reject(new Error(settled.error));
    else call.resolve(settled.reply);
  });
}

async function callOverDesktopBridge(method: string, params: unknown[]) {
  const id = nextCall++;
  // The native side answers with the JSON text of the result or the error's text.
  const reply = await new Promise((resolve, reject) => {
    waiting.set(id, { resolve, reject });
    window.postMessage({ orvaneCall: id, method, params }, "*");
  });
  return typeof reply === "string" && reply !== "" ? JSON.parse(reply) : null;
}

export function call<T = unknown>(method: string, ...params: unknown[]): Promise<T> {
  const result = inDesktopShell ? callOverDesktopBridge(method, params) : callOverHttp(method, params);
  return result as Promise<T>;
}

// Text of a failed call, whatever form the transport gave it.
export function errorText(error: unknown): string {
  if (error instanceof Error) return error.message;
  if (typeof error === "string") return error;
  return String(error);
}

// The application object's operations that the page calls.
export const app = {
  State: () => call<unknown>("State"),
  JSReady: () => call("JSReady"),
  SelfUpdate: () => call("SelfUpdate"),
  Continue: () => call("Continue"),
  RestartSelf: () => call("RestartSelf"),
  LoginMicrosoft: () => call("LoginMicrosoft"),
  CancelLogin: () => call("CancelLogin"),
  OpenLoginPage: () => call("OpenLoginPage"),
  SignOut: () => call("SignOut"),
  GetNews: () => call<NewsReply>("GetNews"),
  RunGame: () => call("RunGame"),
  PlayInstalled: () => call("PlayInstalled"),
  VerifyAllFiles: () => call("VerifyAllFiles"),
  GetSettings: () => call<SettingsReply>("GetSettings"),
  SaveSettings: (settings: PlayerSettings) => call<SettingsReply>("SaveSettings", settings),
  OpenGameFolder: () => call("OpenGameFolder"),
  OpenLogsFolder: () => call("OpenLogsFolder"),
  RepairJava: () => call("RepairJava"),
  OpenGameLog: (id: string) => call("OpenGameLog", id),
  OpenServerSelector: () => call("OpenServerSelector"),
  CloseServerSelector: () => call("CloseServerSelector"),
  SelectServer: (id: string) => call("SelectServer", id),
};
export type AppOperations = typeof app;

export const runtime = {
  logWarning: (message: string) => call("runtime.LogWarning", message),
  logError: (message: string) => call("runtime.LogError", message),
  logFatal: (message: string) => call("runtime.LogFatal", message),
  windowToggleMaximise: () => call("runtime.WindowToggleMaximise"),
  windowMinimise: () => call("runtime.WindowMinimise"),
  browserOpenURL: (url: string) => call("runtime.BrowserOpenURL", url),
  quit: () => call("runtime.Quit"),
};
