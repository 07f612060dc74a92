// The Windows launcher updates itself under Wine the way a player meets it:
// a copy of the Windows browser launcher built as 0.1.86 in a folder of its
// own, the demo world (Linux) serving the 0.1.87 build as a signed patch, the
// page's bound calls over the launcher's bridge, and a restart into the new
// executable with the same arguments and environment, after which the old
// process ends and the moved-aside executable goes. Needs build/debug and
// build/windows (or ORVANE_BUILD_DIR and ORVANE_WINDOWS_BUILD_DIR); skipped
// when they are missing unless ORVANE_WINDOWS_BUILD_DIR names the build.
import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { createHash } from "node:crypto";
import { access, copyFile, mkdir, mkdtemp, readdir, readFile, rm } from "node:fs/promises";
import { request } from "node:http";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, test } from "node:test";
import { promisify } from "node:util";
import { binaries, defaultBuildDir, startDevworld } from "./journey.mjs";
import { defaultWindowsBuildDir, playerMachine, startWindowsLauncher, wine64, windowsPath } from "./wine.mjs";

const run = promisify(execFile);
const buildDir = process.env.ORVANE_BUILD_DIR ?? defaultBuildDir;
const windowsBuildDir = process.env.ORVANE_WINDOWS_BUILD_DIR ?? defaultWindowsBuildDir;
const releases = {
  old: join(windowsBuildDir, "tests", "orvane-browser-update-old.exe"),
  next: join(windowsBuildDir, "tests", "orvane-browser-next.exe"),
  key: join(windowsBuildDir, "tests", "update-signing-key.pem"),
};
const needed = [binaries(buildDir).devworld, ...Object.values(releases)];
const built = (await Promise.all(needed.map((path) => access(path).then(() => true, () => false)))).every(Boolean);
const skip = !built && !process.env.ORVANE_WINDOWS_BUILD_DIR ? `no Windows update launchers in ${windowsBuildDir}` : false;

let root;
let world;
let launcher;
let machine;

before(async () => {
  if (skip) return;
  root = await mkdtemp(join(tmpdir(), "orvane-windows-update-"));
  machine = await playerMachine(windowsBuildDir, root);
});

after(async () => {
  await launcher?.stop();
  await machine?.end();
  await world?.stop();
  if (root) await rm(root, { recursive: true, force: true });
});

const say = (text) => console.log(`windows update: ${text}`);
const sha256 = async (path) => createHash("sha256").update(await readFile(path)).digest("hex");
const listing = async (dir) => (await readdir(dir)).sort();

// A port no one listens on now.
const freePort = () =>
  new Promise((done, fail) => {
    const server = createServer().listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => done(port));
    });
    server.once("error", fail);
  });

// One bound call over the launcher's bridge, as the page makes it; its JSON
// result, or a throw with the launcher's error text.
function call(address, name) {
  const { port, searchParams } = new URL(address);
  return new Promise((done, fail) => {
    const req = request(
      { host: "127.0.0.1", port, path: `/bridge/${name}`, method: "POST", headers: { "X-Orvane-Token": searchParams.get("token"), "Content-Type": "application/json" } },
      (res) => {
        let body = "";
        res.setEncoding("utf8");
        res.on("data", (chunk) => (body += chunk));
        res.on("end", () => (res.statusCode === 200 ? done(JSON.parse(body)) : fail(new Error(`${name}: ${res.statusCode} ${body}`))));
      },
    );
    req.on("error", fail);
    req.end("[]");
  });
}

// Polls `check` until it returns true.
async function eventually(what, check, timeout = 30_000) {
  for (const deadline = Date.now() + timeout; !(await check()); ) {
    if (Date.now() > deadline) throw new Error(`${what} did not happen within ${timeout / 1000} s`);
    await new Promise((done) => setTimeout(done, 200));
  }
}

test("self-update under Wine: patched beside, swapped in, restarted with the same arguments, the old one gone", { skip, timeout: 600_000 }, async () => {
  const app = join(root, "app");
  const exe = join(app, "orvane-browser.exe");
  await mkdir(join(root, "releases", "windows"), { recursive: true });
  await mkdir(app);
  await copyFile(releases.old, exe);
  await copyFile(releases.old, join(root, "releases", "windows", "0.1.86"));
  await copyFile(releases.next, join(root, "releases", "windows", "0.1.87"));
  await copyFile(releases.key, join(root, "releases", "update-key.pem"));
  const releaseDigest = await sha256(releases.next);

  say("the demo world makes the patch from 0.1.86 to 0.1.87");
  world = await startDevworld({ buildDir, logDir: root, args: ["--releases", join(root, "releases")] });
  await world.waitForLine(/windows 0\.1\.87 with 1 patch\(es\), signed/, { timeout: 1_000 });

  // The same arguments after the restart: the page on the same port.
  say("the 0.1.86 launcher under Wine");
  const port = await freePort();
  launcher = await startWindowsLauncher({ machine, exe, world, logDir: root, args: ["--port", String(port)] });
  assert.equal(new URL(launcher.address).port, String(port));
  await launcher.waitForLine(/OrvaneLauncher 0\.1\.86/, { timeout: 60_000 });

  say("the page's calls: JSReady, State, CheckUpdate, SelfUpdate");
  const old = launcher.address;
  assert.equal(await call(old, "JSReady"), null);
  assert.equal((await call(old, "State")).popup, null);
  assert.deepEqual(await call(old, "CheckUpdate"), { major: 0, minor: 1, patch: 87 });
  assert.equal(await call(old, "SelfUpdate"), null);
  assert.equal((await call(old, "State")).popup, "updated");

  // The release is in place under the launcher's name; the running one was
  // moved aside and hidden, as Windows will not remove a running executable.
  assert.equal(await sha256(exe), releaseDigest);
  assert.deepEqual(await listing(app), [".orvane-browser.exe.old", "orvane-browser.exe"]);
  const { stdout: attributes } = await run(wine64, ["cmd", "/c", "attrib", windowsPath(join(app, ".orvane-browser.exe.old"))], { env: machine.env });
  assert.match(attributes.split(/\s+Z:/)[0], /H/, `attrib: ${attributes}`);

  // Restart: the old process quits its bridge, starts the new executable and
  // ends without waiting for it, while the new one comes up on the same port
  // and finds the demo world through the same environment.
  say("RestartSelf: the 0.1.87 launcher starts, the old one ends");
  const from = launcher.lines.length;
  assert.equal(await call(old, "RestartSelf"), null);
  const relisting = await launcher.waitForLine(/listening on http:\/\/\S+/, { from, timeout: 120_000 });
  await launcher.waitForLine(/OrvaneLauncher 0\.1\.87/, { from, timeout: 60_000 });
  await eventually("the old launcher's end", () => launcher.exited() !== null);
  assert.deepEqual(launcher.exited(), { code: 0, signal: null });
  const next = /(http:\/\/\S+)/.exec(relisting)[1];
  assert.equal(new URL(next).port, String(port));
  assert.notEqual(new URL(next).searchParams.get("token"), new URL(old).searchParams.get("token"));
  assert.equal(await call(next, "CheckUpdate"), null, "the running launcher asks as 0.1.87, the newest");

  // The new launcher removes the moved-aside executable once the old one has ended.
  await eventually("the removal of the old executable", async () => (await listing(app)).length === 1);
  assert.deepEqual(await listing(app), ["orvane-browser.exe"]);
  const { stdout: version } = await run(wine64, [exe, "--version"], { env: machine.env });
  assert.equal(version.trim(), "orvane-browser 0.1.87");

  await call(next, "runtime.Quit").catch(() => {});
});
