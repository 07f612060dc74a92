// The page in a real browser: first run to Play and back, languages, and the
// news sanitising, against the stub shell (or, with ORVANE_PAGE_URL set to
// the address an orvane-browser printed, against the launcher itself).
//   node --test e2e/            (needs a built page: npm --prefix web run build)
// Screenshots of every screen go to ORVANE_TEST_OUTPUT (default e2e/output).
import assert from "node:assert/strict";
import { access, mkdir } from "node:fs/promises";
import { dirname, join } from "node:path";
import { after, before, test } from "node:test";
import { fileURLToPath } from "node:url";
import { closeTab, launchBrowser, startStubShell } from "./lib.mjs";

const here = dirname(fileURLToPath(import.meta.url));
const output = process.env.ORVANE_TEST_OUTPUT ?? join(here, "output");
const timeout = 30_000;
// The identity platform's approve button: the stub's, or the demo world's.
const approve = process.env.ORVANE_AUTHORIZE_SELECTOR ?? "#approve";

let shell;
let browser;
let address;

before(async () => {
  await mkdir(output, { recursive: true });
  if (process.env.ORVANE_PAGE_URL) address = process.env.ORVANE_PAGE_URL;
  else {
    const dist = process.env.ORVANE_WEB_DIST ?? join(here, "..", "web", "dist");
    await access(join(dist, "index.html")).catch(() => {
      throw new Error(`no built page in ${dist}: run "npm --prefix web run build" first`);
    });
    shell = await startStubShell();
    address = shell.address;
  }
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await shell?.stop();
});

const withLanguage = (lng) => `${address}${address.includes("?") ? "&" : "?"}lng=${lng}`;

async function newPage() {
  const context = await browser.newContext({ viewport: { width: 1280, height: 720 } });
  const page = await context.newPage();
  page.setDefaultTimeout(timeout);
  const problems = [];
  page.on("pageerror", (error) => problems.push(String(error)));
  return { page, problems, close: () => context.close() };
}

