// The state loop: one State call outstanding at a time; each answer is
// logged with its tokens masked and drawn when it names a known screen.
import { maskTokens } from "./mask";
import type { StateObject } from "./records";

export interface StateLoopDeps<S> {
  fetchState: () => Promise<unknown>;
  isScreen: (component: string) => boolean;
  // Gets only states whose component isScreen knows.
  draw: (state: S) => void;
}

// Runs until a State call fails; the failure is the returned promise's.
export async function runStateLoop<S = StateObject>({ fetchState, isScreen, draw }: StateLoopDeps<S>): Promise<never> {
  for (;;) {
    const state = await fetchState();
    console.log("[STATE]", maskTokens(state));
    if (state === null || typeof state !== "object") continue;
    const component = (state as StateObject).component;
    if (typeof component === "string" && isScreen(component)) draw(state as S);
  }
}

export interface AnnounceDeps {
  // JSReady: makes the native side publish the current state again.
  announce: () => Promise<unknown>;
  // How many states this page has received so far.
  received: () => number;
  sleep: (ms: number) => Promise<void>;
  graceMs?: number;
  attempts?: number;
}

// After JSReady the native side always publishes a state. A reloaded page's
// State call and its JSReady travel separately, so the state can be taken by
// the previous page's abandoned State call; the page would then wait forever
// on a blank screen. Announcing again brings a fresh copy of the state.
export async function reannounceWhileSilent({
  announce,
  received,
  sleep,
  graceMs = 2000,
  attempts = 3,
}: AnnounceDeps): Promise<void> {
  for (let attempt = 0; attempt < attempts; attempt++) {
    await sleep(graceMs);
    if (received() > 0) return;
    console.warn("no state since JSReady; announcing the page again");
    await announce();
  }
}
