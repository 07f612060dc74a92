// A stored sign-in could not be renewed because the identity services did
// not answer, and its game token has run out too: the account stays, and
// Retry starts the launcher's check over (signing in again once the network
// is back).
// The renewal's own text is only for Details.
import type { PlayerError } from "../lib/records";
import { act, useServices } from "./context";
import { ErrorNotice } from "./ErrorNotice";

export function SignInUnreachable({ problem }: { problem?: PlayerError | null }) {
  const { app, t } = useServices();
  return (
    <div id="welcomeContainer">
      <div id="welcomeContent">
        <div id="overlayContent">
          <ErrorNotice error={problem ?? {}}>
            <button id="signInRetry" class="btn btn-orvane" onClick={() => act(app.JSReady())}>
              {t("Retry")}
            </button>
          </ErrorNotice>
        </div>
      </div>
    </div>
  );
}
