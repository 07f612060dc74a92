import { afterEach, describe, expect, it, vi } from "vitest";
import { backgroundIndex, backgrounds } from "../src/lib/background";
import { installKeySuppression, takeKeys } from "../src/lib/keys";
import { installLinkInterception, opensInSystemBrowser } from "../src/lib/links";
import { maskTokens } from "../src/lib/mask";
import { reannounceWhileSilent, runStateLoop } from "../src/lib/state_loop";

const cleanups: (() => void)[] = [];
afterEach(() => {
  cleanups.splice(0).forEach((f) => f());
  document.body.innerHTML = "";
  vi.restoreAllMocks();
});

function click(element: Element) {
  const event = new MouseEvent("click", { bubbles: true, cancelable: true });
  element.dispatchEvent(event);
  return event;
}

describe("link interception", () => {
  it("opens outside addresses in the system browser and never navigates", () => {
    const open = vi.fn();
    cleanups.push(installLinkInterception(document.body, open));
    document.body.innerHTML = `
      <a id="web" href="https://discord.gg/orvane"><span><i id="icon"></i></span></a>
      <a id="plain" href="http://example.org/page">x</a>
      <a id="local" href="http://localhost:8080/callback">x</a>
      <a id="relative" href="/somewhere">x</a>
      <a id="mail" href="mailto:someone@example.org">x</a>
      <p id="text">no anchor</p>`;

    const onIcon = click(document.getElementById("icon")!);
    expect(onIcon.defaultPrevented).toBe(true);
    expect(open).toHaveBeenCalledWith("https://discord.gg/orvane");

    click(document.getElementById("plain")!);
    expect(open).toHaveBeenLastCalledWith("http://example.org/page");

    open.mockClear();
    for (const id of ["local", "relative", "mail"]) {
      expect(click(document.getElementById(id)!).defaultPrevented, id).toBe(true);
    }
    expect(open).not.toHaveBeenCalled();

    expect(click(document.getElementById("text")!).defaultPrevented).toBe(false);
  });

  it("tells which addresses leave the page", () => {
    expect(opensInSystemBrowser("https://localhost/x")).toBe(true);
    expect(opensInSystemBrowser("http://localhost")).toBe(false);
    expect(opensInSystemBrowser("http://localhost.example.org/")).toBe(false);
    expect(opensInSystemBrowser("ftp://example.org/")).toBe(false);
  });
});

describe("key handling", () => {
  function press(init: KeyboardEventInit) {
    const event = new KeyboardEvent("keydown", { bubbles: true, cancelable: true, ...init });
    document.body.dispatchEvent(event);
    return event;
  }

  it("cancels only the web view's shortcuts, reloads on Ctrl/Cmd+R and hands keys to the screen that takes them", () => {
    const reload = vi.fn();
    cleanups.push(installKeySuppression(document.body, reload));
    const outer = vi.fn();
    window.addEventListener("keydown", outer);
    cleanups.push(() => window.removeEventListener("keydown", outer));

    const cancelled: KeyboardEventInit[] = [
      { key: "Tab", ctrlKey: true },
      { key: "f", ctrlKey: true },
      { key: "p", metaKey: true },
      { key: "+", ctrlKey: true },
      { key: "ArrowLeft", altKey: true },
      { key: "F5" },
      { key: "F12" },
      { key: "BrowserBack" },
      { key: "Backspace" },
    ];
    const passed: KeyboardEventInit[] = [
      { key: "Tab" },
      { key: "Tab", shiftKey: true },
      { key: "Enter" },
      { key: " " },
      { key: "Escape" },
      { key: "ArrowDown" },
      { key: "a" },
    ];
    for (const init of cancelled) expect(press(init).defaultPrevented, JSON.stringify(init)).toBe(true);
    for (const init of passed) expect(press(init).defaultPrevented, JSON.stringify(init)).toBe(false);
    expect(outer).not.toHaveBeenCalled();

    press({ key: "r", ctrlKey: true });
    press({ key: "R", metaKey: true });
    press({ key: "r", ctrlKey: true, shiftKey: true });
    press({ key: "r", ctrlKey: true, altKey: true });
    expect(reload).toHaveBeenCalledTimes(2);

    const screen = vi.fn();
    const release = takeKeys(screen);
    press({ key: "Escape" });
    expect(screen).toHaveBeenCalledTimes(1);
    release();
    press({ key: "Escape" });
    expect(screen).toHaveBeenCalledTimes(1);
  });

  it("leaves text fields their editing keys and controls their own Enter", () => {
    cleanups.push(installKeySuppression(document.body, vi.fn()));
    const screen = vi.fn();
    cleanups.push(takeKeys(screen));
    const field = document.createElement("input");
    const button = document.createElement("button");
    document.body.append(field, button);
    cleanups.push(() => field.remove(), () => button.remove());
    const at = (target: HTMLElement, init: KeyboardEventInit) => {
      const event = new KeyboardEvent("keydown", { bubbles: true, cancelable: true, ...init });
      target.dispatchEvent(event);
      return event.defaultPrevented;
    };
    expect(at(field, { key: "Backspace" })).toBe(false);
    expect(at(field, { key: "v", ctrlKey: true })).toBe(false);
    expect(at(field, { key: "f", ctrlKey: true })).toBe(true);
    expect(at(button, { key: "v", ctrlKey: true })).toBe(true);
    at(button, { key: "Enter" });
    at(field, { key: "ArrowUp" });
    expect(screen).not.toHaveBeenCalled();
    at(field, { key: "Escape" });
    expect(screen).toHaveBeenCalledTimes(1);
  });
});

