// A stand-in for the native side, for looking at the page without the
// launcher: serves the built page and answers /bridge/<Name> like the
// development browser shell, with a small scripted flow behind it.
//   node e2e/stub-shell.mjs [--dist web/dist] [--port 0]
// Prints "listening http://127.0.0.1:<port>/?token=<token>" once ready.
// POST /stub/publish with a state object publishes it as is; POST /stub/news
// with a GetNews answer makes GetNews give it.
import { createServer } from "node:http";
import { readFile } from "node:fs/promises";
import { extname, join, normalize, resolve, dirname } from "node:path";
import { fileURLToPath } from "node:url";
import { randomBytes } from "node:crypto";

const here = dirname(fileURLToPath(import.meta.url));
const args = process.argv.slice(2);
const option = (name, fallback) => {
  const i = args.indexOf(name);
  return i >= 0 ? args[i + 1] : fallback;
};
const dist = resolve(option("--dist", join(here, "..", "web", "dist")));
const port = Number(option("--port", "0"));
const token = randomBytes(16).toString("hex");

const types = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript",
  ".css": "text/css",
  ".png": "image/png",
  ".jpg": "image/jpeg",
  ".svg": "image/svg+xml",
  ".woff2": "font/woff2",
  ".woff": "font/woff",
  ".ttf": "font/ttf",
};

// ---- the scripted flow -------------------------------------------------
const env = { buildType: "dev", platform: option("--platform", "linux"), arch: "amd64" };
let base = null; // the page's origin, known from the first request
const profile = {
  id: "5f8a6c1e2b3d4e6f8a9b0c1d2e3f4a5b",
  name: "Stellaria",
  access_token: "game-access-token-secret",
  ms_token: { access_token: "ms-access-secret", refresh_token: "ms-refresh-secret", expiry: "0001-01-01T00:00:00Z" },
};
const modpacks = () => [
  {
    id: "fabric-adventure",
    logo: `${base}/stub-assets/pack-fabric.png`,
    name: "Orvane Adventure",
    description: "Fabric 1.20.1 with exploration, new biomes and quality-of-life mods.",
    versions: { minecraft: "1.20.1", modpack: "2.4.0", loader: "0.14.21" },
    kind: 2,
  },
  {
    id: "vanilla-classic",
    logo: `${base}/stub-assets/pack-vanilla.png`,
    name: "Classic Survival",
    description: "The game as it ships: survival on our main world.",
    versions: { minecraft: "1.20.1", modpack: "1.0.3" },
  },
  {
    id: "creative-lab",
    name: "Creative Lab",
    description: "Build freely with WorldEdit on a flat world.",
    versions: { minecraft: "1.19.4", modpack: "0.9.1" },
  },
];

let session = null; // null until JSReady
let newsReply = null; // set through /stub/news; null: the stub's news page
let signedIn = false;
let current = bootstrap();
let version = 0;
const waiters = [];

function bootstrap() {
  return { component: "Bootstrap", session, env, popup: null };
}

function publish(state) {
  current = state;
  version++;
  const waiter = waiters.shift();
  if (waiter) waiter.resolve(state);
}

function loggedIn(server, status) {
  return {
    component: "LoggedIn",
    state: { component: "Bootstrap", session: { profile, last_error: null, first_run: false }, env, popup: null },
    server,
    popup: null,
    server_status: status,
  };
}

let settings = { language: "", memoryMB: 4092, windowWidth: 0, windowHeight: 0, joinServer: true };
let server = { show_servers_selector: false, is_loading: false, list: null, current: null };
const status = { online: true, players: ["Stellaria", "Brightwood", "Kestrel"] };
const timers = new Set();
const later = (ms, fn) => {
  const t = setTimeout(() => {
    timers.delete(t);
    fn();
  }, ms);
  timers.add(t);
};
const withServer = (change) => {
  server = { ...server, ...change };
  publish(loggedIn(server, status));
};
const withCurrent = (change) => withServer({ current: { ...server.current, ...change } });

