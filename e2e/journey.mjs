// The player's journey through the real launcher, shared by the browser test
// and the headless demo: starting the demo world and orvane-browser as
// child processes (each in its own process group, so stopping one stops what
// it started, the game included), and the steps a player takes in the page.
import { spawn } from "node:child_process";
import { createWriteStream } from "node:fs";
import { mkdir, readdir, readFile, stat, unlink, writeFile } from "node:fs/promises";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { closeTab } from "./lib.mjs";

const here = dirname(fileURLToPath(import.meta.url));
export const defaultBuildDir = resolve(here, "..", "build", "debug");

// The launcher's own folder name under the XDG folders.
export const appName = "OrvaneLauncher";
export const demoPlayer = "DemoPlayer";
export const fabricModpack = { id: "fabric-meadow", name: "Fabric Meadow" };
export const vanillaModpack = { id: "vanilla-plains", name: "Vanilla Plains" };
export const forgeModpack = { id: "forge-caverns", name: "Forge Caverns" };
export const neoforgeModpack = { id: "neoforge-nether", name: "NeoForge Nether" };
// The Play label in each language.
export const playLabels = { en: "Play", ru: "Играть", ua: "Грати" };

const stepTimeout = 30_000;
const prepareTimeout = 240_000;
// A game run, from Play until Play is offered again.
const gameTimeout = 120_000;
const stopGrace = 5_000;

export function binaries(buildDir = defaultBuildDir) {
  return {
    devworld: join(buildDir, "tools", "devworld", "orvane-devworld"),
    browser: join(buildDir, "src", "shell", "browser", "orvane-browser"),
  };
}

// Process groups still running; whatever way this process ends, they end too.
const liveGroups = new Set();
process.on("exit", () => {
  for (const pgid of liveGroups) {
    try {
      process.kill(-pgid, "SIGKILL");
    } catch {
      // already gone
    }
  }
});

// Starts a program in its own process group and resolves once a line of its
// standard output matches `ready`. Every line also goes to `logFile`.
export function startProgram({ name, command, args = [], env = process.env, logFile, ready, timeout = 60_000 }) {
  const child = spawn(command, args, { env, detached: true, stdio: ["ignore", "pipe", "pipe"] });
  const log = logFile ? createWriteStream(logFile, { flags: "a" }) : null;
  const lines = [];
  const waiters = new Set();
  let exited = null;
  const exit = new Promise((done) =>
    child.once("exit", (code, signal) => {
      liveGroups.delete(child.pid);
      exited = { code, signal };
      done(exited);
    }),
  );
  child.once("error", () => {});
  if (child.pid) liveGroups.add(child.pid);

  const program = {
    name,
    pid: child.pid,
    lines,
    exited: () => exited,
    // Resolves with { code, signal } once the program has ended.
    ended: exit,
    // Resolves with the first line from index `from` on that matches `pattern`.
    waitForLine: (pattern, { from = 0, timeout = stepTimeout } = {}) => {
      const found = lines.slice(from).find((line) => pattern.test(line));
      if (found !== undefined) return Promise.resolve(found);
      return new Promise((done, fail) => {
        const waiter = (line) => {
          if (!pattern.test(line)) return;
          waiters.delete(waiter);
          clearTimeout(timer);
          done(line);
        };
        const timer = setTimeout(() => {
          waiters.delete(waiter);
          fail(new Error(`${name} did not log ${pattern} within ${timeout / 1000} s`));
        }, timeout);
        waiters.add(waiter);
      });
    },
    // SIGTERM to the whole group, SIGKILL after a grace period.
    stop: async () => {
      if (exited === null && child.pid) {
        for (const signal of ["SIGTERM", "SIGKILL"]) {
          try {
            process.kill(-child.pid, signal);
          } catch {
            break; // the group is gone
          }
          const timer = new Promise((done) => setTimeout(done, stopGrace, "timeout"));
          if ((await Promise.race([exit, timer])) !== "timeout") break;
        }
      }
      await new Promise((done) => (log ? log.end(done) : done()));
    },
  };

  return new Promise((resolveStart, rejectStart) => {
    let settled = false;
    const settle = (fn, value) => {
      if (settled) return;
      settled = true;
      clearTimeout(timer);
      fn(value);
    };
    const timer = setTimeout(() => {
      program.stop();
      settle(rejectStart, new Error(`${name} did not start within ${timeout / 1000} s`));
    }, timeout);
    const watch = (stream) => {
      let buffer = "";
      stream.setEncoding("utf8");
      stream.on("data", (chunk) => {
        log?.write(chunk);
        buffer += chunk;
        let newline;
        while ((newline = buffer.indexOf("\n")) >= 0) {
          const line = buffer.slice(0, newline);
          buffer = buffer.slice(newline + 1);
          lines.push(line);
          for (const waiter of [...waiters]) waiter(line);
          const match = stream === child.stdout ? ready.exec(line) : null;
          if (match) settle(resolveStart, { ...program, match });
        }
      });
    };
    watch(child.stdout);
    watch(child.stderr);
    child.once("error", (error) => settle(rejectStart, new Error(`${name}: ${error.message}`)));
    exit.then(({ code, signal }) => {
      const tail = lines.slice(-5).join("\n");
      settle(rejectStart, new Error(`${name} ended before it was ready (${signal ?? `exit ${code}`})\n${tail}`));
    });
  });
}

