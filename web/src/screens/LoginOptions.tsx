// The sign-in choices (one: Microsoft), with the reason when a stored sign-in
// expired or the last attempt ended without signing in.
import { act, useServices } from "./context";

export function MicrosoftLogo() {
  return (
    <span class="microsoftLogo" aria-hidden="true">
      <span style={{ background: "#f35325" }} />
      <span style={{ background: "#81bc06" }} />
      <span style={{ background: "#05a6f0" }} />
      <span style={{ background: "#ffba08" }} />
    </span>
  );
}

export function LoginOptions({ notice }: { notice?: string }) {
  const { app, t } = useServices();
  return (
    <div id="loginOptionsContainer">
      <div id="loginOptionsContent">
        <div id="loginOptionsMainContent">
          <h2>{t("Login Options")}</h2>
          {notice !== undefined && (
            <p id="signInNotice" role="status">
              {t(notice)}
            </p>
          )}
          <div id="loginOptionActions">
            <div id="loginOptionButtonContainer">
              <button
                id="loginOptionMicrosoft"
                class="btn btn-orvane btn-white btn-login"
                onClick={() => act(app.LoginMicrosoft())}
              >
                <MicrosoftLogo /> {t("Login with Microsoft")}
              </button>
            </div>
          </div>
        </div>
      </div>
    </div>
  );
}
