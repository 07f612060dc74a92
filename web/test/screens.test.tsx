import { cleanup, fireEvent, render, screen, waitFor } from "@testing-library/preact";
import i18next from "i18next";
import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import { setupTranslation } from "../src/i18n/setup";
import { installKeySuppression } from "../src/lib/keys";
import { installLinkInterception } from "../src/lib/links";
import type { StateObject } from "../src/lib/records";
import { Services, type PageServices } from "../src/screens/context";
import { Screen } from "../src/screens/table";

let t: (key: string) => string = (key) => key;
beforeAll(async () => {
  window.history.replaceState(null, "", "/?lng=en");
  const i18n = await setupTranslation(i18next.createInstance());
  t = (key) => i18n.t(key);
});

const cleanups: (() => void)[] = [];
afterEach(() => {
  cleanup();
  cleanups.splice(0).forEach((f) => f());
  vi.restoreAllMocks();
});

function services(news = "") {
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
  const runtime = { windowMinimise: ok(), windowToggleMaximise: ok(), quit: ok() };
  return { app, runtime, t: (key: string) => t(key), setLanguage: vi.fn() };
}

const storedSettings = {
  language: "",
  memoryMB: 4092,
  windowWidth: 0,
  windowHeight: 0,
  joinServer: true,
  minMemoryMB: 1024,
  machineMemoryMB: 8192,
  version: "0.1.86",
};

function draw(state: StateObject, s = services()) {
  const view = (next: StateObject) => (
    <Services.Provider value={s as unknown as PageServices}>
      <Screen state={next} />
    </Services.Provider>
  );
  const result = render(view(state));
  return { ...result, s, redraw: (next: StateObject) => result.rerender(view(next)) };
}

const env = { buildType: "dev", platform: "linux", arch: "amd64" };
const session = { profile: { id: "abc", name: "Stellaria", access_token: "x" }, first_run: false };
const fabric = { id: "fabric", name: "Orvane Adventure", description: "Fabric pack", versions: { minecraft: "1.20.1", modpack: "2.4.0" }, kind: 2 };
const vanilla = { id: "vanilla", name: "Classic", versions: { minecraft: "1.20.1" } };

function loggedIn(server: object = {}, extra: object = {}): StateObject {
  return {
    component: "LoggedIn",
    state: { component: "Bootstrap", session, env, popup: null },
    server: { show_servers_selector: false, is_loading: false, list: null, current: null, ...server },
    popup: null,
    server_status: { online: false, players: null },
    ...extra,
  };
}

const byId = (id: string) => document.getElementById(id);

describe("window frame", () => {
  it("draws the frame bar with its buttons everywhere but on darwin", () => {
    for (const platform of ["windows", "linux"]) {
      const { s, unmount } = draw({ component: "Bootstrap", env: { platform }, popup: null });
      expect(byId("frameBar")?.classList.contains("app-drag")).toBe(true);
      expect(byId("titebar")).toBeNull();
      expect(byId("frameTitleText")?.textContent).toBe(" Orvane");
      fireEvent.click(byId("frameButton_minimize")!);
      fireEvent.click(byId("frameButton_restoredown")!);
      fireEvent.click(byId("frameButton_close")!);
      expect(s.runtime.windowMinimise).toHaveBeenCalledTimes(1);
      expect(s.runtime.windowToggleMaximise).toHaveBeenCalledTimes(1);
      expect(s.runtime.quit).toHaveBeenCalledTimes(1);
      for (const id of ["frameButton_minimize", "frameButton_restoredown", "frameButton_close"])
        expect(byId(id)?.getAttribute("tabindex")).toBe("-1");
      unmount();
    }
    draw({ component: "Bootstrap", env: { platform: "darwin" }, popup: null });
    expect(byId("titebar")?.classList.contains("app-drag")).toBe(true);
    expect(byId("frameBar")).toBeNull();
  });
});

