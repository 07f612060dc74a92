// The sign-in in progress: it goes on in the player's browser at the address
// the launcher opened. The page can ask for that page again, offer the link
// to copy, or give the attempt up.
import { useState } from "preact/hooks";
import { act, useServices } from "./context";

export function SignInStrip({ address }: { address: string }) {
  const { app, t } = useServices();
  const [copied, setCopied] = useState(false);
  const copy = () =>
    navigator.clipboard
      .writeText(address)
      .then(() => setCopied(true))
      .catch((error) => console.warn("copy failed", error));
  return (
    <div id="loginOptionsContainer">
      <section id="loginOptionsContent" aria-labelledby="signInStripTitle">
        <div id="signInStrip">
          <h2 id="signInStripTitle">{t("Continue in your browser")}</h2>
          <p id="signInStripText">{t("signInInBrowser")}</p>
          <label id="signInLinkLabel" for="signInLink">
            {t("Sign-in link")}
          </label>
          <div id="signInLinkRow">
            <input
              id="signInLink"
              type="text"
              readOnly
              value={address}
              onFocus={(event) => event.currentTarget.select()}
            />
            <button id="signInCopy" class="btn btn-orvane" onClick={copy}>
              {copied ? t("Copied") : t("Copy link")}
            </button>
          </div>
          <div id="signInActions">
            <button id="signInOpenAgain" class="btn btn-orvane" onClick={() => act(app.OpenLoginPage())}>
              {t("Open the page again")}
            </button>
            <button id="signInCancel" class="btn btn-orvane btn-white" onClick={() => act(app.CancelLogin())}>
              {t("Cancel")}
            </button>
          </div>
        </div>
      </section>
    </div>
  );
}
