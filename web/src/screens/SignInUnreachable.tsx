// A stored sign-in could not be renewed because the identity services did
// not answer: the account stays, and Retry starts the launcher's check over.
import type { Session } from "../lib/records";
import { act, useServices } from "./context";

export function SignInUnreachable({ session }: { session?: Session | null }) {
  const { app, t } = useServices();
  const detail = typeof session?.last_error === "string" ? session.last_error : "";
  return (
    <div id="welcomeContainer">
      <div id="welcomeContent">
        <div id="overlayContent" role="alert">
          <div id="overlayDesc">{t("signInUnreachable")}</div>
          {detail !== "" && <div id="signInError">{detail}</div>}
          <div id="overlayActionContainer">
            <button id="signInRetry" class="btn btn-orvane" onClick={() => act(app.JSReady())}>
              {t("Retry")}
            </button>
          </div>
        </div>
      </div>
    </div>
  );
}
