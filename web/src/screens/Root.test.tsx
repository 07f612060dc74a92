import { fireEvent, render, waitFor } from "@testing-library/preact";
import { describe, expect, it, vi } from "vitest";
import type { StateObject } from "../lib/records";
import type { PageServices } from "./context";
import { Root } from "./Root";
import { byId, env, loggedIn, services, session, setUpScreenTests, t } from "./testing";

setUpScreenTests();

// Answers State calls with the states sent, in order; a call made before the
// next state is sent waits for it.
function stateCalls(states: StateObject[]) {
  const queue = [...states];
  const waiting: ((state: StateObject) => void)[] = [];
  let outstanding = 0;
  let most = 0;
  const fetchState = vi.fn(() => {
    most = Math.max(most, ++outstanding);
    const next = queue.length > 0 ? Promise.resolve(queue.shift()) : new Promise((resolve) => waiting.push(resolve));
    return next.finally(() => outstanding--);
  });
  const send = (state: StateObject) => {
    const call = waiting.shift();
    if (call) call(state);
    else queue.push(state);
  };
  return { fetchState, send, most: () => most };
}

function drawRoot(states: StateObject[], s = services(), changeLanguage = vi.fn(async (_code: string) => {})) {
  vi.spyOn(console, "log").mockImplementation(() => {});
  const calls = stateCalls(states);
  // The page announces itself only with a State call out.
  const onStarted = vi.fn(() => expect(calls.fetchState).toHaveBeenCalledTimes(1));
  const view = render(
    <Root
      services={s as unknown as PageServices}
      fetchState={calls.fetchState}
      changeLanguage={changeLanguage}
      onStarted={onStarted}
      onLoopEnd={() => {}}
    />,
  );
  return { ...view, s, calls, onStarted };
}

describe("root", () => {
  it("draws each state it is sent, one State call at a time; a state naming no screen keeps the last", async () => {
    const { calls, onStarted } = drawRoot([
      { component: "Bootstrap", session, env, popup: null },
      loggedIn(),
      { component: "Elsewhere" },
      { env },
    ]);
    await waitFor(() => expect(calls.fetchState).toHaveBeenCalledTimes(5));
    expect(byId("landingContainer")).not.toBeNull();
    expect(byId("welcomeButton")).toBeNull();
    expect(calls.most()).toBe(1);
    expect(onStarted).toHaveBeenCalledTimes(1);
  });

  it("a screen that cannot be drawn offers Reload, the logs folder and Sign out, logs why, and the next state draws again", async () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    // A list that is not a list, as a newer native side might send.
    const broken = loggedIn({ show_servers_selector: true, list: 7 });
    const { s, calls } = drawRoot([broken]);
    await waitFor(() => expect(byId("screenFailed")).not.toBeNull());
    expect(byId("screenFailed")?.textContent).toContain(t("screenFailed"));
    expect(byId("frameBar")).not.toBeNull();
    expect(s.runtime.logError).toHaveBeenCalledWith(expect.stringMatching(/^screen not drawn: /));
    fireEvent.click(byId("screenFailedReload")!);
    expect(s.reload).toHaveBeenCalledTimes(1);
    fireEvent.click(byId("screenFailedLogs")!);
    expect(s.app.OpenLogsFolder).toHaveBeenCalledTimes(1);
    fireEvent.click(byId("screenFailedSignOut")!);
    expect(s.app.SignOut).toHaveBeenCalledTimes(1);

    // Signing out leads to the sign-in options, which draw.
    calls.send({ component: "LoggedOut", session: null, env, popup: null, login_redirect: null });
    await waitFor(() => expect(byId("loginOptionMicrosoft")).not.toBeNull());
    expect(byId("screenFailed")).toBeNull();
  });

  it("draws every screen again in the language the player saves", async () => {
    const s = services();
    let language = "en";
    s.t = (key: string) => (language === "en" ? t(key) : `${language}:${key}`);
    const changeLanguage = vi.fn(async (code: string) => {
      language = code;
    });
    drawRoot([loggedIn({ current: { modpack: { id: "v", name: "V" }, state: "ready" } })], s, changeLanguage);
    await waitFor(() => expect(byId("launch_button")?.textContent).toBe("Play"));
    fireEvent.click(byId("settingsMediaButton")!);
    await waitFor(() => expect(byId("settingsLanguage")).not.toBeNull());
    fireEvent.change(byId("settingsLanguage")!, { target: { value: "ru" } });
    fireEvent.click(byId("settingsSave")!);
    await waitFor(() => expect(byId("launch_button")?.textContent).toBe("ru:Play"));
    expect(changeLanguage).toHaveBeenCalledWith("ru");
  });
});
