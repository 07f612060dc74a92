// The first-run welcome.
import logo from "../assets/logo.png";
import logoText from "../assets/logo_text.png";
import { act, useServices } from "./context";

export function Welcome() {
  const { app, t } = useServices();
  return (
    <div id="welcomeContainer">
      <div id="welcomeContent">
        <img id="welcomeImageSeal" src={logo} alt="" />
        <h1 id="welcomeHeader">
          <img src={logoText} alt={t("welcomeHeader")} />
        </h1>
        <div id="welcomeDescription">{t("welcomeDescription")}</div>
        <br />
        <div id="welcomeDescCTA">{t("welcomeSub")}</div>
        <button id="welcomeButton" class="btn btn-orvane" onClick={() => act(app.Continue())}>
          <div id="welcomeButtonContent">
            {t("welcomeButton")} <i class="fa-solid fa-arrow-right" />
          </div>
        </button>
      </div>
    </div>
  );
}