describe("background", () => {
  it("always picks one of the eight", () => {
    expect(backgrounds).toHaveLength(8);
    for (const r of [0, 0.124, 0.125, 0.5, 0.999999, 1]) {
      const index = backgroundIndex(() => r);
      expect(index).toBeGreaterThanOrEqual(0);
      expect(index).toBeLessThanOrEqual(7);
    }
    expect(backgroundIndex(() => 0.125)).toBe(1);
  });
});

describe("state loop", () => {
  const session = {
    profile: {
      id: "id1",
      name: "Stellaria",
      access_token: "game-secret",
      ms_token: { access_token: "ms-secret", refresh_token: "refresh-secret", token_type: "bearer" },
    },
  };

  it("masks tokens in a copy and leaves the state alone", () => {
    const state = { component: "LoggedIn", state: { session } };
    const masked = maskTokens(state);
    const text = JSON.stringify(masked);
    expect(text).not.toMatch(/secret/);
    expect(masked.state.session.profile.name).toBe("Stellaria");
    expect(masked.state.session.profile.ms_token.token_type).toBe("bearer");
    expect(state.state.session.profile.access_token).toBe("game-secret");
  });

  it("draws known screens, keeps the screen for unknown ones, one call at a time, ends on failure", async () => {
    const log = vi.spyOn(console, "log").mockImplementation(() => {});
    const answers: unknown[] = [
      { component: "Bootstrap", session },
      { component: "LoggedIn", state: { session } },
      { component: "Nonsense" },
      { popup: null },
      null,
      { component: "LoggedOut" },
    ];
    let outstanding = 0;
    let most = 0;
    const fetchState = async () => {
      outstanding++;
      most = Math.max(most, outstanding);
      await new Promise((r) => setTimeout(r, 1));
      outstanding--;
      if (answers.length === 0) throw new Error("state call was canceled by another state call");
      return answers.shift();
    };
    const drawn: string[] = [];
    await expect(
      runStateLoop({
        fetchState,
        isScreen: (c) => ["Bootstrap", "LoggedOut", "LoggedIn"].includes(c),
        draw: (s) => drawn.push(String(s.component)),
      }),
    ).rejects.toThrow("state call was canceled by another state call");
    expect(drawn).toEqual(["Bootstrap", "LoggedIn", "LoggedOut"]);
    expect(most).toBe(1);

    const stateLines = log.mock.calls.filter((call) => call[0] === "[STATE]");
    expect(stateLines).toHaveLength(6);
    expect(JSON.stringify(stateLines)).not.toMatch(/secret/);
  });
});

describe("announcing the page", () => {
  const sleep = () => Promise.resolve();

  it("announces again only while no state has arrived, a bounded number of times", async () => {
    vi.spyOn(console, "warn").mockImplementation(() => {});
    let received = 0;
    const announce = vi.fn(async () => {
      if (announce.mock.calls.length === 2) received++;
    });
    await reannounceWhileSilent({ announce, received: () => received, sleep });
    expect(announce).toHaveBeenCalledTimes(2);

    const never = vi.fn(async () => {});
    await reannounceWhileSilent({ announce: never, received: () => 0, sleep, attempts: 3 });
    expect(never).toHaveBeenCalledTimes(3);

    const quiet = vi.fn(async () => {});
    await reannounceWhileSilent({ announce: quiet, received: () => 1, sleep });
    expect(quiet).not.toHaveBeenCalled();
  });
});