// The folders of one launcher run. The game data lives under cache and can
// be kept between runs; config (the session) and data are fresh for every
// run, so each run starts at the welcome screen.
export async function launcherHome(root, run) {
  const home = {
    cache: join(root, "cache"),
    config: join(root, "runs", run, "config"),
    data: join(root, "runs", run, "data"),
    runtime: join(root, "runs", run, "run"),
  };
  for (const dir of Object.values(home)) await mkdir(dir, { recursive: true, mode: 0o700 });
  return home;
}

// Starts orvane-devworld on free ports; resolves with the program, its
// addresses (world.addresses.sync, .website, …, from its first line) and the
// file it wrote them to (world.addressFile), which the demo launchers read.
export async function startDevworld({ buildDir = defaultBuildDir, logDir, args = [] }) {
  const addressFile = join(logDir, "devworld.json");
  const world = await startProgram({
    name: "orvane-devworld",
    command: binaries(buildDir).devworld,
    args: ["--address-file", addressFile, ...args],
    logFile: join(logDir, "devworld.log"),
    ready: /^orvane-devworld ready (\{.*\})$/,
  });
  return { ...world, addresses: JSON.parse(world.match[1]), addressFile };
}

// Starts orvane-devworld with `worldArgs` (unless `world` is given) and the
// launcher `program` (orvane-browser unless told: { name, command }) with the
// folders of `home`. Without `display` neither the launcher nor the game gets
// one: the game only writes its report.
export async function startLauncher({
  buildDir = defaultBuildDir,
  home,
  logDir,
  world,
  worldArgs = [],
  env: extraEnv = {},
  program = { name: "orvane-browser", command: binaries(buildDir).browser },
  display,
}) {
  for (const path of [binaries(buildDir).devworld, program.command]) {
    await stat(path).catch(() => {
      throw new Error(`${path} is missing: build it with "scripts/build debug"`);
    });
  }
  const started = [];
  const stop = async () => {
    for (const program of started.reverse()) await program.stop();
  };
  try {
    if (!world) {
      world = await startDevworld({ buildDir, logDir, args: worldArgs });
      started.push(world);
    }
    const env = {
      ...process.env,
      XDG_CACHE_HOME: home.cache,
      XDG_CONFIG_HOME: home.config,
      XDG_DATA_HOME: home.data,
      XDG_RUNTIME_DIR: home.runtime,
      ORVANE_DEVWORLD_ADDRESSES: world.addressFile,
      ...extraEnv,
    };
    delete env.DISPLAY;
    delete env.WAYLAND_DISPLAY;
    if (display) env.DISPLAY = display;
    // The desktop opener hands addresses to $BROWSER: none here, the journey
    // opens the sign-in address in its own tab.
    env.BROWSER = "true";
    const launcher = await startProgram({
      name: program.name,
      command: program.command,
      env,
      logFile: join(logDir, "launcher.log"),
      ready: /listening on (http:\/\/\S+)/,
    });
    started.push(launcher);
    launcher.address = launcher.match[1];
    return { world, launcher, stop };
  } catch (error) {
    await stop();
    throw error;
  }
}