// The strip's link, opened in a tab of the page's browser as the system
// browser would open it; resolves once that tab shows the sign-in page.
async function openSignInPage(page) {
  await page.waitForSelector("#signInStrip");
  const link = await page.inputValue("#signInLink");
  assert.match(link, /^https?:\/\//);
  const signin = await page.context().newPage();
  await signin.goto(link);
  await signin.waitForSelector(approve);
  return signin;
}

async function shot(page, name) {
  await page.mouse.move(640, 300);
  await page.screenshot({ path: join(output, `${name}.png`) });
}

test("first run to Play and back", async () => {
  const { page, problems, close } = await newPage();
  try {
    await page.goto(withLanguage("en"));
    await page.waitForSelector("#welcomeButton");
    assert.equal(await page.title(), "Orvane Launcher");
    await shot(page, "01-welcome");

    await page.click("#welcomeButton");
    await page.waitForSelector("#loginOptionMicrosoft");
    await shot(page, "02-login");

    // The sign-in goes on in a browser tab of its own; the launcher's page
    // stays on the strip and moves on once the sign-in is done.
    await page.click("#loginOptionMicrosoft");
    const signin = await openSignInPage(page);
    await shot(page, "03-signin-strip");
    await signin.click(approve);
    await closeTab(signin);
    await page.waitForSelector("#user_text a");
    assert.notEqual((await page.textContent("#user_text a")).trim(), "");
    assert.equal(await page.isDisabled("#launch_button"), true);
    await shot(page, "04-landing");

    await page.click("#newsButton");
    await page.waitForSelector("#news-root .news_block");
    await page.waitForTimeout(1300);
    await shot(page, "05-news");
    await page.click("#newsButton");
    await page.waitForTimeout(1300);

    await page.click("#server_selection_button");
    await page.waitForSelector("#overlayContainer.enabled");
    await page.waitForSelector(".serverListing");
    assert.equal(await page.isDisabled("#serverSelectConfirm"), true);
    await page.locator(".serverListing", { hasText: /fabric|adventure/i }).first().click();
    await shot(page, "06-selector");
    await page.click("#serverSelectConfirm");
    await page.waitForSelector("#overlayContainer:not(.enabled)");

    // The percentage climbs while the modpack downloads.
    const seen = new Set();
    await page.waitForFunction(() => document.querySelector("#launch_progress_label"));
    await shot(page, "07-progress");
    const deadline = Date.now() + 120_000;
    for (;;) {
      const { label, ready } = await page.evaluate(() => ({
        label: document.querySelector("#launch_progress_label")?.textContent ?? null,
        ready: document.querySelector("#launch_button")?.disabled === false,
      }));
      if (label) seen.add(label);
      if (ready) break;
      assert.ok(Date.now() < deadline, "the modpack never became ready");
      await page.waitForTimeout(50);
    }
    assert.ok(seen.size >= 2, `percentages seen: ${[...seen]}`);
    for (const label of seen) assert.match(label, /^\d{1,3}%$/);
    await shot(page, "08-ready");

    await page.click("#launch_button");
    await page.waitForFunction(() => document.querySelector("#launch_button")?.textContent === "Playing");
    assert.equal(await page.isDisabled("#launch_button"), true);
    await shot(page, "09-playing");
    await page.waitForFunction(() => document.querySelector("#launch_button")?.textContent === "Play");
    assert.equal(await page.isEnabled("#launch_button"), true);
    assert.deepEqual(problems, []);
  } finally {
    await close();
  }
});

test("the Play label in each language", async () => {
  for (const [lng, label] of [
    ["ru", "Играть"],
    ["ua", "Грати"],
    ["en", "Play"],
  ]) {
    const { page, close } = await newPage();
    try {
      await page.goto(withLanguage(lng));
      await page.waitForSelector("#launch_button");
      assert.equal(await page.textContent("#launch_button"), label);
      assert.equal(await page.textContent("#player_count").then((t) => t.includes("Online") || t.length > 0), true);
      await shot(page, `10-landing-${lng}`);
    } finally {
      await close();
    }
  }
});

test("news markup cannot run script", async () => {
  const { page, close } = await newPage();
  try {
    await page.goto(withLanguage("en"));
    await page.waitForSelector("#launch_button");
    await page.waitForSelector("#news-root .news_block");
    await page.waitForTimeout(500);
    const ran = await page.evaluate(() => [window.__newsScriptRan, window.__newsHandlerRan]);
    assert.deepEqual(ran, [undefined, undefined]);
    assert.equal(await page.locator("#news-root script").count(), 0);
  } finally {
    await close();
  }
});

// The bridge's answer as the page itself would get it.
const bridge = (page, name, ...params) =>
  page.evaluate(
    async ([name, params]) => {
      const token = new URLSearchParams(window.location.search).get("token") ?? "";
      const reply = await fetch(`/bridge/${name}`, { method: "POST", headers: { "X-Orvane-Token": token }, body: JSON.stringify(params) });
      return reply.json();
    },
    [name, params],
  );

test("settings from the gear, in the system's ru-RU and in English; a memory change is kept", async () => {
  for (const [locale, title, name] of [
    ["ru-RU", "Настройки", "settings-ru"],
    ["en-GB", "Settings", "settings"],
  ]) {
    const context = await browser.newContext({ viewport: { width: 1280, height: 720 }, locale });
    const page = await context.newPage();
    page.setDefaultTimeout(timeout);
    try {
      await page.goto(address);
      await page.click("#settingsMediaButton");
      await page.waitForSelector("#settingsMemory");
      assert.equal(await page.textContent("#settingsHeader"), title);
      await shot(page, name);
      await page.fill("#settingsMemory", "6144");
      await page.click("#settingsSave");
      let stored = 0;
      for (let i = 0; i < 50 && stored !== 6144; i++) {
        await page.waitForTimeout(100);
        stored = (await bridge(page, "GetSettings")).memoryMB;
      }
      assert.equal(stored, 6144);
      assert.equal(await page.$("#settingsProblem"), null);
      await page.keyboard.press("Escape");
      await page.waitForSelector("#settingsContent", { state: "detached" });
    } finally {
      await context.close();
    }
  }
});

// Presses Tab until `selector` has the focus; fails when it never does.
async function tabTo(page, selector) {
  for (let i = 0; i < 40; i++) {
    await page.keyboard.press("Tab");
    if (await page.evaluate((s) => document.activeElement?.matches(s) ?? false, selector)) return;
  }
  assert.fail(`Tab never reached ${selector}`);
}

test("from the landing screen to Play with the keyboard alone", async () => {
  const { page, problems, close } = await newPage();
  try {
    await page.goto(withLanguage("en"));
    await page.waitForSelector("#server_selection_button:not(.inert)");
    await tabTo(page, "#server_selection_button");
    await page.keyboard.press("Enter");
    await page.waitForSelector(".serverListing");
    await tabTo(page, ".serverListing");
    await page.keyboard.press("Enter");
    await tabTo(page, "#serverSelectConfirm");
    await page.keyboard.press("Enter");
    // The new preparation first, so an earlier selection's Play does not count.
    await page.waitForSelector("#launch_progress", { timeout: 20_000 });
    await page.waitForSelector("#launch_button:not([disabled])", { timeout: 20_000 });
    await tabTo(page, "#launch_button");
    await page.keyboard.press("Enter");
    await page.waitForFunction(() => document.querySelector("#launch_button")?.textContent === "Playing");
    assert.deepEqual(problems, []);
  } finally {
    await close();
  }
});

// axe-core on each screen the stub reaches; serious and critical findings fail.
async function auditOf(page) {
  const { AxeBuilder } = await import("@axe-core/playwright");
  return async (name) => {
    const { violations } = await new AxeBuilder({ page }).analyze();
    const grave = violations.filter((v) => v.impact === "serious" || v.impact === "critical");
    assert.deepEqual(
      grave.map((v) => `${name}: ${v.id} ${v.nodes.map((n) => n.target.join(" ")).join(", ")}`),
      [],
    );
  };
}

test("no serious accessibility finding on the landing screen, the selector and the settings", async () => {
  const { page, close } = await newPage();
  const audit = await auditOf(page);
  try {
    await page.goto(withLanguage("en"));
    await page.waitForSelector("#launch_button");
    await audit("landing");
    // The game an earlier test started keeps the modpack button inert until it ends.
    await page.click("#server_selection_button:not(.inert)");
    await page.waitForSelector(".serverListing");
    await audit("selector");
    await page.keyboard.press("Escape");
    await page.click("#settingsMediaButton");
    await page.waitForSelector("#settingsMemory");
    await audit("settings");
  } finally {
    await close();
  }
});

// Against the stub only: it publishes the sign-in options on request.
test("welcome, the sign-in options and the strip: accessible, and Cancel reached by keyboard", { skip: Boolean(process.env.ORVANE_PAGE_URL) }, async () => {
  const { page, problems, close } = await newPage();
  const audit = await auditOf(page);
  const session = { profile: {}, last_error: null, first_run: false };
  const env = { buildType: "dev", platform: "linux", arch: "amd64" };
  const loggedOut = (login_redirect, popup = null) =>
    shell.publish({ component: "LoggedOut", session, env, popup, login_redirect });
  try {
    await page.goto(withLanguage("en"));
    // The page's own start-up call has been answered before the stub is steered.
    await page.waitForSelector("#launch_button, #welcomeButton, #loginOptionMicrosoft");
    await shell.publish({ component: "Bootstrap", session: { ...session, first_run: true }, env, popup: null });
    await page.waitForSelector("#welcomeButton");
    await audit("welcome");
    await loggedOut(null);
    await page.waitForSelector("#loginOptionMicrosoft");
    await audit("sign-in options");
    await page.click("#loginOptionMicrosoft");
    await page.waitForSelector("#signInStrip");
    await audit("sign-in strip");
    await tabTo(page, "#signInCancel");
    await page.keyboard.press("Enter");
    await page.waitForSelector("#loginOptionMicrosoft");

    await loggedOut(null, "signin_timeout");
    await page.waitForSelector("#signInNotice");
    assert.equal(await page.textContent("#signInNotice"), "Sign-in took too long — try again");
    await audit("sign-in options with a notice");
    assert.deepEqual(problems, []);
  } finally {
    await close();
  }
});

// Against the stub only: every error and notice screen, each drawn from a
// state as the native side sends it, with its Details open where it has them.
test("no serious accessibility finding on the error and notice screens", { skip: Boolean(process.env.ORVANE_PAGE_URL) }, async () => {
  const { page, problems, close } = await newPage();
  const audit = await auditOf(page);
  const session = { profile: { id: "5f8a6c1e2b3d4e6f8a9b0c1d2e3f4a5b", name: "Stellaria" }, last_error: null, first_run: false };
  const env = { buildType: "dev", platform: "linux", arch: "amd64" };
  const modpack = { id: "fabric-adventure", name: "Orvane Adventure", versions: { minecraft: "1.20.1", modpack: "2.4.0" } };
  const problem = (code, ...chain) => ({ code, chain });
  const loggedIn = (server, extra = {}) =>
    shell.publish({
      component: "LoggedIn",
      state: { component: "Bootstrap", session, env, popup: null },
      server: { show_servers_selector: false, is_loading: false, list: [modpack], current: null, ...server },
      popup: null,
      server_status: { online: true, players: [] },
      ...extra,
    });
  const openDetails = async (scope) => {
    await page.click(`${scope} .errorDetailsToggle`);
    await page.waitForSelector(`${scope} .errorDetailsText`);
  };
  try {
    await page.goto(withLanguage("en"));
    await page.waitForSelector("#launch_button, #welcomeButton, #loginOptionMicrosoft");

    await shell.publish({ component: "Bootstrap", session, env, popup: "updated" });
    await page.waitForSelector("#overlayActionContainer button");
    await audit("update notice");
    const renewal = "unable to refresh sign-in: cannot fetch token: timeout";
    await shell.publish({
      component: "Bootstrap",
      session: { ...session, last_error: renewal },
      env,
      popup: "signin_unreachable",
      problem: problem("sign_in_unreachable", renewal),
    });
    await page.waitForSelector("#signInRetry");
    await openDetails("#overlayContent");
    await audit("sign-in services unreachable");

    await shell.answerNews({ problem: problem("news_unavailable", "unable to fetch the news: Could not resolve host") });
    await loggedIn({ current: { modpack, state: "error", error: "3 of 9 files have not been downloaded", error_problem: problem("mod_download_failed", "3 of 9 files have not been downloaded", "unable to read tsync response") } });
    await page.waitForSelector("#launch_retry");
    await openDetails("#launch_error_text");
    await audit("failed preparation");
    await page.click("#newsButton");
    await page.waitForSelector("#newsContent .errorNotice");
    await page.waitForTimeout(1300);
    await openDetails("#newsContent");
    await audit("news unavailable");
    await page.click("#newsButton");
    await shell.answerNews(null);

    await loggedIn(
      { current: { modpack, state: "ready" }, offline: { fetched_at: 1700000000 } },
      { game_exit: { status: 1, repair_java: true }, signin_offline: true },
    );
    await page.waitForSelector("#gameExitRepairJava");
    await page.waitForSelector("#offline_banner");
    await page.waitForSelector("#signin_offline_banner");
    await audit("game exit notice, offline");
    await loggedIn({
      current: {
        modpack,
        state: "error",
        error: "invalid mc instance: response code is 503",
        error_problem: problem("server_error", "invalid mc instance: response code is 503"),
        play_installed: true,
      },
    });
    await page.waitForSelector("#launch_play_installed");
    await audit("failed preparation offering the installed files");
    await loggedIn(
      { current: { modpack, state: "ready" } },
      { start_failed: problem("runtime_unusable", "unable to extact jre: the Java runtime jdk-17.0.3+7-jre cannot be used") },
    );
    await page.waitForSelector("#startFailed_repair_java");
    await openDetails("#startFailedNotice");
    await audit("start failed notice");
    await loggedIn(
      { show_servers_selector: true, list: null, current: { modpack, state: "ready" } },
      { list_error: problem("service_unreachable", "rpc error: code = Unavailable desc = connection refused") },
    );
    await page.waitForSelector("#serverSelectRetry");
    await openDetails("#serverSelectList");
    await audit("modpack list unavailable");

    await loggedIn({ current: { modpack, state: "ready" } });
    await page.waitForSelector("#overlayContainer:not(.enabled)");
    await page.click("#settingsMediaButton");
    await page.waitForSelector("#settingsMemory");
    await page.fill("#settingsMemory", "2147483647");
    await page.click("#settingsSave");
    await page.waitForSelector("#settingsProblem");
    assert.equal(await page.textContent("#settingsProblemMessage"), "At most 16384 MB: this computer's memory");
    await audit("settings refusing memory");

    // A state whose screen cannot be drawn (a list that is not one): a way out, not a blank window.
    await loggedIn({ show_servers_selector: true, list: 7 });
    await page.waitForSelector("#screenFailedSignOut");
    await page.waitForTimeout(600);
    await shot(page, "screen-failed");
    await audit("screen that could not be drawn");
    assert.deepEqual(problems, []);
  } finally {
    await close();
  }
});
