// The game ended with a non-zero status: say so, open its run log, and offer
// to repair Java when the runtime may be at fault.
import type { GameExit } from "../lib/records";
import { act, useServices } from "./context";

export function GameExitNotice({ exit, modpackId }: { exit: GameExit; modpackId: string }) {
  const { app, t } = useServices();
  const text = t("gameExit").replace("{{status}}", String(exit.status ?? ""));
  return (
    <div id="gameExitNotice" class="errorNotice" role="alert">
      <div class="errorNoticeMessage">{text}</div>
      <div class="errorNoticeActions">
        <button id="gameExitOpenLog" class="btn btn-orvane" onClick={() => act(app.OpenGameLog(modpackId))}>
          {t("Open log")}
        </button>
        {exit.repair_java === true && (
          <button id="gameExitRepairJava" class="btn btn-orvane" onClick={() => act(app.RepairJava())}>
            {t("Repair Java")}
          </button>
        )}
      </div>
    </div>
  );
}