// What the launcher's output says about the files of this run.
export function fileCounts(lines) {
  let downloaded = 0;
  let missing = 0;
  for (const line of lines) {
    if (/\[WORKER#\d+\] \S+: done\./.test(line)) downloaded++;
    else if (/\[DownloadScheduler\] .*: doesn't exist/.test(line)) missing++;
  }
  return { downloaded, missing, verified: lines.some((line) => line.includes("Modpack has been verified")) };
}

// Every regular file under `dir`, as paths relative to it.
export async function listFiles(dir) {
  const out = [];
  const walk = async (sub) => {
    const entries = await readdir(join(dir, sub), { withFileTypes: true }).catch(() => []);
    for (const entry of entries) {
      const rel = sub ? `${sub}/${entry.name}` : entry.name;
      if (entry.isDirectory()) await walk(rel);
      else if (entry.isFile()) out.push(rel);
    }
  };
  await walk("");
  return out;
}

// The game writes orvane-demo-report.json into its game folder.
export function reportPath(home, modpackId = fabricModpack.id) {
  return join(home.cache, appName, "instances", modpackId, "orvane-demo-report.json");
}

// The report for copies kept as output: the access token masked, and of the
// environment (the player's whole one) only the names.
export function maskReport(report) {
  const copy = structuredClone(report);
  const args = copy.args ?? [];
  for (let i = 0; i + 1 < args.length; i++) if (args[i] === "--accessToken") args[i + 1] = "***";
  if (copy.env) copy.env = Object.keys(copy.env).sort();
  return copy;
}

const withLanguage = (address, lng) => `${address}${address.includes("?") ? "&" : "?"}lng=${lng}`;

// `page` with the step timeout; `problems` collects its uncaught errors.
function watchPage(page) {
  page.setDefaultTimeout(stepTimeout);
  const problems = [];
  page.on("pageerror", (error) => problems.push(String(error)));
  return { context: page.context(), page, problems };
}

// A new 1280 × 720 page of `browser`, watched.
async function openPage(browser) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 720 } });
  return watchPage(await context.newPage());
}

// Waits until the launch panel offers Play.
function playOffered(page, timeout = stepTimeout) {
  return page.waitForFunction(
    () => {
      const button = document.querySelector("#launch_button");
      return button?.textContent === "Play" && !button.disabled;
    },
    null,
    { timeout },
  );
}

