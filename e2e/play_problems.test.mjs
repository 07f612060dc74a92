// What the player meets when things go wrong, against the real launcher
// (orvane-devworld and orvane-browser from the debug build, Debian's
// chromium): a sync service that is down and then back, a game that ends
// with status 1 at once, a failing game host with the modpack installed, a
// cut-short java program, the settings reaching the game, a cancelled and a
// refused sign-in, and the way from welcome to Play by keyboard. Skipped when the
// binaries are missing unless ORVANE_BUILD_DIR names the build.
import assert from "node:assert/strict";
import { access, chmod, mkdir, mkdtemp, readFile, rm, stat, truncate, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { createServer } from "node:http";
import { after, before, test } from "node:test";
import { closeTab, launchBrowser } from "./lib.mjs";
import { appName, binaries, defaultBuildDir, fabricModpack, launcherHome, playEndingWithStatus1, reportPath, startLauncher } from "./journey.mjs";

const buildDir = process.env.ORVANE_BUILD_DIR ?? defaultBuildDir;
const missing = await Promise.all(Object.values(binaries(buildDir)).map((path) => access(path).then(() => false, () => true)));
const skip = missing.includes(true) && !process.env.ORVANE_BUILD_DIR ? `no launcher build in ${buildDir}` : false;

// The list call and its five retries over about half a minute find the
// service down; the Retry after them finds it back.
const downCalls = 6;

let root;
let browser;
let running;
let page;
let home;
let opened; // the file the stand-in desktop opener appends each address to

before(async () => {
  if (skip) return;
  root = await mkdtemp(join(tmpdir(), "orvane-problems-"));
  // The launcher opens files and addresses with xdg-open: a stand-in first on
  // its PATH records them instead.
  opened = join(root, "opened.txt");
  const opener = join(root, "bin", "xdg-open");
  await writeFile(opened, "");
  await mkdir(join(root, "bin"));
  await writeFile(opener, `#!/bin/sh\nprintf '%s\\n' "$1" >> '${opened}'\n`);
  await chmod(opener, 0o755);
  process.env.PATH = `${join(root, "bin")}:${process.env.PATH}`;

  home = await launcherHome(root, "problems");
  running = await startLauncher({ buildDir, home, logDir: root, worldArgs: ["--sync-down", String(downCalls)] });
  browser = await launchBrowser();
  page = await (await browser.newContext({ viewport: { width: 1280, height: 720 } })).newPage();
  page.setDefaultTimeout(30_000);
  await signIn(page);
});

after(async () => {
  await running?.stop();
  await browser?.close();
  if (root) await rm(root, { recursive: true, force: true });
});

// Whether an image at `address` shows on the launcher's page, and the
// addresses the page's policy refused meanwhile.
async function imageShows(address) {
  return page.evaluate(
    (src) =>
      new Promise((done) => {
        const refused = [];
        document.addEventListener("securitypolicyviolation", (event) => refused.push(event.blockedURI));
        const image = new Image();
        image.onload = () => done({ shown: true, refused });
        image.onerror = () => setTimeout(() => done({ shown: false, refused }), 100);
        image.src = src;
      }),
    address,
  );
}

// Welcome, the login options, then the demo world's consent page in a tab of
// its own, as the player's browser would open it from the sign-in strip.
async function signIn(page) {
  await page.goto(`${running.launcher.address}&lng=en`);
  await page.click("#welcomeButton");
  await page.click("#loginOptionMicrosoft");
  await approveInBrowser(page);
}

// Opens the strip's link in a tab of its own, approves there, and waits for
// the launcher's landing screen.
async function approveInBrowser(page) {
  await page.waitForSelector("#signInStrip");
  const signin = await page.context().newPage();
  await signin.goto(await page.inputValue("#signInLink"));
  await signin.click("#allow");
  await signin.waitForSelector("h1");
  await closeTab(signin);
  await page.waitForSelector("#user_text a");
}

async function openedAddresses() {
  return (await readFile(opened, "utf8")).split("\n").filter(Boolean);
}

// Chooses the Fabric modpack and waits until Play can be pressed.
async function prepareModpack() {
  await page.locator(".serverListing", { hasText: fabricModpack.name }).click();
  await page.click("#serverSelectConfirm");
  await page.waitForSelector("#launch_button:not([disabled])", { timeout: 240_000 });
}

// Presses `button` (Play unless told) and waits until the game has run and
// Play is back; "Playing" is watched from before the press, so a short run is
// not missed.
async function playUntilDone(button = "#launch_button") {
  await page.evaluate(() => {
    window.__played = false;
    const observer = new MutationObserver(() => {
      if (document.querySelector("#launch_button")?.textContent !== "Playing") return;
      window.__played = true;
      observer.disconnect();
    });
    observer.observe(document.body, { subtree: true, childList: true, characterData: true, attributes: true });
  });
  await page.click(button);
  await page.waitForFunction(() => window.__played && document.querySelector("#launch_button")?.disabled === false, null, {
    timeout: 120_000,
    polling: 100,
  });
}

test("images: the community site's and the page's own show, another host's is refused before it is asked", { skip, timeout: 60_000 }, async () => {
  let asked = 0;
  const outside = createServer((request, response) => {
    asked++;
    response.writeHead(200, { "Content-Type": "image/svg+xml" });
    response.end('<svg xmlns="http://www.w3.org/2000/svg" width="4" height="4"/>');
  });
  await new Promise((done) => outside.listen(0, "127.0.0.1", done));
  try {
    const other = `http://127.0.0.1:${outside.address().port}/tracker.svg`;
    const blocked = await imageShows(other);
    assert.equal(blocked.shown, false);
    assert.deepEqual(blocked.refused, [other]);
    assert.equal(asked, 0, "the outside host never hears from the page");

    const site = await imageShows(`${running.world.addresses.website}/images/season3.svg`);
    assert.deepEqual(site, { shown: true, refused: [] });
    const own = await page.evaluate(() => document.querySelector("img.logoSeal")?.complete && document.querySelector("img.logoSeal").naturalWidth > 0);
    assert.equal(own, true, "the page's own logo shows");
  } finally {
    await new Promise((done) => outside.close(done));
  }
});

test("the sync service down: the selector says so with Retry, and Retry once it is back shows the list", { skip, timeout: 180_000 }, async () => {
  await page.click("#server_selection_button");
  const notice = page.locator("#serverSelectList [role=alert]");
  await notice.waitFor({ timeout: 90_000 });
  assert.equal(
    (await notice.locator(".errorNoticeMessage").textContent()).trim(),
    "Can't reach the modpack server — check your connection and press Retry.",
  );
  await notice.locator(".errorDetailsToggle").click();
  assert.match(await notice.locator("pre").textContent(), /Unavailable desc = injected fault: service down/);

  await page.click("#serverSelectRetry");
  await page.locator(".serverListing", { hasText: fabricModpack.name }).waitFor();
  assert.equal(await page.locator("#serverSelectList [role=alert]").count(), 0);
});

test("a game that ends with status 1 at once: the notice, and Open log opens the run log", { skip, timeout: 420_000 }, async () => {
  await prepareModpack();
  const gameDir = join(home.cache, appName, "instances", fabricModpack.id);
  assert.equal(await playEndingWithStatus1(page, gameDir), "The game closed unexpectedly (exit status 1)");
  await page.waitForSelector("#launch_button:not([disabled])");
  assert.equal(await page.locator("#gameExitRepairJava").count(), 1, "an end at once may be the runtime's fault");

  await page.click("#gameExitOpenLog");
  const runLog = `${gameDir}/logs/launcher-run.log`;
  await waitFor(async () => (await openedAddresses()).some((address) => decodeURIComponent(address) === `file://${runLog}`));
  assert.match(await readFile(runLog, "utf8"), /ending with status 1 as asked/);
});

// The launcher and its demo world started again on the same folders, the
// world with `faults`: the player is still signed in, and the remembered
// modpack is prepared again at start.
async function restartWith(faults) {
  await running.stop();
  running = await startLauncher({ buildDir, home, logDir: root, worldArgs: faults.flatMap((fault) => ["--http-fault", fault]) });
  await page.goto(`${running.launcher.address}&lng=en`);
  await page.waitForSelector("#user_text a");
}

test("a game host answering 503 for an installed modpack: the installed files are offered, and the game plays from them", { skip, timeout: 300_000 }, async () => {
  await restartWith(["status-503:/mc/game/version_manifest.json"]);
  await page.waitForSelector("#launch_play_installed", { timeout: 120_000 });
  assert.equal(
    (await page.textContent("#launch_error_message")).trim(),
    "The download server answered with an error — wait a minute and press Retry.",
  );
  assert.match(await page.textContent("#launch_play_installed_why"), /installed are complete and intact/);
  assert.equal(await page.locator("#launch_retry").count(), 1, "Retry stays beside the offer");

  await rm(reportPath(home), { force: true });
  await playUntilDone("#launch_play_installed");
  const report = JSON.parse(await readFile(reportPath(home), "utf8"));
  assert.deepEqual(report.mods, ["meadow-hello-1.0.0.jar", "meadow-paths-0.2.0.jar"]);
  assert.equal(await page.locator("#startFailedNotice").count(), 0);
});

test("a cut-short bin/java that cannot be repaired at the start: the notice with Repair Java, which repairs it, then Play works", { skip, timeout: 420_000 }, async () => {
  // The runtime's host fails once: the start's own repair meets it.
  await restartWith([`status-503:/OpenJDK17U-jre_x64_linux_hotspot_17.0.3_7.zip:1`]);
  await page.waitForSelector("#launch_button:not([disabled])", { timeout: 240_000 });
  const java = join(home.cache, appName, "jre", "jdk-17.0.3+7-jre", "bin", "java");
  await truncate(java, Math.floor((await stat(java)).size / 2));

  await page.click("#launch_button");
  const notice = page.locator("#startFailedNotice");
  await notice.waitFor({ timeout: 120_000 });
  assert.equal(
    (await notice.locator(".errorNoticeMessage").textContent()).trim(),
    "Java for the game is missing or damaged and could not be repaired — press Repair Java.",
  );
  await page.waitForSelector("#launch_button:not([disabled])");

  await page.click("#startFailed_repair_java");
  await notice.waitFor({ state: "detached" });
  await page.waitForSelector("#launch_button:not([disabled])", { timeout: 240_000 });
  await rm(reportPath(home), { force: true });
  await playUntilDone();
  assert.equal(await page.locator("#startFailedNotice").count(), 0);
  assert.ok(JSON.parse(await readFile(reportPath(home), "utf8")).mods.length > 0, "the game ran");
});

test("settings: a memory change reaches the game's command line, and Sign out returns to the sign-in options", { skip, timeout: 180_000 }, async () => {
  await page.click("#settingsMediaButton");
  await page.fill("#settingsMemory", "1536");
  await page.click("#settingsSave");
  const settingsFile = join(home.config, appName, "settings.json");
  await waitFor(async () => JSON.parse(await readFile(settingsFile, "utf8").catch(() => "{}")).memoryMB === 1536);
  await page.click("#settingsClose");
  await page.waitForSelector("#settingsContent", { state: "detached" });
  await rm(reportPath(home), { force: true });
  await playUntilDone();
  assert.equal(await page.locator("#gameExitNotice").count(), 0, "a good run leaves no notice");
  const report = JSON.parse(await readFile(reportPath(home), "utf8"));
  assert.ok(report.commandLine.includes("-Xmx1536m"), `command line: ${report.commandLine.join(" ")}`);

  await page.click("#settingsMediaButton");
  await page.click("#settingsSignOut");
  await page.waitForSelector("#loginOptionMicrosoft");
});

async function waitFor(condition, timeout = 10_000) {
  const deadline = Date.now() + timeout;
  while (!(await condition())) {
    if (Date.now() > deadline) throw new Error("the condition never came true");
    await new Promise((done) => setTimeout(done, 100));
  }
}

test("sign-in: Cancel ends the attempt so its link no longer signs in, and a refused consent says Sign-in cancelled", { skip, timeout: 120_000 }, async () => {
  // Signed out by the previous test: the sign-in options are showing.
  await page.click("#loginOptionMicrosoft");
  await page.waitForSelector("#signInStrip");
  const cancelled = await page.inputValue("#signInLink");
  await page.click("#signInCancel");
  await page.waitForSelector("#loginOptionMicrosoft");
  const late = await page.context().newPage();
  await late.goto(cancelled);
  await late.click("#allow");
  // The attempt's redirect server is gone: the browser cannot reach it.
  await late.waitForLoadState("domcontentloaded").catch(() => {});
  await closeTab(late);
  assert.equal(await page.locator("#user_text a").count(), 0, "a cancelled attempt never signs in");

  await page.click("#loginOptionMicrosoft");
  await page.waitForSelector("#signInStrip");
  const refused = await page.context().newPage();
  await refused.goto(await page.inputValue("#signInLink"));
  await refused.click("#deny");
  await refused.waitForSelector("h1");
  await closeTab(refused);
  assert.equal((await page.textContent("#signInNotice"))?.trim(), "Sign-in cancelled");
});

// Presses Tab until the focused element matches `selector` (and `accept`).
async function tabTo(target, selector, accept = () => true) {
  for (let i = 0; i < 60; i++) {
    await target.keyboard.press("Tab");
    const focused = await target.evaluate((s) => {
      const element = document.activeElement;
      return element?.matches(s) ? element.textContent : null;
    }, selector);
    if (focused !== null && accept(focused)) return;
  }
  assert.fail(`Tab never reached ${selector}`);
}

test("sign-in: an attempt that runs out says so, and a new one can start", { skip, timeout: 120_000 }, async () => {
  await running.stop();
  running = null;
  const hurried = await launcherHome(root, "hurried");
  running = await startLauncher({ buildDir, home: hurried, logDir: root, env: { ORVANE_DEMO_SIGN_IN_SECONDS: "2" } });
  await page.goto(`${running.launcher.address}&lng=en`);
  await page.click("#welcomeButton");
  await page.click("#loginOptionMicrosoft");
  await page.waitForSelector("#signInStrip");
  const stale = await page.inputValue("#signInLink");
  await page.waitForSelector("#signInNotice", { timeout: 15_000 });
  assert.equal((await page.textContent("#signInNotice"))?.trim(), "Sign-in took too long — try again");

  // The old link leads nowhere; a new attempt signs in.
  const late = await page.context().newPage();
  await late.goto(stale);
  await late.click("#allow");
  await closeTab(late);
  await page.click("#loginOptionMicrosoft");
  await approveInBrowser(page);
});

test("from the welcome screen to Play with the keyboard alone", { skip, timeout: 300_000 }, async () => {
  await running.stop();
  running = null;
  const fresh = await launcherHome(root, "keyboard");
  running = await startLauncher({ buildDir, home: fresh, logDir: root });
  await page.goto(`${running.launcher.address}&lng=en`);
  await tabTo(page, "#welcomeButton");
  await page.keyboard.press("Enter");
  await tabTo(page, "#loginOptionMicrosoft");
  await page.keyboard.press("Enter");
  await page.waitForSelector("#signInStrip");
  // The consent, in the player's browser, by keyboard too.
  const signin = await page.context().newPage();
  await signin.goto(await page.inputValue("#signInLink"));
  await tabTo(signin, "#allow");
  await signin.keyboard.press("Enter");
  await signin.waitForSelector("h1");
  await closeTab(signin);

  await page.waitForSelector("#server_selection_button:not(.inert)");
  await tabTo(page, "#server_selection_button");
  await page.keyboard.press("Enter");
  await page.waitForSelector(".serverListing");
  await tabTo(page, ".serverListing", (text) => text.includes(fabricModpack.name));
  await page.keyboard.press("Enter");
  await tabTo(page, "#serverSelectConfirm");
  await page.keyboard.press("Enter");
  await page.waitForSelector("#launch_button:not([disabled])", { timeout: 240_000 });
  await rm(reportPath(fresh), { force: true });
  await tabTo(page, "#launch_button");
  await page.keyboard.press("Enter");
  await waitFor(() => access(reportPath(fresh)).then(() => true, () => false), 120_000);
});
