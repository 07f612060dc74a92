// The player's journey on Windows: the Windows build's launcher (orvane-demo.exe,
// the app-window launcher against the demo world) under Wine
// (e2e/wine.mjs), orvane-devworld from the Linux debug build serving the
// stand-in java.exe as its windows-x64 runtime, the page driven in Debian's
// chromium. Sign-in, Vanilla Plains prepared and played, the game's report
// (the ";" class path, Windows natives, the AppData folders, quick play),
// and the notice for a game that ends with status 1. Needs build/debug and
// build/windows (or ORVANE_BUILD_DIR and ORVANE_WINDOWS_BUILD_DIR); skipped
// when they are missing unless ORVANE_WINDOWS_BUILD_DIR names the build.
import assert from "node:assert/strict";
import { access, mkdtemp, readdir, rm, unlink, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { after, before, test } from "node:test";
import { fileURLToPath } from "node:url";
import { launchBrowser } from "./lib.mjs";
import { appName, binaries, defaultBuildDir, demoPlayer, runJourney, startDevworld, vanillaModpack } from "./journey.mjs";
import { defaultWindowsBuildDir, playerMachine, startWindowsLauncher, windowsBinaries } from "./wine.mjs";

const here = dirname(fileURLToPath(import.meta.url));
const output = join(process.env.ORVANE_TEST_OUTPUT ?? join(here, "output"), "windows-journey");
const buildDir = process.env.ORVANE_BUILD_DIR ?? defaultBuildDir;
const windowsBuildDir = process.env.ORVANE_WINDOWS_BUILD_DIR ?? defaultWindowsBuildDir;
const needed = [binaries(buildDir).devworld, ...Object.values(windowsBinaries(windowsBuildDir))];
const built = (await Promise.all(needed.map((path) => access(path).then(() => true, () => false)))).every(Boolean);
const skip = !built && !process.env.ORVANE_WINDOWS_BUILD_DIR ? `no Windows launcher build in ${windowsBuildDir}` : false;

let root;
let browser;
let world;
let launcher;
let machine;

before(async () => {
  if (skip) return;
  root = await mkdtemp(join(tmpdir(), "orvane-windows-journey-"));
  machine = await playerMachine(windowsBuildDir, root);
  world = await startDevworld({ buildDir, logDir: root, args: ["--windows-runtime", windowsBinaries(windowsBuildDir).runtime] });
  browser = await launchBrowser();
});

after(async () => {
  await launcher?.stop();
  await machine?.end();
  await world?.stop();
  await browser?.close();
  if (root) await rm(root, { recursive: true, force: true });
});

// The value of a "-Dname=value" option of the java command line.
const property = (commandLine, name) => commandLine.find((a) => a.startsWith(`-D${name}=`))?.slice(name.length + 3);

test("the Windows launcher under Wine: sign-in to Play, the game's report, a game that ends with status 1", { skip, timeout: 900_000 }, async () => {
  launcher = await startWindowsLauncher({ machine, exe: windowsBinaries(windowsBuildDir).launcher, world, logDir: root });
  // No app window under Wine: the page's address went to the host's browser.
  await machine.waitForOpened((address) => address === launcher.address);

  const home = { cache: machine.localAppData };
  const step = (text) => console.log(`windows journey: ${text}`);
  const seen = await runJourney({ browser, launcher, output, home, step, modpack: vanillaModpack, languages: [] }).catch((error) => {
    error.message += `\nthe launcher's last lines:\n${launcher.lines.slice(-30).join("\n")}`;
    throw error;
  });
  assert.equal(seen.authorizedAs, demoPlayer);
  assert.equal(seen.user, demoPlayer);
  assert.deepEqual(seen.problems, []);
  const buttons = seen.buttons.filter((b) => b !== "Validating");
  assert.deepEqual(buttons.slice(buttons.indexOf("Playing")), ["Playing", "Play"], `labels seen: ${seen.buttons}`);
  // The sign-in address the launcher made reached the host's browser through Wine.
  await machine.waitForOpened((address) => address.startsWith(`${world.addresses.identity}/`));

  // The game as the Windows launcher started it: its folders under the
  // player's local AppData, the class path joined with ";", Windows natives.
  const { report } = seen;
  const local = "C:\\users\\";
  const gameDir = report.args[report.args.indexOf("--gameDir") + 1];
  assert.match(gameDir, new RegExp(String.raw`^C:\\users\\[^\\]+\\AppData\\Local\\${appName}\\instances\\${vanillaModpack.id}$`));
  assert.equal(report.workingDir.toLowerCase(), gameDir.toLowerCase());
  assert.equal(report.mainClass, "net.minecraft.client.main.Main");
  assert.equal(report.args[report.args.indexOf("--username") + 1], demoPlayer);
  assert.equal(report.server, "127.0.0.1:25565", "quick play joins the modpack's server");
  assert.ok(report.args.includes("--quickPlayMultiplayer"));
  assert.match(report.javaHome, /\\AppData\\Local\\OrvaneLauncher\\runtime\\java-runtime-gamma$/);
  assert.equal(report.env.JAVA_HOME, report.javaHome);

  const classPath = report.commandLine[report.commandLine.indexOf("-cp") + 1].split(";");
  assert.ok(classPath.length > 2, `class path: ${classPath}`);
  for (const entry of classPath) {
    assert.ok(entry.startsWith(local) && entry.endsWith(".jar"), `class path entry ${entry}`);
  }
  assert.ok(classPath.at(-1).endsWith(String.raw`\versions\1.20.1\1.20.1.jar`), `class path ends with ${classPath.at(-1)}`);

  // Windows natives alone: the natives jars on the class path (as in the
  // game's own data, LWJGL's 32-bit ones with them), and the classifier
  // natives unpacked into the natives folder.
  const natives = property(report.commandLine, "java.library.path");
  assert.ok(natives?.startsWith(local), `natives folder ${natives}`);
  assert.deepEqual(await readdir(machine.hostPath(natives)), ["text2speech64.dll"]);
  const nativeJars = classPath.filter((entry) => /-natives-/.test(entry)).map((entry) => entry.split("\\").at(-1));
  assert.deepEqual(nativeJars.sort(), [
    "lwjgl-3.3.1-natives-windows-x86.jar",
    "lwjgl-3.3.1-natives-windows.jar",
    "lwjgl-glfw-3.3.1-natives-windows.jar",
  ]);

  step("a game that ends with status 1 at once: the notice");
  const exitStatus = join(machine.hostPath(gameDir), "orvane-demo-exit-status");
  await writeFile(exitStatus, "1\n");
  const context = await browser.newContext({ viewport: { width: 1280, height: 720 } });
  try {
    const page = await context.newPage();
    page.setDefaultTimeout(60_000);
    await page.goto(`${launcher.address}&lng=en`);
    await page.waitForSelector("#launch_button:not([disabled])", { timeout: 120_000 });
    await page.click("#launch_button");
    await page.waitForSelector("#gameExitNotice", { timeout: 120_000 });
    assert.equal(
      (await page.locator("#gameExitNotice .errorNoticeMessage").textContent()).trim(),
      "The game closed unexpectedly (exit status 1)",
    );
    await page.screenshot({ path: join(output, "11-exit-status-1.png") });
  } finally {
    await context.close();
    await unlink(exitStatus);
  }
});
