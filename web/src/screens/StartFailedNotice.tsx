// A start that never ran the game: what failed, as the player reads it, with
// the ways forward its code offers.
import { type StartAction, startActions } from "../lib/launch";
import type { AppOperations } from "../bridge";
import type { PlayerError } from "../lib/records";
import { act, useServices } from "./context";
import { ErrorNotice } from "./ErrorNotice";

const buttons: Record<StartAction, { label: string; call: (app: AppOperations) => Promise<unknown> }> = {
  repair_java: { label: "Repair Java", call: (app) => app.RepairJava() },
  verify_files: { label: "Verify every file", call: (app) => app.VerifyAllFiles() },
  retry: { label: "Retry", call: (app) => app.RunGame() },
  open_logs: { label: "Open logs folder", call: (app) => app.OpenLogsFolder() },
};

export function StartFailedNotice({ problem }: { problem: PlayerError }) {
  const { app, t } = useServices();
  return (
    <ErrorNotice id="startFailedNotice" error={problem}>
      {startActions(problem.code).map((action) => (
        <button
          key={action}
          id={`startFailed_${action}`}
          class="btn btn-orvane"
          onClick={() => act(buttons[action].call(app))}
        >
          {t(buttons[action].label)}
        </button>
      ))}
    </ErrorNotice>
  );
}