describe("bootstrap and logged-out screens", () => {
  it("welcome continues; the update notice replaces any screen and restarts", () => {
    const { s, redraw } = draw({ component: "Bootstrap", session, env, popup: null });
    expect(byId("welcomeDescription")?.textContent).toMatch(/^Welcome to world filled/);
    fireEvent.click(byId("welcomeButton")!);
    expect(s.app.Continue).toHaveBeenCalledTimes(1);

    redraw({ component: "Bootstrap", session, env, popup: "updated" });
    expect(byId("welcomeButton")).toBeNull();
    expect(byId("overlayDesc")?.textContent).toBe(
      "Launcher was successfully updated to new version. To apply changes it should be restarted",
    );
    fireEvent.click(screen.getByText("Restart"));
    expect(s.app.RestartSelf).toHaveBeenCalledTimes(1);

    redraw(loggedIn({}, { popup: "updated" }));
    expect(byId("overlayTitle")).not.toBeNull();
    expect(byId("landingContainer")).toBeNull();
    expect(byId("frameBar")).not.toBeNull();
  });

  it("signs in in the browser: the strip shows the link and never leaves the page", () => {
    const before = window.location.href;
    const state = (login_redirect: string | null) => ({ component: "LoggedOut", session: null, env, popup: null, login_redirect });
    const { s, redraw } = draw(state(null));
    fireEvent.click(byId("loginOptionMicrosoft")!);
    expect(s.app.LoginMicrosoft).toHaveBeenCalledTimes(1);
    expect(byId("loginOptionMicrosoft")?.textContent).toContain("Login with Microsoft");

    redraw(state("https://login.example/a?state=x"));
    expect(byId("loginOptionMicrosoft")).toBeNull();
    expect(byId("signInStripTitle")?.textContent).toBe("Continue in your browser");
    expect((byId("signInLink") as HTMLInputElement).value).toBe("https://login.example/a?state=x");
    fireEvent.click(byId("signInOpenAgain")!);
    expect(s.app.OpenLoginPage).toHaveBeenCalledTimes(1);
    fireEvent.click(byId("signInCancel")!);
    expect(s.app.CancelLogin).toHaveBeenCalledTimes(1);
    expect(window.location.href).toBe(before);

    redraw(state(null));
    expect(byId("signInStrip")).toBeNull();
    expect(byId("loginOptionMicrosoft")).not.toBeNull();
  });

  it("copies the sign-in link", async () => {
    const writeText = vi.fn(() => Promise.resolve());
    Object.defineProperty(navigator, "clipboard", { value: { writeText }, configurable: true });
    cleanups.push(() => Reflect.deleteProperty(navigator, "clipboard"));
    draw({ component: "LoggedOut", session: null, env, popup: null, login_redirect: "https://login.example/a" });
    fireEvent.click(byId("signInCopy")!);
    expect(writeText).toHaveBeenCalledWith("https://login.example/a");
    await waitFor(() => expect(byId("signInCopy")?.textContent).toBe("Copied"));
  });

  it("says how the last sign-in ended above the sign-in options", () => {
    const cases: [string, string][] = [
      ["signin_timeout", "Sign-in took too long — try again"],
      ["signin_cancelled", "Sign-in cancelled"],
      ["signin_failed", "Sign-in did not complete — try again"],
    ];
    const { redraw } = draw({ component: "LoggedOut", session, env, popup: null, login_redirect: null });
    for (const [popup, text] of cases) {
      redraw({ component: "LoggedOut", session, env, popup, login_redirect: null });
      expect(byId("signInNotice")?.textContent).toBe(text);
      expect(byId("loginOptionMicrosoft")).not.toBeNull();
    }
  });

  it("says why a stored sign-in ended: expired above the sign-in options, unreachable and run out with a retry", () => {
    const { s, redraw } = draw({ component: "LoggedOut", session, env, popup: "signin_expired", login_redirect: null });
    expect(byId("signInNotice")?.textContent).toBe("Your sign-in has expired. Please sign in again.");
    expect(byId("loginOptionMicrosoft")).not.toBeNull();

    redraw({ component: "LoggedOut", session, env, popup: null, login_redirect: null });
    expect(byId("signInNotice")).toBeNull();

    const failed = { ...session, last_error: "unable to refresh sign-in: cannot fetch token: timeout" };
    redraw({ component: "Bootstrap", session: failed, env, popup: "signin_unreachable" });
    expect(byId("welcomeButton")).toBeNull();
    expect(document.querySelector(".errorNoticeMessage")?.textContent).toMatch(/cannot be reached, and your saved sign-in has run out/);
    expect(byId("overlayContent")?.textContent).not.toContain("timeout");
    fireEvent.click(document.querySelector(".errorDetailsToggle")!);
    expect(document.querySelector(".errorDetailsText")?.textContent).toBe(failed.last_error);
    fireEvent.click(byId("signInRetry")!);
    expect(s.app.JSReady).toHaveBeenCalledTimes(1);
  });

  it("a state naming no screen draws nothing, one with a null session draws nothing at all", () => {
    const { container, redraw } = draw({ component: "Elsewhere" });
    expect(container.innerHTML).toBe("");
    redraw({ ...loggedIn(), state: { session: null, env } });
    expect(container.innerHTML).toBe("");
  });
});

