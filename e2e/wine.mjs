// The Windows launcher under Wine, for the tests of what a Windows player
// meets: a Wine prefix of its own under the Windows build folder (a player's
// machine: the launcher's folders under its AppData), a stand-in xdg-open
// first on PATH that records every address Wine hands to the host's browser,
// and the launcher started in it against the demo world on Linux.
import { execFile } from "node:child_process";
import { chmod, mkdir, readFile, rm, stat, writeFile } from "node:fs/promises";
import { userInfo } from "node:os";
import { basename, join, resolve } from "node:path";
import { promisify } from "node:util";
import { appName, startProgram } from "./journey.mjs";

const run = promisify(execFile);
export const wine64 = "/usr/lib/wine/wine64";
const wineserver = "/usr/lib/wine/wineserver";

export const defaultWindowsBuildDir = resolve(import.meta.dirname, "..", "build", "windows");

export function windowsBinaries(buildDir = defaultWindowsBuildDir) {
  return {
    // The app-window launcher against the demo world; under Wine it finds no
    // Chromium-family browser and hands its page to the system browser.
    launcher: join(buildDir, "src", "shell", "app_window", "orvane-demo.exe"),
    // The runtime archive with the stand-in java.exe (orvane-devworld --windows-runtime).
    runtime: join(buildDir, "tools", "devworld", "java-standin", "windows-runtime.zip"),
  };
}

// The player's Wine prefix (installer/test-installer.sh uses it too), made on
// first use (seconds), with the launcher's
// folders of an earlier run removed and the address log emptied. Its
// `env` runs Windows programs in it.
export async function playerMachine(buildDir, root) {
  const prefix = join(buildDir, "player-wine");
  const bin = join(root, "bin");
  const opened = join(root, "opened.txt");
  await mkdir(bin, { recursive: true });
  await writeFile(join(bin, "xdg-open"), `#!/bin/sh\nprintf '%s\\n' "$1" >> '${opened}'\n`);
  await chmod(join(bin, "xdg-open"), 0o755);
  await writeFile(opened, "");
  const env = { ...process.env, WINEPREFIX: prefix, WINEARCH: "win64", WINEDEBUG: "-all", PATH: `${bin}:${process.env.PATH}` };
  delete env.DISPLAY;
  delete env.WAYLAND_DISPLAY;
  const exists = await stat(join(prefix, "system.reg")).then(() => true, () => false);
  // Reporting Windows 10, which the launcher is for (Wine says 7 unless told).
  if (!exists) {
    await run(wine64, ["wineboot", "-i"], { env });
    await run(wine64, ["winecfg", "-v", "win10"], { env });
  }
  const user = join(prefix, "drive_c", "users", userInfo().username);
  const machine = {
    prefix,
    env,
    localAppData: join(user, "AppData", "Local"),
    roamingAppData: join(user, "AppData", "Roaming"),
    // The addresses Wine handed to the host's browser, in order.
    opened: async () => (await readFile(opened, "utf8")).split("\n").filter(Boolean),
    // Resolves with the first such address that `wanted` accepts; Wine hands
    // it over a moment after the launcher asked.
    waitForOpened: async (wanted, timeout = 30_000) => {
      for (const deadline = Date.now() + timeout; ; ) {
        const found = (await machine.opened()).find(wanted);
        if (found !== undefined) return found;
        if (Date.now() > deadline) throw new Error(`no such address reached the host's browser: ${await machine.opened()}`);
        await new Promise((done) => setTimeout(done, 100));
      }
    },
    // A Windows path of this machine ("C:\users\...") as a path here.
    hostPath: (windowsPath) => {
      const match = /^([A-Za-z]):\\(.*)$/.exec(windowsPath);
      if (!match) throw new Error(`not a Windows path: ${windowsPath}`);
      const rest = match[2].replaceAll("\\", "/");
      return match[1].toUpperCase() === "Z" ? `/${rest}` : join(prefix, "drive_c", rest);
    },
    // Ends every program of the prefix and its wineserver.
    end: () => run(wineserver, ["-k"], { env }).catch(() => {}),
  };
  for (const folder of [machine.localAppData, machine.roamingAppData]) await rm(join(folder, appName), { recursive: true, force: true });
  return machine;
}

// A path here as Wine's Windows programs see it (the prefix maps Z: to /).
export const windowsPath = (path) => `Z:${resolve(path).replaceAll("/", "\\")}`;

// Starts `exe` under Wine on `machine` against the demo world `world` and
// resolves once it listens; `args` go to the launcher.
export async function startWindowsLauncher({ machine, exe, world, logDir, args = [], name = basename(exe) }) {
  const launcher = await startProgram({
    name,
    command: wine64,
    args: [exe, ...args],
    env: { ...machine.env, ORVANE_DEVWORLD_ADDRESSES: windowsPath(world.addressFile) },
    logFile: join(logDir, `${name}.log`),
    ready: /listening on (http:\/\/\S+)/,
    // A first start of a prefix's wineserver and of the debug build's large executable.
    timeout: 120_000,
  });
  launcher.address = launcher.match[1];
  return launcher;
}
