// Screen of the "LoggedIn" state: the landing screen with the modpack
// selector or the settings panel as overlay.
import { useCallback, useState } from "preact/hooks";
import type { LoggedInState } from "../lib/records";
import { GameExitNotice } from "./GameExitNotice";
import { Landing } from "./Landing";
import { ScreenFrame } from "./ScreenFrame";
import { ServerSelector } from "./ServerSelector";
import { SettingsPanel } from "./SettingsPanel";
import { StartFailedNotice } from "./StartFailedNotice";

export function LoggedInScreen({
  state,
  server,
  server_status,
  list_error,
  game_exit,
  signin_offline,
  start_failed,
}: LoggedInState) {
  const [settingsOpen, setSettingsOpen] = useState(false);
  const closeSettings = useCallback(() => setSettingsOpen(false), []);
  const session = state?.session;
  if (!session) return null;
  const overlay = server?.show_servers_selector ? (
    <ServerSelector server={server} listError={list_error} />
  ) : settingsOpen ? (
    <SettingsPanel onClose={closeSettings} hasModpack={!!server?.current} />
  ) : undefined;
  const overlayKey = server?.show_servers_selector ? "serverSelector" : "settings";
  return (
    <ScreenFrame env={state?.env} overlay={overlay} overlayKey={overlayKey}>
      <Landing
        session={session}
        server={server}
        server_status={server_status}
        signInOffline={signin_offline === true}
        onOpenSettings={() => setSettingsOpen(true)}
      />
      {game_exit && <GameExitNotice exit={game_exit} modpackId={server?.current?.modpack?.id ?? ""} />}
      {start_failed && <StartFailedNotice problem={start_failed} />}
    </ScreenFrame>
  );
}