describe("launch panel", () => {
  const current = (state: string, extra: object = {}) => ({ modpack: fabric, state, progress: { downloaded_bytes: 0, total_bytes: 0 }, ...extra });
  const play = () => byId("launch_button") as HTMLButtonElement | null;
  const modpackButton = () => byId("server_selection_button")!;

  it("without a modpack: Play disabled, the modpack button asks for one and opens the selector", () => {
    const { s } = draw(loggedIn());
    expect(play()?.disabled).toBe(true);
    expect(modpackButton().textContent?.trim()).toBe("Select a modpack");
    fireEvent.click(modpackButton());
    expect(s.app.OpenServerSelector).toHaveBeenCalledTimes(1);
    expect(byId("whitelist_warning")).not.toBeNull();
  });

  it("shows each state of the selected modpack", () => {
    const { s, redraw } = draw(loggedIn({ current: current("") }));
    expect(play()?.disabled).toBe(true);
    expect(modpackButton().textContent?.trim()).toBe("Orvane Adventure Fabric");

    redraw(loggedIn({ current: current("ready") }));
    expect(play()?.disabled).toBe(false);
    fireEvent.click(play()!);
    expect(s.app.RunGame).toHaveBeenCalledTimes(1);

    redraw(loggedIn({ current: current("running") }));
    expect(play()?.textContent).toBe("Playing");
    expect(play()?.disabled).toBe(true);
    fireEvent.click(modpackButton());
    expect(s.app.OpenServerSelector).not.toHaveBeenCalled();

    redraw(loggedIn({ current: current("validating") }));
    expect(play()?.textContent).toBe("Validating");
    expect(play()?.disabled).toBe(true);
    expect(byId("whitelist_warning")).toBeNull();
    fireEvent.click(modpackButton());
    expect(s.app.OpenServerSelector).not.toHaveBeenCalled();

    redraw(loggedIn({ current: current("downloading", { progress: { downloaded_bytes: 512, total_bytes: 1024 } }) }));
    expect(byId("launch_progress_label")?.textContent).toBe("50%");
    expect((byId("launch_progress") as HTMLProgressElement).value).toBe(50);
    expect(byId("launch_details_text")?.textContent).toBe("Please wait...");
    expect(play()).toBeNull();

    redraw(loggedIn({ current: current("downloading", { progress: { downloaded_bytes: 0, total_bytes: 0 } }) }));
    expect(byId("launch_progress_label")?.textContent).toBe("0%");
  });

  it("a failed preparation without a code reads as unknown, its text under Details; it retries the same modpack and keeps the selector reachable", () => {
    const { s } = draw(loggedIn({ current: current("error", { error: "unable to download asm-9.5.jar: status 500" }) }));
    expect(byId("launch_error_message")?.textContent).toBe(t("error.unknown"));
    const writeText = vi.fn(() => Promise.resolve());
    Object.defineProperty(navigator, "clipboard", { value: { writeText }, configurable: true });
    fireEvent.click(document.querySelector(".errorDetailsToggle")!);
    expect(document.querySelector(".errorDetailsText")?.textContent).toBe("unable to download asm-9.5.jar: status 500");
    fireEvent.click(document.querySelector(".errorDetailsCopy")!);
    expect(writeText).toHaveBeenCalledWith("unable to download asm-9.5.jar: status 500");
    fireEvent.click(byId("launch_retry")!);
    expect(s.app.SelectServer).toHaveBeenCalledWith("fabric");
    fireEvent.click(modpackButton());
    expect(s.app.OpenServerSelector).toHaveBeenCalledTimes(1);
  });

  it("a failed preparation with a code reads as its next step, the chain under Details", () => {
    const chain = ["unable to download mods/a.jar", "1 of 9 files have not been downloaded; first: write: No space left on device"];
    const failed = (code: string) => loggedIn({ current: current("error", { error: chain[0], error_problem: { code, chain } }) });
    const { s, redraw } = draw(failed("disk_full"));
    expect(byId("launch_error_message")?.textContent).toBe("Not enough disk space — free some space and press Retry.");
    fireEvent.click(document.querySelector(".errorDetailsToggle")!);
    expect(document.querySelector(".errorDetailsText")?.textContent).toBe(chain.join("\n"));
    fireEvent.click(byId("launch_retry")!);
    expect(s.app.SelectServer).toHaveBeenCalledWith("fabric");

    redraw(failed("file_check_failed"));
    expect(byId("launch_error_message")?.textContent).toContain("failed its check on every try");
  });

  it("offers the installed files beside Retry, saying why, only when they check out", () => {
    const problem = { code: "server_error", chain: ["invalid mc instance: response code is 503"] };
    const failed = (extra: object) => loggedIn({ current: current("error", { error: problem.chain[0], error_problem: problem, ...extra }) });
    const { s, redraw } = draw(failed({ play_installed: true }));
    expect(byId("launch_play_installed")?.textContent?.trim()).toBe("Play with installed files");
    expect(byId("launch_play_installed_why")?.textContent).toContain("complete and intact");
    fireEvent.click(byId("launch_play_installed")!);
    expect(s.app.PlayInstalled).toHaveBeenCalledTimes(1);
    expect(byId("launch_retry")).not.toBeNull();

    redraw(failed({}));
    expect(byId("launch_play_installed")).toBeNull();
    expect(byId("launch_play_installed_why")).toBeNull();
  });
});

