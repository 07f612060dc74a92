// Which screen each state's component names.
import type { FunctionComponent } from "preact";
import type { StateObject } from "../lib/records";
import { BootstrapScreen } from "./Bootstrap";
import { LoggedInScreen } from "./LoggedIn";
import { LoggedOutScreen } from "./LoggedOut";

export const screenTable: Record<string, FunctionComponent<any>> = {
  Bootstrap: BootstrapScreen,
  LoggedOut: LoggedOutScreen,
  LoggedIn: LoggedInScreen,
};

export const isScreen = (component: string) => Object.prototype.hasOwnProperty.call(screenTable, component);

export function Screen({ state }: { state: StateObject | null }) {
  if (!state || typeof state.component !== "string" || !isScreen(state.component)) return null;
  const Component = screenTable[state.component];
  return <Component {...state} />;
}
