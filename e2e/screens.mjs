// Walks the page through every screen against the stub shell and saves a
// 1280 × 720 screenshot of each.
//   node e2e/screens.mjs [out-dir]      (default: docs/screens)
import { mkdir } from "node:fs/promises";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { closeTab, launchBrowser, startStubShell } from "./lib.mjs";

const here = dirname(fileURLToPath(import.meta.url));
const out = resolve(process.argv[2] ?? join(here, "..", "docs", "screens"));
await mkdir(out, { recursive: true });

// A signed-in state with `server` over an empty selection, `extra` beside it.
const loggedIn = (server, extra = {}) => ({
  component: "LoggedIn",
  state: { component: "Bootstrap", session: { profile: { id: "5f8a", name: "Stellaria" } }, env: { platform: "linux" } },
  server: { show_servers_selector: false, is_loading: false, list: null, current: null, ...server },
  popup: null,
  server_status: { online: false, players: null },
  ...extra,
});
const adventure = { modpack: { id: "fabric-adventure", name: "Orvane Adventure", versions: {} } };
const listChain = ["unable to get modpacks: rpc error: code = Unavailable desc = connection refused", "rpc error: code = Unavailable desc = connection refused"];
const preparationChain = [
  "unable to download mods/meadow-paths-0.2.0.jar",
  "1 of 212 files have not been downloaded; first: unable to download http://127.0.0.1:41233/mods/meadow-paths-0.2.0.jar: 3 attempts failed: write: No space left on device",
];

const shell = await startStubShell();
const browser = await launchBrowser();
try {
  const page = await browser.newPage({ viewport: { width: 1280, height: 720 } });
  page.on("console", (message) => {
    if (message.type() === "error") console.log("console:", message.text());
  });
  const shot = async (name) => {
    // Let entry animations settle, with the pointer out of the way.
    await page.mouse.move(640, 300);
    await page.waitForTimeout(1300);
    await page.screenshot({ path: join(out, `${name}.png`) });
    console.log("saved", name);
  };
  // Each run picks one background at random; a fixed one keeps the pictures comparable.
  await page.addInitScript(() => {
    const picks = { en: 0.01, ru: 0.9 };
    const lng = new URLSearchParams(location.search).get("lng") ?? "en";
    Math.random = () => picks[lng] ?? 0.3;
  });

  await page.goto(`${shell.address}&lng=en`);
  await page.waitForSelector("#welcomeButton");
  await shot("welcome");

  await page.click("#welcomeButton");
  await page.waitForSelector("#loginOptionMicrosoft");
  await shot("login");

  await page.click("#loginOptionMicrosoft");
  await page.waitForSelector("#signInStrip");
  await shot("signin");
  // The player's browser: the strip's link in a tab of its own.
  const signin = await browser.newPage();
  await signin.goto(await page.inputValue("#signInLink"));
  await signin.click("#approve");
  await closeTab(signin);
  await page.waitForSelector("#landingContainer");
  await page.waitForSelector("#launch_button");
  await shot("landing");

  await page.click("#newsButton");
  await page.waitForTimeout(600);
  await shot("news");
  await page.click("#newsButton");
  await page.waitForTimeout(1300);

  await page.click("#server_selection_button");
  await page.waitForSelector(".serverListing");
  await page.click(".serverListing >> nth=0");
  await shot("selector");

  await page.click("#serverSelectConfirm");
  await page.waitForFunction(() => {
    const label = document.querySelector("#launch_progress_label");
    return label && parseInt(label.textContent) >= 40;
  });
  await page.mouse.move(640, 300);
  await page.screenshot({ path: join(out, "progress.png") });
  console.log("saved progress");

  await page.waitForSelector("#launch_button:not([disabled])", { timeout: 30_000 });
  await shot("ready");
  await page.click("#launch_button");
  await page.waitForFunction(() => document.querySelector("#launch_button")?.textContent === "Playing");
  await page.mouse.move(640, 300);
  await page.waitForTimeout(450);
  await page.screenshot({ path: join(out, "playing.png") });
  console.log("saved playing");

  // States the flow reaches only on failures or after an update.
  await shell.publish(
    loggedIn({
      current: {
        ...adventure,
        state: "error",
        progress: { downloaded_bytes: 0, total_bytes: 0 },
        error: "unable to download libraries/org/ow2/asm/asm/9.5/asm-9.5.jar: status 500",
      },
    }),
  );
  await page.waitForSelector("#launch_retry");
  await shot("error");

  await shell.publish({ component: "Bootstrap", session: {}, env: { platform: "linux" }, popup: "updated" });
  await page.waitForSelector("#overlayTitle");
  await shot("update");

  // A state whose screen cannot be drawn: the error boundary's ways out.
  await shell.publish(loggedIn({ show_servers_selector: true, list: 7 }));
  await page.waitForSelector("#screenFailed");
  await shot("screen-failed");
  await shell.publish(loggedIn({}));

  await page.goto(`${shell.address}&lng=ru`);
  await page.waitForSelector("#launch_content");
  await shell.publish(loggedIn({ current: { ...adventure, state: "ready", progress: {} } }, { server_status: { online: true, players: ["Stellaria", "Kestrel"] } }));
  await page.waitForSelector("#launch_button:not([disabled])");
  await shot("landing-ru");

  // The failures a player meets, in English and Russian, with Details open.
  for (const [lng, suffix] of [["en", ""], ["ru", "-ru"]]) {
    await page.goto(`${shell.address}&lng=${lng}`);
    await page.waitForSelector("#launch_content");

    await shell.publish(loggedIn({ show_servers_selector: true }, { list_error: { code: "service_unreachable", chain: listChain } }));
    await page.click("#serverSelectList .errorDetailsToggle");
    await shot(`list-error${suffix}`);

    await shell.publish(loggedIn({ current: { ...adventure, state: "ready", progress: {} } }, { game_exit: { status: 1, repair_java: true } }));
    await page.waitForSelector("#gameExitNotice");
    await shot(`game-exit${suffix}`);

    const failed = { ...adventure, state: "error", progress: {}, error: preparationChain[0] };
    await shell.publish(loggedIn({ current: { ...failed, error_problem: { code: "disk_full", chain: preparationChain } } }));
    await page.click("#launch_error_text .errorDetailsToggle");
    await shot(`preparation-error${suffix}`);

    const hostsDown = ["unable to download versions/1.20.1/1.20.1.json: status 503", "status 503"];
    await shell.publish(
      loggedIn({ current: { ...failed, play_installed: true, error_problem: { code: "server_error", chain: hostsDown } } }),
    );
    await page.waitForSelector("#launch_play_installed");
    await shot(`play-installed${suffix}`);

    const runtimeChain = ["launch failed: unable to extact jre: the Java runtime java-runtime-gamma cannot be used", "status 503"];
    await shell.publish(
      loggedIn(
        { current: { ...adventure, state: "ready", progress: {} } },
        { signin_offline: true, start_failed: { code: "runtime_unusable", chain: runtimeChain } },
      ),
    );
    await page.waitForSelector("#signin_offline_banner");
    await shot(`start-failed-offline${suffix}`);
  }

  // The sign-in strip, in Russian (the page is in Russian after the loop).
  await shell.publish({
    component: "LoggedOut",
    session: { profile: {} },
    env: { platform: "linux" },
    popup: null,
    login_redirect: `${new URL(shell.address).origin}/stub-authorize?state=stub`,
  });
  await page.waitForSelector("#signInStrip");
  await shot("signin-ru");
} finally {
  await browser.close();
  await shell.stop();
}