describe("server status", () => {
  it("shows nothing until a modpack is chosen, then online with the player count, or offline whatever the players", () => {
    const { unmount } = draw(loggedIn({}, { server_status: { online: true, players: ["a"] } }));
    expect(byId("server_status_wrapper")).toBeNull();
    unmount();
    const chosen = { current: { modpack: vanilla, state: "ready" } };
    const { redraw } = draw(loggedIn(chosen, { server_status: { online: true, players: ["a", "b", "c"] } }));
    const status = () => byId("player_count")!;
    expect(status().querySelector(".fa-circle-check.color_online")).not.toBeNull();
    expect(status().textContent).toBe(" Online: 3");
    expect(byId("landingPlayerLabel")?.textContent).toBe("Server");

    redraw(loggedIn(chosen, { server_status: { online: true, players: null } }));
    expect(status().textContent).toBe(" Online: 0");

    redraw(loggedIn(chosen, { server_status: { online: false, players: ["a", "b"] } }));
    expect(status().querySelector(".fa-circle-xmark.color_offline")).not.toBeNull();
    expect(status().textContent).toBe(" Offline");
  });
});

describe("modpack selector", () => {
  it("spins while loading, highlights a pick and selects it", () => {
    const { s, redraw } = draw(loggedIn({ show_servers_selector: true, is_loading: true }));
    expect(byId("main")?.classList.contains("overlay_blank")).toBe(true);
    expect(byId("overlayContainer")?.classList.contains("enabled")).toBe(true);
    expect(byId("serverSelectHeader")?.textContent).toBe("Available Servers");
    expect(document.querySelector("#serverSelectList .loading")).not.toBeNull();
    const select = () => byId("serverSelectConfirm") as HTMLButtonElement;
    expect(select().disabled).toBe(true);

    redraw(loggedIn({ show_servers_selector: true, is_loading: false, list: [vanilla, fabric, { name: "No id" }] }));
    const entries = document.querySelectorAll(".serverListing");
    expect([...entries].map((e) => e.querySelector(".serverListingName")?.textContent)).toEqual(["Classic", "Orvane Adventure", "No id"]);
    expect(entries[1].querySelector(".serverListingVersion")?.textContent).toBe("1.20.1");
    expect(entries[1].querySelector(".serverListingRevision")?.textContent).toBe("2.4.0");
    expect(entries[1].querySelector("img")?.getAttribute("alt")).toBe("server-logo");
    expect(select().disabled).toBe(true);

    fireEvent.click(entries[2]);
    expect(select().disabled).toBe(true);
    fireEvent.click(entries[1]);
    expect(entries[1].classList.contains("selected")).toBe(true);
    expect(entries[0].classList.contains("selected")).toBe(false);
    expect(select().disabled).toBe(false);
    fireEvent.click(select());
    expect(s.app.SelectServer).toHaveBeenCalledWith("fabric");

    fireEvent.click(byId("serverSelectCancel")!);
    expect(s.app.CloseServerSelector).toHaveBeenCalledTimes(1);

    // Closed and opened again: the highlight starts empty.
    redraw(loggedIn({ show_servers_selector: false, list: [vanilla, fabric] }));
    expect(byId("overlayContainer")?.classList.contains("enabled")).toBe(false);
    redraw(loggedIn({ show_servers_selector: true, list: [vanilla, fabric] }));
    expect(document.querySelector(".serverListing.selected")).toBeNull();
  });

  it("takes the focus while open, keeps the page below out of reach, and gives the focus back", () => {
    const { redraw } = draw(loggedIn({ list: [vanilla] }));
    const opener = byId("server_selection_button")!;
    opener.focus();
    redraw(loggedIn({ show_servers_selector: true, list: [vanilla] }));
    expect(byId("overlayContainer")!.contains(document.activeElement)).toBe(true);
    expect(byId("main")?.hasAttribute("inert") || (byId("main") as HTMLElement & { inert?: boolean }).inert).toBeTruthy();
    redraw(loggedIn({ show_servers_selector: false, list: [vanilla] }));
    expect(document.activeElement).toBe(byId("server_selection_button"));
    expect(byId("main")?.hasAttribute("inert")).toBe(false);
  });

  it("a list that could not be fetched says why, with the details folded and a Retry", () => {
    const chain = ["unable to get modpacks", "rpc error: code = Unavailable desc = connection refused"];
    const failed = (code: string) =>
      loggedIn({ show_servers_selector: true, is_loading: false }, { list_error: { code, chain } });
    const { s, redraw } = draw(failed("service_unreachable"));
    expect(document.querySelector("#serverSelectList .loading")).toBeNull();
    const notice = document.querySelector("#serverSelectList [role=alert]")!;
    expect(notice.querySelector(".errorNoticeMessage")?.textContent).toBe(
      "Can't reach the modpack server — check your connection and press Retry.",
    );
    fireEvent.click(notice.querySelector(".errorDetailsToggle")!);
    expect(notice.querySelector("pre")?.textContent).toBe(chain.join("\n"));
    fireEvent.click(byId("serverSelectRetry")!);
    expect(s.app.OpenServerSelector).toHaveBeenCalledTimes(1);

    redraw(failed("a code the page does not know"));
    expect(document.querySelector(".errorNoticeMessage")?.textContent).toContain("Something went wrong");
  });

  it("takes Escape as Cancel and Enter as Select", () => {
    vi.spyOn(console, "log").mockImplementation(() => {});
    cleanups.push(installKeySuppression(document.body, () => {}));
    const { s } = draw(loggedIn({ show_servers_selector: true, list: [vanilla, fabric] }));
    const key = (k: string) => document.body.dispatchEvent(new KeyboardEvent("keydown", { key: k, bubbles: true, cancelable: true }));
    key("Enter");
    expect(s.app.SelectServer).not.toHaveBeenCalled();
    fireEvent.click(document.querySelectorAll(".serverListing")[0]);
    key("Enter");
    expect(s.app.SelectServer).toHaveBeenCalledWith("vanilla");
    key("Escape");
    expect(s.app.CloseServerSelector).toHaveBeenCalledTimes(1);
  });
});