const operations = {
  State: () =>
    new Promise((resolve, reject) => {
      // A newer call displaces the waiting one.
      const old = waiters.shift();
      if (old) old.reject(new Error("state call was canceled by another state call"));
      waiters.push({ resolve, reject });
    }),
  JSReady: () => {
    if (signedIn) {
      publish(loggedIn(server, status));
    } else if (session === null) {
      session = { profile: {}, last_error: null, first_run: false };
      publish(bootstrap());
    } else {
      publish({ component: "LoggedOut", session, env, popup: null, login_redirect: null });
    }
    return null;
  },
  SelfUpdate: () => null,
  Continue: () => {
    publish({ component: "LoggedOut", session, env, popup: null, login_redirect: null });
    return null;
  },
  // The sign-in goes on in the player's browser at the address the state
  // names; the test opens it itself, as the native side would have.
  LoginMicrosoft: () => {
    publish({ component: "LoggedOut", session, env, popup: null, login_redirect: `${base}/stub-authorize?state=stub` });
    return null;
  },
  CancelLogin: () => {
    publish({ component: "LoggedOut", session, env, popup: null, login_redirect: null });
    return null;
  },
  OpenLoginPage: () => console.log("open the sign-in page again"),
  GetNews: async () => newsReply ?? { news: (await readFile(join(here, "stub", "news.html"), "utf8")).replaceAll("{{base}}", base) },
  OpenServerSelector: () => {
    withServer({ show_servers_selector: true, is_loading: true });
    later(700, () => withServer({ is_loading: false, list: modpacks() }));
    return null;
  },
  CloseServerSelector: () => {
    withServer({ show_servers_selector: false });
    return null;
  },
  SelectServer: (id) => {
    const modpack = (server.list ?? []).find((m) => m.id === id);
    if (!modpack) return null;
    withServer({ show_servers_selector: false, current: { modpack, state: "", progress: { downloaded_bytes: 0, total_bytes: 0 } } });
    later(400, () => withCurrent({ state: "validating" }));
    const total = 48_000_000;
    let done = 0;
    const step = () => {
      done = Math.min(total, done + 4_000_000);
      withCurrent({ state: "downloading", progress: { downloaded_bytes: done, total_bytes: total } });
      if (done < total) later(250, step);
      else later(300, () => withCurrent({ state: "ready" }));
    };
    later(1200, step);
    return null;
  },
  RunGame: () => {
    if (!server.current) return null;
    withCurrent({ state: "running", progress: { downloaded_bytes: 0, total_bytes: 0 } });
    later(2500, () => withCurrent({ state: "ready" }));
    return null;
  },
  RestartSelf: () => null,
  GetSettings: () => ({ ...settings, lastModpack: server.current?.modpack?.id ?? "", minMemoryMB: 1024, machineMemoryMB: 16384, version: "0.1.86" }),
  SaveSettings: (values) => {
    settings = { ...settings, ...values };
    return operations.GetSettings();
  },
  VerifyAllFiles: () => null,
  OpenGameFolder: () => null,
  OpenLogsFolder: () => null,
  "runtime.LogWarning": (m) => console.log("page warning:", m),
  "runtime.LogError": (m) => console.log("page error:", m),
  "runtime.LogFatal": (m) => console.log("page fatal:", m),
  "runtime.BrowserOpenURL": (url) => console.log("open in system browser:", url),
  "runtime.WindowMinimise": () => null,
  "runtime.WindowToggleMaximise": () => null,
  "runtime.Quit": () => null,
};

async function body(request) {
  const chunks = [];
  for await (const chunk of request) chunks.push(chunk);
  return Buffer.concat(chunks).toString("utf8");
}

function send(response, code, type, data) {
  response.writeHead(code, { "Content-Type": type, "Cache-Control": "no-store" });
  response.end(data);
}

const http = createServer(async (request, response) => {
  const url = new URL(request.url, `http://${request.headers.host}`);
  base ??= `http://${request.headers.host}`;
  try {
    if (url.pathname.startsWith("/bridge/") && request.method === "POST") {
      if (request.headers["x-orvane-token"] !== token) return send(response, 403, "application/json", '{"error":"bad token"}');
      const name = decodeURIComponent(url.pathname.slice("/bridge/".length));
      const params = JSON.parse((await body(request)) || "[]");
      const operation = operations[name];
      if (!operation) return send(response, 500, "application/json", JSON.stringify({ error: `unknown method ${name}` }));
      try {
        const result = await operation(...params);
        return send(response, 200, "application/json", JSON.stringify(result ?? null));
      } catch (error) {
        return send(response, 500, "application/json", JSON.stringify({ error: String(error.message ?? error) }));
      }
    }
    if (url.pathname === "/stub/news" && request.method === "POST") {
      // GetNews answers with this from now on; null goes back to the news page.
      newsReply = JSON.parse(await body(request));
      return send(response, 200, "application/json", "null");
    }
    if (url.pathname === "/stub/publish" && request.method === "POST") {
      const state = JSON.parse(await body(request));
      // A published state replaces whatever the scripted flow was about to do.
      for (const t of timers) clearTimeout(t);
      timers.clear();
      if (state.component === "LoggedIn" && state.server) server = state.server;
      publish(state);
      return send(response, 200, "application/json", "null");
    }
    if (url.pathname === "/stub-authorize") {
      // The identity platform's page, reduced to a button that signs in.
      if (url.searchParams.has("done")) {
        signedIn = true;
        publish(loggedIn(server, status));
        return send(response, 200, "text/html; charset=utf-8", "<!doctype html><title>Signed in</title><p>You can close this tab and go back to the launcher.</p>");
      }
      return send(
        response,
        200,
        "text/html; charset=utf-8",
        `<!doctype html><title>Sign in</title><body style="font-family:sans-serif;background:#f3f3f3">
         <form style="margin:15vh auto;width:22rem;padding:2rem;background:#fff;box-shadow:0 2px 8px #0003">
         <h2>Sign in</h2><input type="hidden" name="done" value="1"><button id="approve">Approve</button></form>`,
      );
    }
    if (url.pathname.startsWith("/stub-assets/")) {
      const file = normalize(url.pathname.slice("/stub-assets/".length)).replace(/^(\.\.[/\\])+/, "");
      const data = await readFile(join(here, "stub", file));
      return send(response, 200, types[extname(file)] ?? "application/octet-stream", data);
    }
    const path = url.pathname === "/" ? "/index.html" : url.pathname;
    const file = join(dist, normalize(path).replace(/^(\.\.[/\\])+/, ""));
    if (!file.startsWith(dist)) return send(response, 404, "text/plain", "not found");
    const data = await readFile(file);
    return send(response, 200, types[extname(file)] ?? "application/octet-stream", data);
  } catch (error) {
    if (error.code === "ENOENT") return send(response, 404, "text/plain", "not found");
    return send(response, 500, "text/plain", String(error));
  }
});

http.listen(port, "127.0.0.1", () => {
  console.log(`listening http://127.0.0.1:${http.address().port}/?token=${token}`);
});

const stop = () => {
  for (const t of timers) clearTimeout(t);
  http.close();
  process.exit(0);
};
process.on("SIGTERM", stop);
process.on("SIGINT", stop);
