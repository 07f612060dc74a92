// The question mark beside Play that explains the whitelist.
import { whitelistPage } from "../lib/community";
import { useT } from "./context";

export function WhitelistHelp() {
  const t = useT();
  return (
    <div id="whitelist_warning">
      <i class="fa-solid fa-circle-question tooltip_top" />
      <div class="tooltip_top_box">
        <div class="bottomTooltipTitle">{t("whitelistWarningTitle")}</div>
        {t("whitelistWarning")}
        <br />
        <a href={whitelistPage()}>
          <i class="fa-solid fa-up-right-from-square" /> {t("whitelistWarningAction")}
        </a>
        {t("whitelistWarningAction2")}
      </div>
    </div>
  );
}