describe("offline play", () => {
  it("marks the kept list, shows the banner while it lasts and words the selection it cannot prepare", () => {
    const offline = { offline: { fetched_at: 1700000000 } };
    const fetched = new Date(1700000000 * 1000).toLocaleString();
    const { redraw } = draw(loggedIn({ ...offline, show_servers_selector: true, list: [vanilla] }));
    expect(byId("serverSelectHeader")?.textContent).toBe(`Available Servers (Offline, ${fetched})`);
    expect(byId("offline_banner")?.textContent).toContain(fetched);

    const failed = (code: string, error: string) =>
      loggedIn({ ...offline, current: { modpack: vanilla, state: "error", error, error_problem: { code, chain: [error] } } });
    redraw(failed("needs_network", "this modpack needs the network"));
    expect(byId("launch_error_message")?.textContent).toBe(t("error.needs_network"));
    redraw(failed("files_need_network", "Files that need the network: 12"));
    expect(byId("launch_error_message")?.textContent).toBe(t("error.files_need_network"));
    fireEvent.click(document.querySelector(".errorDetailsToggle")!);
    expect(document.querySelector(".errorDetailsText")?.textContent).toBe("Files that need the network: 12");

    redraw(loggedIn({ list: [vanilla] }));
    expect(byId("offline_banner")).toBeNull();
  });

  it("says while the saved sign-in stands in for one the services cannot renew", () => {
    const { redraw } = draw(loggedIn({ list: [vanilla] }, { signin_offline: true }));
    expect(byId("signin_offline_banner")?.textContent).toBe(
      " Signed in offline: the sign-in services cannot be reached. Playing with your saved sign-in.",
    );
    redraw(loggedIn({ list: [vanilla] }));
    expect(byId("signin_offline_banner")).toBeNull();
  });
});

