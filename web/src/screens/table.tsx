// Which screen each state's component names, each typed by the state it
// draws. The update notice takes the place of any of them.
import { h, type Attributes, type FunctionComponent } from "preact";
import type { BootstrapState, EnvironmentInfo, LoggedInState, LoggedOutState } from "../lib/records";
import { BootstrapScreen } from "./Bootstrap";
import { LoggedInScreen } from "./LoggedIn";
import { LoggedOutScreen } from "./LoggedOut";
import { ScreenFrame } from "./ScreenFrame";
import { UpdateNotice } from "./UpdateNotice";

interface ScreenStates {
  Bootstrap: BootstrapState;
  LoggedOut: LoggedOutState;
  LoggedIn: LoggedInState;
}
export type ScreenName = keyof ScreenStates;
export type ScreenState = ScreenStates[ScreenName];

const screenTable: { [N in ScreenName]: FunctionComponent<ScreenStates[N]> } = {
  Bootstrap: BootstrapScreen,
  LoggedOut: LoggedOutScreen,
  LoggedIn: LoggedInScreen,
};

export const isScreen = (component: string): component is ScreenName =>
  Object.prototype.hasOwnProperty.call(screenTable, component);

function draw<N extends ScreenName>(state: ScreenStates[N] & { component: N } & Attributes) {
  const component: FunctionComponent<ScreenStates[N]> = screenTable[state.component];
  return h(component, state);
}

// The window frame's environment: the logged-in state keeps it in its base.
export function envOf(state: ScreenState | null): EnvironmentInfo | null | undefined {
  return state?.component === "LoggedIn" ? state.state?.env : state?.env;
}

export function Screen({ state }: { state: ScreenState | null }) {
  if (!state || !isScreen(state.component)) return null;
  if (state.popup === "updated") {
    return (
      <ScreenFrame env={envOf(state)}>
        <UpdateNotice />
      </ScreenFrame>
    );
  }
  return draw(state);
}
