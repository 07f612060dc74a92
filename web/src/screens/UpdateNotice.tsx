// Shown for as long as the states say the launcher was updated.
import { act, useServices } from "./context";

export function UpdateNotice() {
  const { app, t } = useServices();
  return (
    <div id="welcomeContainer">
      <div id="welcomeContent">
        <div id="overlayContent">
          <div id="overlayTitle">{t("Launcher has been updated")}</div>
          <div id="overlayDesc">
            {t("The launcher was successfully updated to new version. To apply new changes it should be restarted")}
          </div>
          <div id="overlayActionContainer">
            <button class="btn btn-orvane" onClick={() => act(app.RestartSelf())}>
              {t("Restart")}
            </button>
          </div>
        </div>
      </div>
    </div>
  );
}
