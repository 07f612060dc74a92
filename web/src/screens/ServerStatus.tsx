// "Server" label with the selected server's status and player count.
import type { ServerStatus } from "../lib/records";
import { useT } from "./context";

export function ServerStatusView({ status }: { status?: ServerStatus | null }) {
  const t = useT();
  return (
    <div id="server_status_wrapper">
      <span id="landingPlayerLabel" class="bot_label">
        {t("Server")}
      </span>
      <span id="player_count">
        {status?.online ? (
          <>
            <i class="fa-solid fa-circle-check color_online" /> {"Online"}
            {": "}
            {status.players?.length ?? 0}
          </>
        ) : (
          <>
            <i class="fa-solid fa-circle-xmark color_offline" /> {t("Offline")}
          </>
        )}
      </span>
    </div>
  );
}
