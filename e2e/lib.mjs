// Shared pieces of the browser tests: Debian's chromium through
// playwright-core with the flags that work on these machines, and the stub
// shell as a child process.
import { spawn } from "node:child_process";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";

const here = dirname(fileURLToPath(import.meta.url));

export const chromiumArgs = [
  "--no-sandbox",
  "--disable-gpu",
  "--disable-quic",
  "--no-first-run",
  "--disable-background-networking",
  "--disable-component-update",
  "--disable-sync",
  "--host-resolver-rules=MAP * ~NOTFOUND , EXCLUDE 127.0.0.1 , EXCLUDE localhost",
];

// `options` are playwright's launch options, e.g. handleSIGINT: false for a
// program that stops its browser itself.
export async function launchBrowser(options = {}) {
  return chromium.launch({
    executablePath: process.env.CHROMIUM ?? "/usr/bin/chromium",
    headless: true,
    args: chromiumArgs,
    ...options,
  });
}

// Closes a tab of the player's browser. Chromium can acknowledge a close that
// races a navigation commit and then drop it, leaving page.close() waiting for
// ever (crbug.com/536385539), so the tab's document is left to load first and
// a close that has not ended in 2 s is asked for again through the page's own
// channel, which that race does not drop.
export async function closeTab(tab) {
  await tab.waitForLoadState("load").catch(() => {});
  const closed = tab.close().then(() => true);
  const within = (ms) => Promise.race([closed, new Promise((done) => setTimeout(done, ms, false))]);
  for (let tries = 0; tries < 3 && !(await within(2_000)); tries++) {
    await tab.close({ runBeforeUnload: true }).catch(() => {});
  }
  if (!tab.isClosed()) throw new Error(`the tab at ${tab.url()} did not close`);
}

// Starts the stub shell; resolves with its address and a stop function.
export function startStubShell(extraArgs = []) {
  const dist = process.env.ORVANE_WEB_DIST ? ["--dist", process.env.ORVANE_WEB_DIST] : [];
  const child = spawn(process.execPath, [join(here, "stub-shell.mjs"), ...dist, ...extraArgs], {
    stdio: ["ignore", "pipe", "inherit"],
  });
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error("stub shell did not start in 20 s")), 20_000);
    let buffer = "";
    const log = [];
    child.stdout.on("data", (chunk) => {
      buffer += chunk;
      let newline;
      while ((newline = buffer.indexOf("\n")) >= 0) {
        const line = buffer.slice(0, newline);
        buffer = buffer.slice(newline + 1);
        log.push(line);
        const match = /^listening (\S+)/.exec(line);
        if (match) {
          clearTimeout(timer);
          const address = match[1];
          const origin = new URL(address).origin;
          resolve({
            address,
            origin,
            log,
            publish: (state) =>
              fetch(`${origin}/stub/publish`, { method: "POST", body: JSON.stringify(state) }).then((r) => r.text()),
            answerNews: (reply) =>
              fetch(`${origin}/stub/news`, { method: "POST", body: JSON.stringify(reply) }).then((r) => r.text()),
            stop: () =>
              new Promise((done) => {
                child.once("exit", done);
                child.kill("SIGTERM");
              }),
          });
        }
      }
    });
    child.once("exit", (code) => reject(new Error(`stub shell exited with ${code}`)));
  });
}