// Runs the journey in a new 1280 × 720 page of `browser` against `launcher`
// (as startLauncher returns it: address, lines, waitForLine): welcome → Continue
// → login options → the sign-in strip, its address opened in a tab of its own
// (the demo world's authorize page) → landing screen →
// selector, `modpack` (the Fabric one unless told) → percentage → Play →
// "Playing" → Play, then the Play label in `languages`. With `window` (a page
// that shows the launcher already, as its app window does) the journey plays
// there instead, and the sign-in tab opens in `browser`, the player's own.
// `step(text)` is told about each step as it
// starts, `onScreenshot(path)` about each screenshot in `output`. Resolves with what it saw; throws with
// the step that failed.
export async function runJourney({
  browser,
  window,
  launcher,
  output,
  step = () => {},
  onScreenshot = () => {},
  languages = ["ru", "ua"],
  home,
  modpack = fabricModpack,
}) {
  const { address } = launcher;
  await mkdir(output, { recursive: true });
  const { context, page, problems } = window ? watchPage(window) : await openPage(browser);
  const signInContext = window ? await browser.newContext() : context;
  const seen = { screenshots: [], percentages: [], problems };
  const shot = async (name) => {
    await page.mouse.move(640, 300);
    const path = join(output, `${name}.png`);
    await page.screenshot({ path });
    seen.screenshots.push(path);
    onScreenshot(path);
    return path;
  };
  const current = { name: "" };
  const begin = (name, text) => {
    current.name = name;
    step(text);
  };

  try {
    begin("welcome", "a new session: the welcome screen");
    await page.goto(withLanguage(address, "en"));
    await page.waitForSelector("#welcomeButton");
    seen.title = await page.title();
    await shot("01-welcome");

    begin("login", "Continue: the login options");
    await page.click("#welcomeButton");
    await page.waitForSelector("#loginOptionMicrosoft");
    await shot("02-login");

    begin("authorize", "sign in: the strip, and the demo world's authorize page in a tab of its own");
    const from = launcher.lines.length;
    await page.click("#loginOptionMicrosoft");
    await page.waitForSelector("#signInStrip");
    // The launcher opened the address it made, its one-time values masked in the log.
    await launcher.waitForLine(/\[RUNTIME\] BrowserOpenURL \S*[?&]state=\*\*\*\*/, { from });
    await shot("03-signin-strip");
    const signin = await signInContext.newPage();
    await signin.goto(await page.inputValue("#signInLink"));
    await signin.waitForSelector("#allow");
    seen.authorizedAs = (await signin.textContent("#player"))?.trim();
    await signin.click("#allow");
    await signin.waitForSelector("h1");
    seen.returnPage = (await signin.textContent("h1"))?.trim();
    await closeTab(signin);

    begin("landing", "back in the launcher: the landing screen, without a reload");
    await page.waitForSelector("#user_text a");
    seen.user = (await page.textContent("#user_text a")).trim();
    await page.waitForSelector("#launch_button");
    await shot("04-landing");

    begin("selector", `the modpack selector: ${modpack.name}`);
    await page.click("#server_selection_button");
    await page.waitForSelector("#overlayContainer.enabled");
    const card = page.locator(".serverListing", { hasText: modpack.name });
    seen.loaderLabel = await card.locator(".serverListingLoader").textContent();
    await card.click();
    await page.waitForSelector(".serverListing.selected");
    await page.waitForFunction(() => !document.querySelector("#serverSelectConfirm")?.disabled);
    await shot("05-selector");
    await page.click("#serverSelectConfirm");
    await page.waitForSelector("#overlayContainer:not(.enabled)");

    begin("progress", "preparing the modpack: the percentage");
    // Every label the launch panel shows, recorded in the page so that
    // short-lived ones are not missed between polls.
    await page.evaluate(() => {
      const record = () => {
        const label = document.querySelector("#launch_progress_label")?.textContent;
        const button = document.querySelector("#launch_button");
        const log = (window.__journey ??= { percentages: [], buttons: [] });
        if (label && log.percentages.at(-1) !== label) log.percentages.push(label);
        const text = button?.textContent;
        if (text && log.buttons.at(-1) !== text) log.buttons.push(text);
      };
      new MutationObserver(record).observe(document.body, { subtree: true, childList: true, characterData: true, attributes: true });
      record();
    });
    const deadline = Date.now() + prepareTimeout;
    let progressShot = false;
    for (;;) {
      const now = await page.evaluate(() => ({
        label: document.querySelector("#launch_progress_label")?.textContent ?? null,
        ready: document.querySelector("#launch_button")?.disabled === false,
        failed: document.querySelector("#launch_error_message")?.textContent ?? null,
      }));
      if (now.failed !== null) throw new Error(`the modpack's preparation failed: ${now.failed}`);
      if (now.label && !progressShot && now.label !== "0%") {
        await shot("06-progress");
        progressShot = true;
      }
      if (now.ready) break;
      if (Date.now() > deadline) throw new Error(`the modpack was not ready within ${prepareTimeout / 1000} s`);
      await page.waitForTimeout(100);
    }
    seen.percentages = await page.evaluate(() => window.__journey.percentages);
    if (!progressShot) await shot("06-progress");
    seen.panelLoader = await page.textContent("#server_selection_button .modpackLoader");
    await shot("07-ready");

    begin("playing", "Play: the game runs");
    await page.click("#launch_button");
    await page.waitForFunction(() => window.__journey.buttons.includes("Playing"), null, { polling: 50 });
    await shot("08-playing");
    begin("played", "the game ended: Play again");
    await playOffered(page, gameTimeout);
    seen.buttons = await page.evaluate(() => window.__journey.buttons);
    await shot("09-play-again");

    seen.playLabels = {};
    for (const lng of languages) {
      begin(`language-${lng}`, `the Play label in "${lng}"`);
      await page.goto(withLanguage(address, lng));
      // The label as it matched: the modpack chosen again at this page's
      // start may turn it to "validating" a moment later.
      const matched = await page.waitForFunction(
        (expected) => {
          const label = document.querySelector("#launch_button")?.textContent;
          return label === expected ? label : null;
        },
        playLabels[lng],
      );
      seen.playLabels[lng] = await matched.jsonValue();
      await shot(`10-landing-${lng}`);
    }

    if (home) {
      begin("report", "the game's report");
      seen.report = JSON.parse(await readFile(reportPath(home, modpack.id), "utf8"));
    }
    return seen;
  } catch (error) {
    await shot(`failed-${current.name}`).catch(() => {});
    error.message = `${current.name}: ${error.message}`;
    error.seen = seen;
    throw error;
  } finally {
    await signInContext.close();
    if (!window) await context.close();
  }
}

// Presses Play with the demo game told to end with status 1 at once (a file
// in its game folder `gameDir`, removed again); resolves with the message of
// the notice the page then shows.
export async function playEndingWithStatus1(page, gameDir) {
  const exitStatus = join(gameDir, "orvane-demo-exit-status");
  await writeFile(exitStatus, "1\n");
  try {
    await page.click("#launch_button");
    await page.waitForSelector("#gameExitNotice", { timeout: gameTimeout });
  } finally {
    await unlink(exitStatus);
  }
  return (await page.locator("#gameExitNotice .errorNoticeMessage").textContent()).trim();
}