describe("game exit notice", () => {
  it("reports the status, opens the modpack's run log and offers Repair Java only when the runtime is suspect", () => {
    const ended = (repair_java: boolean) =>
      loggedIn({ current: { modpack: fabric, state: "ready" } }, { game_exit: { status: 1, repair_java } });
    const { s, redraw } = draw(ended(true));
    expect(document.querySelector("#gameExitNotice .errorNoticeMessage")?.textContent).toBe(
      "The game closed unexpectedly (exit status 1)",
    );
    fireEvent.click(byId("gameExitOpenLog")!);
    expect(s.app.OpenGameLog).toHaveBeenCalledWith("fabric");
    fireEvent.click(byId("gameExitRepairJava")!);
    expect(s.app.RepairJava).toHaveBeenCalledTimes(1);

    redraw(ended(false));
    expect(byId("gameExitRepairJava")).toBeNull();
    redraw(loggedIn({ current: { modpack: fabric, state: "ready" } }));
    expect(byId("gameExitNotice")).toBeNull();
  });
});

describe("start failed notice", () => {
  it("names what failed and offers the ways forward of its code", () => {
    const notStarted = (code: string) =>
      loggedIn({ current: { modpack: fabric, state: "ready" } }, { start_failed: { code, chain: [`launch failed: ${code}`] } });
    const { s, redraw } = draw(notStarted("runtime_unusable"));
    const message = () => document.querySelector("#startFailedNotice .errorNoticeMessage")?.textContent;
    const actions = () => [...document.querySelectorAll("#startFailedNotice .errorNoticeActions button")].map((b) => b.id);
    expect(message()).toContain("press Repair Java");
    expect(actions()).toEqual(["startFailed_repair_java"]);
    fireEvent.click(byId("startFailed_repair_java")!);
    expect(s.app.RepairJava).toHaveBeenCalledTimes(1);

    redraw(notStarted("files_missing"));
    expect(message()).toContain("press Verify every file");
    fireEvent.click(byId("startFailed_verify_files")!);
    expect(s.app.VerifyAllFiles).toHaveBeenCalledTimes(1);

    redraw(notStarted("loader_setup_failed"));
    expect(actions()).toEqual(["startFailed_retry", "startFailed_open_logs"]);
    fireEvent.click(byId("startFailed_retry")!);
    expect(s.app.RunGame).toHaveBeenCalledTimes(1);
    fireEvent.click(byId("startFailed_open_logs")!);
    expect(s.app.OpenLogsFolder).toHaveBeenCalledTimes(1);

    redraw(loggedIn({ current: { modpack: fabric, state: "ready" } }));
    expect(byId("startFailedNotice")).toBeNull();
  });
});

