// The launcher in a real Chromium app window, for the player's journey in it:
// an Xvfb display of its own, orvane-app-window-demo with
// app-window-browser.sh as its browser, and Playwright attached to the window's
// page over the DevTools port that wrapper opens.
import { execFile } from "node:child_process";
import { readFile } from "node:fs/promises";
import { join } from "node:path";
import { promisify } from "node:util";
import { chromium } from "playwright-core";
import { appName, defaultBuildDir, startLauncher, startProgram } from "./journey.mjs";

const run = promisify(execFile);
const wrapper = join(import.meta.dirname, "app-window-browser.sh");

export const appWindowLauncher = (buildDir = defaultBuildDir) => join(buildDir, "src", "shell", "app_window", "orvane-app-window-demo");

// Starts Xvfb on a free display, larger than the window with its title bar.
export async function startDisplay({ logDir }) {
  const server = await startProgram({
    name: "Xvfb",
    command: "Xvfb",
    args: ["-displayfd", "1", "-screen", "0", "1440x900x24", "-nolisten", "tcp"],
    logFile: join(logDir, "xvfb.log"),
    ready: /^(\d+)$/,
  });
  return { ...server, display: `:${server.match[1]}` };
}

// Resolves with the DevTools address chromium wrote into `profile`, once it has.
async function devToolsAddress(profile, timeout = 30_000) {
  for (const deadline = Date.now() + timeout; ; ) {
    const text = await readFile(join(profile, "DevToolsActivePort"), "utf8").catch(() => "");
    const port = text.split("\n")[0];
    if (/^\d+$/.test(port)) return `http://127.0.0.1:${port}`;
    if (Date.now() > deadline) throw new Error(`chromium wrote no DevToolsActivePort into ${profile}`);
    await new Promise((done) => setTimeout(done, 100));
  }
}

// The page the launcher sent its window to (its address with the token), once it is there.
async function launcherPage(browser, origin, timeout = 30_000) {
  for (const deadline = Date.now() + timeout; ; ) {
    const pages = browser.contexts().flatMap((context) => context.pages());
    const page = pages.find((candidate) => candidate.url().startsWith(`${origin}/`) && candidate.url().includes("token="));
    if (page) return page;
    if (Date.now() > deadline) throw new Error(`no window shows the launcher's page: ${pages.map((p) => p.url())}`);
    await new Promise((done) => setTimeout(done, 100));
  }
}

// Starts orvane-app-window-demo on `display` against `world` with the
// folders of `home`; resolves once its window shows the page, with the
// launcher (its address: the window's own), the window's page and the
// browser that shows it, attached over DevTools.
export async function startAppWindow({ buildDir = defaultBuildDir, home, logDir, world, display }) {
  const running = await startLauncher({
    buildDir,
    home,
    logDir,
    world,
    display,
    program: { name: "orvane-app-window-demo", command: appWindowLauncher(buildDir) },
    // No session bus, so no key store, as in the browser journey: with a
    // display and no bus, GLib would start one through X11 and wait on it.
    env: { ORVANE_APP_BROWSER: wrapper, DBUS_SESSION_BUS_ADDRESS: `unix:path=${join(logDir, "no-session-bus")}` },
  });
  try {
    const origin = new URL(running.launcher.address).origin;
    const cdp = await chromium.connectOverCDP(await devToolsAddress(join(home.cache, appName, "app-window")));
    const page = await launcherPage(cdp, origin);
    return { ...running, launcher: { ...running.launcher, address: page.url() }, cdp, page };
  } catch (error) {
    await running.stop();
    throw error;
  }
}

// A picture of the whole display, as the player would see the window.
export async function screenshotDisplay(display, path) {
  await run("import", ["-window", "root", path], { env: { ...process.env, DISPLAY: display } });
  return path;
}
