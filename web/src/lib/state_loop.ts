// The state loop: one State call outstanding at a time; each answer is
// logged with its tokens masked and drawn when it names a known screen.
import { maskTokens } from "./mask";
import type { StateObject } from "./records";

export interface StateLoopDeps {
  fetchState: () => Promise<unknown>;
  isScreen: (component: string) => boolean;
  draw: (state: StateObject) => void;
}

// Runs until a State call fails; the failure is the returned promise's.
export async function runStateLoop({ fetchState, isScreen, draw }: StateLoopDeps): Promise<never> {
  for (;;) {
    const state = await fetchState();
    console.log("[STATE]", maskTokens(state));
    if (state === null || typeof state !== "object") continue;
    const component = (state as StateObject).component;
    if (typeof component === "string" && isScreen(component)) draw(state as StateObject);
  }
}
