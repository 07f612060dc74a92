// The launch panel at the lower right: Play and the modpack, preparation
// progress, or a failed preparation with Retry (and the installed files,
// when they check out though a host failed).
import { useRef } from "preact/hooks";
import { errorDetails, errorMessageKey } from "../lib/errors";
import { launchPanelFor, progressPercent } from "../lib/launch";
import { addSample, bytesPerSecond, progressDetails, type Sample } from "../lib/progress";
import type { Progress, ServerInfo } from "../lib/records";
import { act, useServices } from "./context";
import { ErrorDetails } from "./ErrorDetails";
import { LoaderLabel } from "./LoaderLabel";
import { WhitelistHelp } from "./WhitelistHelp";

function ModpackButton({ current, inert }: { current?: ServerInfo | null; inert: boolean }) {
  const { app, t } = useServices();
  const name = current?.modpack?.name;
  return (
    <button
      id="server_selection_button"
      class={"bot_label" + (inert ? " inert" : "")}
      onClick={inert ? undefined : () => act(app.OpenServerSelector())}
    >
      {name ? (
        <>
          {name} <LoaderLabel kind={current?.modpack?.kind} class="modpackLoader" />
        </>
      ) : (
        t("No Modpack Selected")
      )}{" "}
      <i class="fa-solid fa-angle-right" />
    </button>
  );
}

// Megabytes done of the total, the speed and the time left, measured over
// the progress records this panel has been drawn with.
function Amounts({ progress }: { progress?: Progress | null }) {
  const { t } = useServices();
  const samples = useRef<Sample[]>([]);
  const bytes = progress?.downloaded_bytes ?? 0;
  const last = samples.current[samples.current.length - 1];
  if (!last || last.bytes !== bytes) samples.current = addSample(samples.current, { at: Date.now(), bytes });
  const details = progressDetails(progress, bytesPerSecond(samples.current));
  return (
    <div id="launch_amounts" class="bot_label">
      {details.done} / {details.total} {t("MB")}
      {details.speed && ` · ${details.speed} ${t("MB/s")}`}
      {details.left && ` · ${details.left} ${t("left")}`}
    </div>
  );
}

export function LaunchPanel({ current }: { current?: ServerInfo | null }) {
  const { app, t } = useServices();
  const panel = launchPanelFor(current);

  if (panel === "progress") {
    const percent = progressPercent(current?.progress);
    return (
      <div id="launch_details">
        <div id="launch_details_left">
          <span id="launch_progress_label">{percent}%</span>
          <span class="bot_divider" />
          <span class="bot_label">{t("Downloading Assets")}</span>
        </div>
        <div id="launch_details_right">
          <progress id="launch_progress" value={percent} max={100} aria-label={t("Downloading Assets")} />
          <Amounts progress={current?.progress} />
          <div id="launch_details_text" class="bot_label">
            {t("Please wait")}...
          </div>
        </div>
      </div>
    );
  }

  if (panel === "error") {
    const id = current?.modpack?.id ?? "";
    // The failure reads as its code's message with a next step, the chain
    // (or the bare text of a failure without a code) under Details.
    const problem = current?.error_problem;
    const message = t(errorMessageKey(problem));
    const details = problem ? errorDetails(problem) : (current?.error ?? "");
    return (
      <div id="launch_content" class="launch_error">
        <div id="launch_error_text" title={message}>
          <div class="bot_label launch_error_title">
            <i class="fa-solid fa-triangle-exclamation" /> {t("Preparation failed")}
          </div>
          <div id="launch_error_message">{message}</div>
          {current?.play_installed === true && (
            <>
              <div id="launch_play_installed_why">{t("playInstalledWhy")}</div>
              <button id="launch_play_installed" class="btn btn-orvane" onClick={() => act(app.PlayInstalled())}>
                <i class="fa-solid fa-play" /> {t("Play with installed files")}
              </button>
            </>
          )}
          <ErrorDetails text={details} />
        </div>
        <button id="launch_retry" class="btn btn-orvane btn-invert btn-play" onClick={() => act(app.SelectServer(id))}>
          <i class="fa-solid fa-rotate-right" /> {t("Retry")}
        </button>
        <span class="bot_divider" />
        <ModpackButton current={current} inert={false} />
      </div>
    );
  }

  const label = panel === "running" ? "Playing" : panel === "validating" ? "Validating" : "Play";
  const enabled = panel === "ready" && current?.state === "ready";
  return (
    <div id="launch_content">
      {panel !== "validating" && <WhitelistHelp />}
      <button
        id="launch_button"
        class="btn btn-orvane btn-invert btn-play"
        disabled={!enabled}
        onClick={() => act(app.RunGame())}
      >
        {t(label)}
      </button>
      <span class="bot_divider" />
      <ModpackButton current={current} inert={panel !== "ready"} />
    </div>
  );
}