describe("landing screen", () => {
  it("words news that failed, the network's text under Details, and asks again when the panel opens", async () => {
    const s = services();
    const chain = ["unable to fetch the news: Could not resolve host"];
    s.app.GetNews = vi
      .fn()
      .mockResolvedValueOnce({ problem: { code: "news_unavailable", chain } })
      .mockResolvedValue({ news: "<p>Season Four</p>" });
    draw(loggedIn(), s);
    await waitFor(() => expect(document.querySelector("#newsContent .errorNoticeMessage")?.textContent).toBe(t("error.news_unavailable")));
    expect(byId("newsContent")?.textContent).not.toContain("Could not resolve host");
    fireEvent.click(document.querySelector("#newsContent .errorDetailsToggle")!);
    expect(document.querySelector("#newsContent .errorDetailsText")?.textContent).toBe(chain[0]);
    fireEvent.click(byId("newsButton")!);
    await waitFor(() => expect(byId("news-root")?.textContent).toBe("Season Four"));
    fireEvent.click(byId("newsButton")!);
    fireEvent.click(byId("newsButton")!);
    expect(s.app.GetNews).toHaveBeenCalledTimes(2);
  });

  it("asks for the news once, sanitises it and toggles the panel", async () => {
    const fragment = `<div class="news_block"><h3 class="news_block_title">Season Four</h3>
      <script>window.__newsScript = true</script>
      <img src="x" onerror="window.__newsHandler = true"><a href="https://orvane.example/n" onclick="window.__newsClick = true">more</a></div>`;
    const s = services(fragment);
    const { redraw } = draw(loggedIn(), s);
    await waitFor(() => expect(byId("news-root")?.textContent).toContain("Season Four"));
    const root = byId("news-root")!;
    expect(root.querySelector("script")).toBeNull();
    expect(root.querySelector("[onerror]")).toBeNull();
    expect(root.querySelector("[onclick]")).toBeNull();
    await new Promise((r) => setTimeout(r, 20));
    const w = window as unknown as Record<string, unknown>;
    expect(w.__newsScript).toBeUndefined();
    expect(w.__newsHandler).toBeUndefined();

    expect(byId("newsButtonText")?.textContent).toBe("News");
    fireEvent.click(byId("newsButton")!);
    expect(byId("newsButtonText")?.textContent).toBe("Back");
    expect(byId("landingContainer")?.classList.contains("newsOpen")).toBe(true);

    // A new state redraws the landing screen but keeps its news.
    redraw(loggedIn({ current: { modpack: fabric, state: "ready" } }));
    expect(byId("newsButtonText")?.textContent).toBe("Back");
    expect(s.app.GetNews).toHaveBeenCalledTimes(1);
  });

  it("shows the player and sends their page to the system browser", () => {
    const open = vi.fn();
    cleanups.push(installLinkInterception(document.body, open));
    draw(loggedIn());
    const name = byId("user_text")!.querySelector("a")!;
    expect(name.textContent).toBe("Stellaria");
    const clicked = new MouseEvent("click", { bubbles: true, cancelable: true });
    name.dispatchEvent(clicked);
    expect(clicked.defaultPrevented).toBe(true);
    expect(open).toHaveBeenCalledWith(expect.stringMatching(/^https:\/\/.+\/user\/Stellaria$/));
    fireEvent.click(byId("avatarOverlay")!);
    expect(open).toHaveBeenCalledTimes(2);
    expect(byId("avatarContainer")?.getAttribute("style")).toContain("/renders/head/abc");
    for (const id of ["linkURL", "discordURL", "twitchURL", "youtubeURL"]) expect(byId(id)?.classList.contains("mediaURL")).toBe(true);
  });

  it("signs out from a named, keyboard-reachable control in the account area", () => {
    vi.spyOn(console, "log").mockImplementation(() => {});
    cleanups.push(installKeySuppression(document.body, vi.fn()));
    const { s } = draw(loggedIn());
    const button = byId("user_content")!.querySelector<HTMLButtonElement>("#signOutButton")!;
    expect(button.getAttribute("aria-label")).toBe("Sign out");
    expect(button.tabIndex).toBe(0);
    fireEvent.click(button);
    expect(s.app.SignOut).toHaveBeenCalledTimes(1);
    // Enter and Space keep their own effect: the button's click.
    expect(fireEvent.keyDown(button, { key: "Enter" })).toBe(true);
    expect(fireEvent.keyDown(button, { key: " " })).toBe(true);
    expect(s.app.SignOut).toHaveBeenCalledTimes(1);
  });
});

