// The player's journey against the real launcher: orvane-devworld and
// orvane-browser from the debug build, Debian's chromium, no stand-ins.
// Needs build/debug (or ORVANE_BUILD_DIR); skipped when the binaries are
// missing unless ORVANE_BUILD_DIR names the build. The demo world takes free
// ports, so the test runs beside a running demo or another test run.
// Screenshots go to ORVANE_TEST_OUTPUT/journey (default e2e/output/journey).
import assert from "node:assert/strict";
import { createHash } from "node:crypto";
import { access, mkdtemp, readFile, rm, stat, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { after, before, test } from "node:test";
import { fileURLToPath } from "node:url";
import { launchBrowser } from "./lib.mjs";
import {
  binaries,
  defaultBuildDir,
  fileCounts,
  demoPlayer,
  forgeModpack,
  appName,
  launcherHome,
  neoforgeModpack,
  playLabels,
  reportPath,
  runJourney,
  runOffline,
  runPreparedAgain,
  runReturn,
  startDevworld,
  startLauncher,
  writeJSON,
} from "./journey.mjs";

const here = dirname(fileURLToPath(import.meta.url));
const output = join(process.env.ORVANE_TEST_OUTPUT ?? join(here, "output"), "journey");
const buildDir = process.env.ORVANE_BUILD_DIR ?? defaultBuildDir;
const built = await access(binaries(buildDir).browser)
  .then(() => access(binaries(buildDir).devworld))
  .then(
    () => true,
    () => false,
  );
const skip = !built && !process.env.ORVANE_BUILD_DIR ? `no launcher build in ${buildDir}` : false;

let root;
let browser;
let running;
let world;

before(async () => {
  if (skip) return;
  root = await mkdtemp(join(tmpdir(), "orvane-journey-"));
  browser = await launchBrowser();
});

after(async () => {
  await running?.stop();
  await world?.stop();
  await browser?.close();
  if (root) await rm(root, { recursive: true, force: true });
});

test("first run to Play and back, in three languages", { skip, timeout: 600_000 }, async () => {
  const home = await launcherHome(root, "first");
  // Microsoft tokens the launcher counts as ended 3 s after they are issued:
  // Play renews them while the world runs, and the offline run below starts
  // after the last one ended.
  running = await startLauncher({ buildDir, home, logDir: root, worldArgs: ["--token-lifetime", "13"] });
  const seen = await runJourney({ browser, launcher: running.launcher, output, home });

  assert.equal(seen.title, "Orvane Launcher");
  assert.equal(seen.authorizedAs, demoPlayer);
  assert.equal(seen.returnPage, "Sign-in received");
  assert.equal(seen.user, demoPlayer);
  // The percentage moved: more than one value, each a whole percentage, never going back.
  assert.ok(seen.percentages.length >= 2, `percentages seen: ${seen.percentages}`);
  const numbers = seen.percentages.map((label) => {
    assert.match(label, /^\d{1,3}%$/);
    return Number.parseInt(label, 10);
  });
  assert.deepEqual(
    numbers,
    [...numbers].sort((a, b) => a - b),
  );
  assert.ok(numbers.at(-1) <= 100);
  const buttons = seen.buttons.filter((b) => b !== "Validating");
  assert.deepEqual(buttons.slice(buttons.indexOf("Playing")), ["Playing", "Play"], `labels seen: ${seen.buttons}`);
  assert.deepEqual(seen.playLabels, { ru: playLabels.ru, ua: playLabels.ua });
  assert.deepEqual(seen.problems, []);

  // The game ran through the Fabric loader as the signed-in player, with the modpack's mods.
  const { report } = seen;
  assert.equal(report.mainClass, "net.fabricmc.loader.impl.launch.knot.KnotClient");
  assert.equal(report.args[report.args.indexOf("--username") + 1], demoPlayer);
  assert.deepEqual(report.mods, ["meadow-hello-1.0.0.jar", "meadow-paths-0.2.0.jar"]);

  const files = fileCounts(running.launcher.lines);
  assert.ok(files.downloaded > 0, "the first run downloads the game files");
  assert.equal(files.verified, true);
  await running.stop();
  running = null;

  // Offline: the launcher started again over that session while its world is
  // stopped and its Microsoft token has ended signs in with the saved game
  // token and plays the modpack from what the first run kept.
  // The stopped world takes its address file with it: the launcher reads a copy.
  const stopped = await startDevworld({ buildDir, logDir: root });
  await stopped.stop();
  await new Promise((done) => setTimeout(done, 3_000));
  const deadAddresses = join(root, "stopped-world.json");
  await writeJSON(deadAddresses, stopped.addresses);
  const reportBefore = (await stat(reportPath(home))).mtimeMs;
  running = await startLauncher({ buildDir, home, logDir: root, world: { ...stopped, addressFile: deadAddresses } });
  const offline = await runOffline({ browser, launcher: running.launcher, output: join(output, "offline") });
  assert.match(offline.signInBanner, /Signed in offline/);
  assert.ok(running.launcher.lines.some((line) => line.includes("signed in offline with the saved sign-in")));
  assert.equal(offline.banner, true);
  assert.match(offline.header, /Offline/);
  assert.deepEqual(offline.buttons.slice(offline.buttons.indexOf("Playing")), ["Playing", "Play"]);
  assert.deepEqual(offline.problems, []);
  assert.ok((await stat(reportPath(home))).mtimeMs > reportBefore, "the game ran again");
  assert.deepEqual(fileCounts(running.launcher.lines), { downloaded: 0, missing: 0, verified: false });
  await running.stop();
  running = null;

  // A second run with a fresh session and the same game data: welcome and
  // sign-in again, and the files are verified, not downloaded. Its world
  // issues Microsoft tokens the launcher counts as ended after 3 s and game
  // tokens inside the renewal margin after 1 s, so Play renews them.
  const again = await launcherHome(root, "second");
  world = await startDevworld({ buildDir, logDir: root, args: ["--token-lifetime", "13", "--game-token-lifetime", "301"] });
  running = await startLauncher({ buildDir, home: again, logDir: root, world });
  const second = await runJourney({ browser, launcher: running.launcher, output: join(output, "second"), languages: [] });
  assert.equal(second.user, demoPlayer);
  assert.deepEqual(fileCounts(running.launcher.lines), { downloaded: 0, missing: 0, verified: true });
  assert.ok(second.buttons.includes("Playing"));
  assert.ok(running.launcher.lines.some((line) => line.includes("game token renewed")), "renewed before Play");
  await running.stop();

  // The launcher started again over that session once its tokens ended: the
  // landing screen without signing in, then a sign-out from the keyboard.
  await new Promise((done) => setTimeout(done, 3_000));
  running = await startLauncher({ buildDir, home: again, logDir: root, world });
  const back = await runReturn({ browser, launcher: running.launcher, output: join(output, "return") });
  assert.equal(back.user, demoPlayer);
  assert.deepEqual(back.screens, ["user_text", "loginOptionMicrosoft"]);
  assert.deepEqual(back.problems, []);
  assert.ok(running.launcher.lines.some((line) => line.includes("microsoft sign-in refreshed")));
});

// Each through its loader's installer from the demo world's repository: the
// processors ran, and the bootstrap launcher the version names started the
// game from the patched jar with the module path and arguments of the JSON.
const loaderRuns = [
  {
    modpack: forgeModpack,
    label: "Forge",
    gameJar: "/net/minecraftforge/forge/1.20.1-47.3.0/forge-1.20.1-47.3.0-client.jar",
    args: ["--launchTarget", "forgeclient", "--fml.forgeVersion", "47.3.0", "--fml.mcVersion", "1.20.1"],
    mods: ["caverns-lanterns-1.2.0.jar"],
  },
  {
    modpack: neoforgeModpack,
    label: "NeoForge",
    gameJar: "/net/neoforged/neoforge/21.1.77/neoforge-21.1.77-client.jar",
    args: ["--launchTarget", "forgeclient", "--fml.neoForgeVersion", "21.1.77", "--fml.mcVersion", "1.21.1"],
    mods: ["nether-bridges-0.4.1.jar"],
  },
];

test("the Forge and NeoForge modpacks prepare and play through their loaders", { skip, timeout: 900_000 }, async () => {
  // Each launcher here is stopped before the next starts, whatever happens.
  const withLauncher = async (home, play) => {
    const started = await startLauncher({ buildDir, home, logDir: root });
    try {
      return await play(started.launcher);
    } finally {
      await started.stop();
    }
  };
  for (const run of loaderRuns) {
    const home = await launcherHome(root, run.modpack.id);
    const runOutput = join(output, run.modpack.id);
    const seen = await withLauncher(home, (launcher) =>
      runJourney({ browser, launcher, output: runOutput, languages: [], home, modpack: run.modpack }),
    );
    assert.equal(seen.loaderLabel, run.label);
    assert.equal(seen.panelLoader, run.label);
    assert.deepEqual(seen.problems, []);

    const { report } = seen;
    assert.equal(report.mainClass, "cpw.mods.bootstraplauncher.BootstrapLauncher");
    assert.ok(report.gameJar.endsWith(run.gameJar), report.gameJar);
    assert.equal(report.modulePath.length, 8, report.modulePath.join("\n"));
    assert.match(report.modulePath[0], /\/libraries\/cpw\/mods\/bootstraplauncher\/[^/]+\/bootstraplauncher-[^/]+\.jar$/);
    for (let i = 0; i < run.args.length; i += 2) {
      assert.equal(report.args[report.args.indexOf(run.args[i]) + 1], run.args[i + 1], run.args[i]);
    }
    assert.equal(report.args[report.args.indexOf("--username") + 1], demoPlayer);
    assert.deepEqual(report.mods, run.mods);

    // Started again, the launcher prepares the modpack without running a
    // processor: the patched jar is the one the first run made.
    const patched = join(home.cache, appName, "minecraft", "libraries", run.gameJar);
    const sha1 = async () => createHash("sha1").update(await readFile(patched)).digest("hex");
    const made = { sha1: await sha1(), mtimeMs: (await stat(patched)).mtimeMs };
    const again = await withLauncher(home, (launcher) =>
      runPreparedAgain({ browser, launcher, output: join(runOutput, "again"), modpack: run.modpack }),
    );
    assert.deepEqual(again.problems, []);
    assert.equal((await stat(patched)).mtimeMs, made.mtimeMs, "no processor ran");

    // A damaged output is made again.
    await writeFile(patched, "damaged");
    const repaired = await withLauncher(home, (launcher) =>
      runPreparedAgain({ browser, launcher, output: join(runOutput, "repaired"), modpack: run.modpack }),
    );
    assert.deepEqual(repaired.problems, []);
    assert.equal(await sha1(), made.sha1, "the patched jar is made again");
  }
});
