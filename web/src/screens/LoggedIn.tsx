// Screen of the "LoggedIn" state: the landing screen with the modpack
// selector as overlay, or the update notice.
import type { LoggedInState } from "../lib/records";
import { GameExitNotice } from "./GameExitNotice";
import { Landing } from "./Landing";
import { ScreenFrame } from "./ScreenFrame";
import { ServerSelector } from "./ServerSelector";
import { UpdateNotice } from "./UpdateNotice";

export function LoggedInScreen({ state, popup, server, server_status, list_error, game_exit }: LoggedInState) {
  const session = state?.session;
  if (!session) return null;
  if (popup === "updated") {
    return (
      <ScreenFrame env={state?.env}>
        <UpdateNotice />
      </ScreenFrame>
    );
  }
  const selector = server?.show_servers_selector ? (
    <ServerSelector server={server} listError={list_error} />
  ) : undefined;
  return (
    <ScreenFrame env={state?.env} overlay={selector} overlayKey="serverSelector">
      <Landing session={session} server={server} server_status={server_status} />
      {game_exit && <GameExitNotice exit={game_exit} modpackId={server?.current?.modpack?.id ?? ""} />}
    </ScreenFrame>
  );
}
