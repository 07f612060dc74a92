// The player's journey in the app window: orvane-app-window-demo from the
// debug build under an Xvfb display of its own, its window the real app
// window of Debian's chromium that the launcher started, driven over the
// DevTools port of the app-window-browser.sh wrapper; the sign-in page opens
// in the player's own browser. Then the notice of a game that ends with
// status 1, a picture of the display, and the window's close. Needs build/debug (or ORVANE_BUILD_DIR);
// skipped when the binaries are missing unless ORVANE_BUILD_DIR names the
// build. Screenshots go to ORVANE_TEST_OUTPUT/app-window-journey.
import assert from "node:assert/strict";
import { access, mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { after, before, test } from "node:test";
import { fileURLToPath } from "node:url";
import { launchBrowser } from "./lib.mjs";
import { appWindowLauncher, screenshotDisplay, startAppWindow, startDisplay } from "./app_window.mjs";
import {
  binaries,
  defaultBuildDir,
  demoPlayer,
  launcherHome,
  playEndingWithStatus1,
  playLabels,
  reportPath,
  runJourney,
} from "./journey.mjs";

const here = dirname(fileURLToPath(import.meta.url));
const output = join(process.env.ORVANE_TEST_OUTPUT ?? join(here, "output"), "app-window-journey");
const buildDir = process.env.ORVANE_BUILD_DIR ?? defaultBuildDir;
const needed = [binaries(buildDir).devworld, appWindowLauncher(buildDir)];
const built = (await Promise.all(needed.map((path) => access(path).then(() => true, () => false)))).every(Boolean);
const skip = !built && !process.env.ORVANE_BUILD_DIR ? `no app-window launcher build in ${buildDir}` : false;

let root;
let display;
let browser;
let running;

before(async () => {
  if (skip) return;
  root = await mkdtemp(join(tmpdir(), "orvane-app-window-journey-"));
  display = await startDisplay({ logDir: root });
  browser = await launchBrowser();
});

after(async () => {
  await running?.cdp?.close().catch(() => {});
  await running?.stop();
  await browser?.close();
  await display?.stop();
  if (root) await rm(root, { recursive: true, force: true });
});

test("the journey in the launcher's app window, which its close ends", { skip, timeout: 600_000 }, async () => {
  const home = await launcherHome(root, "app-window");
  running = await startAppWindow({ buildDir, home, logDir: root, display: display.display });
  const { launcher, page } = running;

  // The app window's mode: the browser draws the title bar, the page none of its own.
  assert.match(launcher.address, /[?&]window=app(&|$)/);
  await page.waitForSelector("#welcomeButton");
  assert.equal(await page.locator("#frameBar, #frameTitleText, #frameButton_close").count(), 0);

  const seen = await runJourney({ browser, window: page, launcher, output, home }).catch((error) => {
    error.message += `\nthe launcher's last lines:\n${launcher.lines.slice(-30).join("\n")}`;
    throw error;
  });
  assert.equal(seen.title, "Orvane Launcher");
  assert.equal(seen.authorizedAs, demoPlayer);
  assert.equal(seen.returnPage, "Sign-in received");
  assert.equal(seen.user, demoPlayer);
  assert.ok(seen.percentages.length >= 2, `percentages seen: ${seen.percentages}`);
  const buttons = seen.buttons.filter((b) => b !== "Validating");
  assert.deepEqual(buttons.slice(buttons.indexOf("Playing")), ["Playing", "Play"], `labels seen: ${seen.buttons}`);
  assert.deepEqual(seen.playLabels, { ru: playLabels.ru, ua: playLabels.ua });
  assert.deepEqual(seen.problems, []);
  assert.equal(seen.report.mainClass, "net.fabricmc.loader.impl.launch.knot.KnotClient");
  assert.equal(seen.report.args[seen.report.args.indexOf("--username") + 1], demoPlayer);
  // Every language's page stayed in the app window's mode.
  assert.match(page.url(), /[?&]window=app(&|$)/);
  assert.equal(await page.locator("#frameBar").count(), 0);

  // The notice of a game that ends with status 1, in the window too.
  await page.goto(`${launcher.address}&lng=en`);
  await page.waitForSelector("#launch_button:not([disabled])", { timeout: 120_000 });
  const gameDir = dirname(reportPath(home));
  assert.equal(await playEndingWithStatus1(page, gameDir), "The game closed unexpectedly (exit status 1)");

  await screenshotDisplay(display.display, join(output, "app-window.png"));

  // The window's close (its one tab closing) ends the launcher with status 0.
  await page.close();
  const ended = await Promise.race([launcher.ended, new Promise((done) => setTimeout(done, 30_000, null).unref())]);
  assert.deepEqual(ended, { code: 0, signal: null }, "the launcher ended with the window");
  await launcher.waitForLine(/the app window's browser ended/);
});
