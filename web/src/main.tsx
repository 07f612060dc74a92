// The page's start sequence: translation, background, render root, link and
// key handling, the root (which runs the state loop), then JSReady and
// SelfUpdate.
import "./styles/index.css";
import { render } from "preact";
import { app, errorText, runtime } from "./bridge";
import { setupTranslation } from "./i18n/setup";
import { applyBackground, backgroundIndex } from "./lib/background";
import { installKeySuppression } from "./lib/keys";
import { installLinkInterception } from "./lib/links";
import { reannounceWhileSilent } from "./lib/state_loop";
import { defaultServices, type PageServices } from "./screens/context";
import { Root } from "./screens/Root";

// Log calls are best effort: a failing bridge has nowhere else to report to.
const report = (log: (message: string) => Promise<unknown>) => (message: string) => {
  log(message).catch((error) => console.error(message, error));
};
const warn = report(runtime.logWarning);
const error = report(runtime.logError);
const fatal = report(runtime.logFatal);

async function start() {
  let services: PageServices = defaultServices;
  let changeLanguage = async (_code: string) => {};
  try {
    // Only the player's explicit choice is kept; without one the system's languages decide.
    const chosen = await app.GetSettings().then(
      (settings) => settings.language,
      () => "",
    );
    const i18n = await setupTranslation(undefined, chosen);
    changeLanguage = (code: string) =>
      i18n
        .changeLanguage(code || undefined)
        .then(() => {
          document.documentElement.lang = i18n.language;
        })
        .catch((failure) => warn("language not changed: " + errorText(failure)));
    services = { ...defaultServices, t: (key) => i18n.t(key) };
    document.documentElement.lang = i18n.language;
  } catch (failure) {
    fatal("unable to init i18n: " + errorText(failure));
  }

  applyBackground(document.body, backgroundIndex());

  const container = document.getElementById("root");
  if (!container) throw new Error("container 'root' not found");

  installLinkInterception(document.body, (address) => report(runtime.browserOpenURL)(address));
  installKeySuppression(document.body, () => window.location.reload());

  let received = 0;
  const fetchState = async () => {
    const state = await app.State();
    received++;
    return state;
  };
  // The page announces itself once its State call is out, so the state
  // JSReady publishes comes to this page.
  const announce = () =>
    app
      .JSReady()
      .then(() => {
        app.SelfUpdate().catch((failure) => error(errorText(failure)));
        return reannounceWhileSilent({
          announce: app.JSReady,
          received: () => received,
          sleep: (ms) => new Promise((resolve) => setTimeout(resolve, ms)),
        });
      })
      .catch((failure) => fatal(errorText(failure)));
  render(
    <Root
      services={services}
      fetchState={fetchState}
      changeLanguage={changeLanguage}
      onStarted={announce}
      onLoopEnd={(failure) => warn(errorText(failure))}
    />,
    container,
  );
}

start();
