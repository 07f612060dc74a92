// What the screens need from the outside, provided once at the top so that
// tests can draw screens against their own operations.
import { createContext } from "preact";
import { useContext } from "preact/hooks";
import { app, runtime, type AppOperations } from "../bridge";

export interface PageServices {
  app: AppOperations;
  runtime: Pick<typeof runtime, "windowMinimise" | "windowToggleMaximise" | "quit" | "logError">;
  t: (key: string) => string;
  // Shows the page in the player's chosen language; "" follows the system.
  setLanguage: (code: string) => void;
  // Loads the page again, which starts it over.
  reload: () => void;
}

export const defaultServices: PageServices = {
  app,
  runtime,
  t: (key) => key,
  setLanguage: () => {},
  reload: () => window.location.reload(),
};

export const Services = createContext<PageServices>(defaultServices);

export const useServices = () => useContext(Services);
export const useT = () => useContext(Services).t;

// Fire-and-forget for action calls: their effect shows through the next
// state, so a failure only goes to the console.
export function act(promise: Promise<unknown>): void {
  promise.catch((error) => console.warn("call failed", error));
}
