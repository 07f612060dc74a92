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

export const runtime = {
  logWarning: (message: string) => call("runtime.LogWarning", message),
  logError: (message: string) => call("runtime.LogError", message),
  logFatal: (message: string) => call("runtime.LogFatal", message),
  windowToggleMaximise: () => call("runtime.WindowToggleMaximise"),
  windowMinimise: () => call("runtime.WindowMinimise"),
  browserOpenURL: (url: string) => call("runtime.BrowserOpenURL", url),
  quit: () => call("runtime.Quit"),
};