// A later start of the launcher over a saved session: the landing screen
// comes up without the welcome or sign-in screens, and signing out from the
// keyboard leads to the login options. Resolves with what it saw.
export async function runReturn({ browser, launcher, output }) {
  await mkdir(output, { recursive: true });
  const { context, page, problems } = await openPage(browser);
  const seen = { problems, screens: [] };
  try {
    await page.goto(withLanguage(launcher.address, "en"));
    // Every screen the page draws on the way, so that a passing welcome or
    // sign-in screen is not missed.
    await page.evaluate(() => {
      const log = (window.__screens = []);
      const record = () => {
        for (const id of ["welcomeButton", "loginOptionMicrosoft", "user_text"])
          if (document.getElementById(id) && log.at(-1) !== id) log.push(id);
      };
      new MutationObserver(record).observe(document.body, { subtree: true, childList: true });
      record();
    });
    await page.waitForSelector("#user_text a");
    seen.user = (await page.textContent("#user_text a")).trim();
    await page.screenshot({ path: join(output, "01-landing-again.png") });

    // Tab through the landing screen to the sign-out control and press it.
    for (let presses = 0; ; presses++) {
      if (presses > 40) throw new Error("Tab never reached the sign-out control");
      await page.keyboard.press("Tab");
      if (await page.evaluate(() => document.activeElement?.id === "signOutButton")) break;
    }
    await page.keyboard.press("Enter");
    await page.waitForSelector("#loginOptionMicrosoft");
    seen.screens = await page.evaluate(() => window.__screens);
    await page.screenshot({ path: join(output, "02-signed-out.png") });
    return seen;
  } finally {
    await context.close();
  }
}

// A later start of the launcher over a saved session and prepared game data
// while the demo world is stopped, its Microsoft token run out: signed in
// offline with the saved game token (its banner shown), the selector shows
// the kept list under the offline banner, the Fabric modpack is checked
// against its kept preparation and Play starts the game. Resolves with what
// it saw.
export async function runOffline({ browser, launcher, output }) {
  await mkdir(output, { recursive: true });
  const { context, page, problems } = await openPage(browser);
  const seen = { problems, buttons: [] };
  try {
    await page.goto(withLanguage(launcher.address, "en"));
    await page.waitForSelector("#user_text a");
    seen.signInBanner = await page.textContent("#signin_offline_banner");
    // The modpack chosen last is checked again at start, and the modpack button
    // stays inert until that check is over: it starts a moment after the page
    // shows, so the wait is for its end, the modpack named and Play offered.
    await page.locator("#server_selection_button", { hasText: fabricModpack.name }).waitFor({ timeout: 60_000 });
    await playOffered(page, 60_000);
    await page.click("#server_selection_button");
    await page.waitForSelector("#overlayContainer.enabled");
    seen.banner = (await page.waitForSelector("#offline_banner")) !== null;
    seen.header = await page.textContent("#serverSelectHeader");
    await page.locator(".serverListing", { hasText: fabricModpack.name }).click();
    await page.waitForFunction(() => !document.querySelector("#serverSelectConfirm")?.disabled);
    await page.screenshot({ path: join(output, "01-kept-list.png") });
    await page.click("#serverSelectConfirm");
    await playOffered(page);
    await page.screenshot({ path: join(output, "02-ready-offline.png") });
    await page.evaluate(() => {
      const log = (window.__buttons = []);
      const record = () => {
        const text = document.querySelector("#launch_button")?.textContent;
        if (text && log.at(-1) !== text) log.push(text);
      };
      new MutationObserver(record).observe(document.body, { subtree: true, childList: true, characterData: true });
    });
    await page.click("#launch_button");
    await page.waitForFunction(() => window.__buttons.includes("Playing"), null, { polling: 50 });
    await playOffered(page, gameTimeout);
    seen.buttons = await page.evaluate(() => window.__buttons);
    await page.screenshot({ path: join(output, "03-played-offline.png") });
    return seen;
  } finally {
    await context.close();
  }
}

// A later start of the launcher over a saved session: the modpack chosen
// last is prepared again at start, and Play is offered once that is over.
// Resolves with the page's uncaught errors.
export async function runPreparedAgain({ browser, launcher, output, modpack }) {
  await mkdir(output, { recursive: true });
  const { context, page, problems } = await openPage(browser);
  try {
    await page.goto(withLanguage(launcher.address, "en"));
    await page.waitForSelector("#user_text a");
    await page.locator("#server_selection_button", { hasText: modpack.name }).waitFor({ timeout: 60_000 });
    await playOffered(page, prepareTimeout);
    await page.screenshot({ path: join(output, "01-ready-again.png") });
    return { problems };
  } finally {
    await context.close();
  }
}

export async function writeJSON(path, value) {
  await writeFile(path, JSON.stringify(value, null, 2) + "\n");
}
