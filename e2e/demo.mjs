// The headless demo: the player's journey in Debian's chromium against
// orvane-browser and orvane-devworld, told step by step, with a screenshot
// of every screen and the game's report in the output folder, and a
// one-line verdict at the end (exit status 0 for PASS, 1 for FAIL).
//   node e2e/demo.mjs --build-dir build/debug --home build/demo-home --output demo-output [-- devworld options]
// The game data under <home>/cache is kept between runs, so a second run
// verifies the files instead of downloading them; the session folder is new
// for every run, so every run starts at the welcome screen.
import { mkdir, readdir, rm, writeFile } from "node:fs/promises";
import { basename, join, resolve } from "node:path";
import { parseArgs } from "node:util";
import { launchBrowser } from "./lib.mjs";
import {
  appName,
  defaultBuildDir,
  fabricModpack,
  fileCounts,
  launcherHome,
  listFiles,
  maskReport,
  runJourney,
  startLauncher,
  writeJSON,
} from "./journey.mjs";

const { values, positionals: worldArgs } = parseArgs({
  allowPositionals: true,
  options: {
    "build-dir": { type: "string", default: defaultBuildDir },
    home: { type: "string", default: resolve(defaultBuildDir, "..", "demo-home") },
    output: { type: "string", default: resolve(defaultBuildDir, "..", "..", "demo-output") },
  },
});
const buildDir = resolve(values["build-dir"]);
const root = resolve(values.home);
const output = resolve(values.output);

const say = (text) => console.log(`demo: ${text}`);
let running = null;
let browser = null;
let finished = false;

async function stopAll() {
  await browser?.close().catch(() => {});
  browser = null;
  await running?.stop();
  running = null;
}

async function finish(verdict, status) {
  if (finished) return;
  finished = true;
  await stopAll();
  console.log(`demo: ${verdict}`);
  process.exit(status);
}

for (const signal of ["SIGINT", "SIGTERM", "SIGHUP"]) {
  process.on(signal, () => {
    say(`${signal}: stopping everything`);
    finish(`FAIL — interrupted (${signal})`, 130);
  });
}

async function main() {
  // A fresh output folder; the previous run's session folders go too.
  await rm(output, { recursive: true, force: true });
  await mkdir(output, { recursive: true });
  await rm(join(root, "runs"), { recursive: true, force: true });
  const home = await launcherHome(root, "current");
  const gameFiles = async () =>
    (await listFiles(join(home.cache, appName))).filter((f) => !basename(f).startsWith("launcher.log"));
  const kept = (await gameFiles()).length;
  const completedMark = join(root, "completed");
  const secondRun = await readdir(root).then((names) => names.includes("completed"));
  say(
    secondRun
      ? `game data kept from the last run: ${kept} files in ${home.cache} (they must be verified, not downloaded)`
      : `first run: the game files will be downloaded into ${home.cache}`,
  );

  say("starting the demo world (orvane-devworld) and the launcher (orvane-browser)");
  running = await startLauncher({ buildDir, home, logDir: output, worldArgs });
  say(`launcher page: ${running.launcher.address.replace(/token=\w+/, "token=…")}`);
  // The runner's own signal handlers stop the browser with everything else.
  browser = await launchBrowser({ handleSIGINT: false, handleSIGTERM: false, handleSIGHUP: false });

  let number = 0;
  const seen = await runJourney({
    browser,
    launcher: running.launcher,
    output,
    home,
    step: (text) => say(`[${++number}] ${text}`),
    onScreenshot: (path) => say(`    screenshot ${basename(path)}`),
  });
  say(`signed in as ${seen.user}`);
  const shown = seen.percentages;
  if (shown.length) say(`percentage shown: ${shown[0]} … ${shown.at(-1)} (${shown.length} values)`);

  const report = maskReport(seen.report);
  await writeJSON(join(output, "game-report.json"), report);
  say(`game report: game-report.json (main class ${report.mainClass}, mods ${report.mods.join(", ") || "none"})`);

  const files = fileCounts(running.launcher.lines);
  say(`files: ${files.downloaded} downloaded${secondRun ? `, the ${kept} kept from the last run verified` : ""}`);
  if (!files.verified) throw new Error("the launcher did not report the modpack as verified");
  if (seen.problems.length) throw new Error(`the page reported errors: ${seen.problems.join("; ")}`);
  if (secondRun && files.downloaded > 0)
    throw new Error(
      `the second run downloaded ${files.downloaded} files instead of verifying them (unless the demo world's files changed since the last run)`,
    );
  await writeFile(completedMark, `${new Date().toISOString()}\n`);

  const played = `played ${fabricModpack.name} (${report.mods.length} mods)`;
  const data = secondRun ? `downloaded nothing, verified the kept game files` : `downloaded ${files.downloaded} files`;
  await finish(`PASS — signed in as ${seen.user}, ${played}, ${data}; Play label in ru "${seen.playLabels.ru}", ua "${seen.playLabels.ua}"; screenshots in ${output}`, 0);
}

main().catch((error) => finish(`FAIL — ${error.message.split("\n")[0]}`, 1));
