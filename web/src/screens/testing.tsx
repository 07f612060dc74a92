// What the screens' tests share: the English texts, services whose
// operations are mocks, a way to draw a state and redraw it, and the records
// the states carry.
import { cleanup, render } from "@testing-library/preact";
import i18next from "i18next";
import { afterEach, beforeAll, vi } from "vitest";
import { setupTranslation } from "../i18n/setup";
import type { StateObject } from "../lib/records";
import { Services, type PageServices } from "./context";
import { Screen, type ScreenState } from "./table";

// The English texts, once setUpScreenTests has loaded them.
export let t: (key: string) => string = (key) => key;
// Undone after each test.
export const cleanups: (() => void)[] = [];

export function setUpScreenTests() {
  beforeAll(async () => {
    window.history.replaceState(null, "", "/?lng=en");
    const i18n = await setupTranslation(i18next.createInstance());
    t = (key) => i18n.t(key);
  });
  afterEach(() => {
    cleanup();
    cleanups.splice(0).forEach((f) => f());
    vi.restoreAllMocks();
  });
}

export function services(news = "") {
  const newsReply = { news };
  const ok = () => vi.fn(() => Promise.resolve(null));
  const app = {
    State: ok(),
    JSReady: ok(),
    SelfUpdate: ok(),
    Continue: ok(),
    RestartSelf: ok(),
    LoginMicrosoft: ok(),
    CancelLogin: ok(),
    OpenLoginPage: ok(),
    SignOut: ok(),
    GetNews: vi.fn(() => Promise.resolve(newsReply)),
    RunGame: ok(),
    PlayInstalled: ok(),
    OpenServerSelector: ok(),
    CloseServerSelector: ok(),
    SelectServer: vi.fn((_id: string) => Promise.resolve(null)),
    VerifyAllFiles: ok(),
    OpenGameFolder: ok(),
    OpenLogsFolder: ok(),
    GetSettings: vi.fn(() => Promise.resolve({ ...storedSettings })),
    SaveSettings: vi.fn((values: object) => Promise.resolve({ ...storedSettings, ...values })),
    RepairJava: ok(),
    OpenGameLog: vi.fn((_id: string) => Promise.resolve(null)),
  };
  const runtime = { windowMinimise: ok(), windowToggleMaximise: ok(), quit: ok(), logError: ok() };
  return { app, runtime, t: (key: string) => t(key), setLanguage: vi.fn(), reload: vi.fn() };
}

export const storedSettings = {
  language: "",
  memoryMB: 4092,
  windowWidth: 0,
  windowHeight: 0,
  joinServer: true,
  minMemoryMB: 1024,
  machineMemoryMB: 8192,
  version: "0.1.86",
};

export function draw(state: StateObject, s = services()) {
  const view = (next: StateObject) => (
    <Services.Provider value={s as unknown as PageServices}>
      <Screen state={next as ScreenState} />
    </Services.Provider>
  );
  const result = render(view(state));
  return { ...result, s, redraw: (next: StateObject) => result.rerender(view(next)) };
}

export const env = { buildType: "dev", platform: "linux", arch: "amd64" };
export const session = { profile: { id: "abc", name: "Stellaria", access_token: "x" }, first_run: false };
export const fabric = { id: "fabric", name: "Orvane Adventure", description: "Fabric pack", versions: { minecraft: "1.20.1", modpack: "2.4.0" }, kind: 2 };
export const vanilla = { id: "vanilla", name: "Classic", versions: { minecraft: "1.20.1" } };

export function loggedIn(server: object = {}, extra: object = {}): StateObject {
  return {
    component: "LoggedIn",
    state: { component: "Bootstrap", session, env, popup: null },
    server: { show_servers_selector: false, is_loading: false, list: null, current: null, ...server },
    popup: null,
    server_status: { online: false, players: null },
    ...extra,
  };
}

export const byId = (id: string) => document.getElementById(id);