describe("settings panel", () => {
  const openSettings = async () => {
    const drawn = draw(loggedIn({ current: { modpack: vanilla, state: "ready" } }));
    fireEvent.click(byId("settingsMediaButton")!);
    await waitFor(() => expect(byId("settingsMemory")).not.toBeNull());
    return drawn;
  };

  it("saves a changed memory and window size, warns near the machine's memory and applies the language", async () => {
    const { s } = await openSettings();
    expect(byId("settingsVersion")?.textContent).toContain("0.1.86");
    expect(byId("settingsMemoryWarning")).toBeNull();
    fireEvent.input(byId("settingsMemory")!, { target: { value: "7000" } });
    expect(byId("settingsMemoryWarning")?.textContent).toContain("8192 MB");
    fireEvent.input(byId("settingsMemory")!, { target: { value: "2048" } });
    fireEvent.input(byId("settingsWindowWidth")!, { target: { value: "1280" } });
    fireEvent.input(byId("settingsWindowHeight")!, { target: { value: "720" } });
    fireEvent.change(byId("settingsLanguage")!, { target: { value: "ru" } });
    fireEvent.click(byId("settingsJoinServer")!);
    fireEvent.click(byId("settingsSave")!);
    await waitFor(() => expect(s.setLanguage).toHaveBeenCalledWith("ru"));
    expect(s.app.SaveSettings).toHaveBeenCalledWith({
      language: "ru",
      memoryMB: 2048,
      windowWidth: 1280,
      windowHeight: 720,
      joinServer: false,
    });
  });

  it("shows a refused save and keeps the panel open; Escape closes it", async () => {
    vi.spyOn(console, "log").mockImplementation(() => {});
    cleanups.push(installKeySuppression(document.body, () => {}));
    const { s } = await openSettings();
    s.app.SaveSettings.mockImplementationOnce(() => Promise.reject(new Error("can't save settings: disk full")));
    fireEvent.click(byId("settingsSave")!);
    await waitFor(() => expect(byId("settingsProblemMessage")?.textContent).toBe(t("settingsNotSaved")));
    fireEvent.click(screen.getByText("Details"));
    expect(screen.getByText("can't save settings: disk full")).toBeTruthy();
    expect(s.setLanguage).not.toHaveBeenCalled();
    document.body.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true, cancelable: true }));
    await waitFor(() => expect(byId("settingsContent")).toBeNull());
  });

  it("refuses memory outside the game's least and the machine's memory before asking the native side", async () => {
    const { s } = await openSettings();
    for (const [value, text] of [
      ["512", "The game needs at least 1024 MB"],
      ["2147483647", "At most 8192 MB: this computer's memory"],
    ]) {
      fireEvent.input(byId("settingsMemory")!, { target: { value } });
      fireEvent.click(byId("settingsSave")!);
      await waitFor(() => expect(byId("settingsProblemMessage")?.textContent).toBe(text));
    }
    expect(s.app.SaveSettings).not.toHaveBeenCalled();
  });

  it("reaches the folders, verification and sign-out", async () => {
    const { s } = await openSettings();
    const calls: [string, () => unknown][] = [
      ["settingsVerify", () => s.app.VerifyAllFiles],
      ["settingsGameFolder", () => s.app.OpenGameFolder],
      ["settingsLogsFolder", () => s.app.OpenLogsFolder],
      ["settingsSignOut", () => s.app.SignOut],
    ];
    for (const [id, operation] of calls) {
      fireEvent.click(byId(id)!);
      expect(operation(), id).toHaveBeenCalledTimes(1);
    }
  });
});
