// Calls of the native application object and of the shell's runtime.
// In the desktop shell they go through WebKit's message handler; in the
// development browser shell through HTTP with the per-run token.

type WebkitHandler = { postMessage(message: unknown): Promise<unknown> };
declare global {
  interface Window {
    webkit?: { messageHandlers?: { orvane?: WebkitHandler } };
  }
}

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

async function callOverWebkit(handler: WebkitHandler, method: string, params: unknown[]) {
  // The native side answers with the JSON text of the result or rejects with the error's text.
  const reply = await handler.postMessage({ method, params });
  return typeof reply === "string" && reply !== "" ? JSON.parse(reply) : null;
}

export function call<T = unknown>(method: string, ...params: unknown[]): Promise<T> {
  const handler = window.webkit?.messageHandlers?.orvane;
  const result = handler ? callOverWebkit(handler, method, params) : callOverHttp(method, params);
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
  GetNews: () => call<string>("GetNews"),
  RunGame: () => call("RunGame"),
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
