// The modpack selector in the overlay layer. The highlight lives here only;
// the choice reaches the native side through Select.
import { useEffect, useState } from "preact/hooks";
import placeholder from "../assets/modpack.png";
import { takeKeys } from "../lib/keys";
import { fetchedTime } from "../lib/launch";
import type { ModpackInfo, PlayerError, Server } from "../lib/records";
import { act, useServices } from "./context";
import { ErrorNotice } from "./ErrorNotice";
import { LoaderLabel } from "./LoaderLabel";

function Listing({ info, selected, onPick }: { info: ModpackInfo; selected: boolean; onPick: () => void }) {
  return (
    <button class={"serverListing" + (selected ? " selected" : "")} onClick={onPick}>
      <img
        class="serverListingImg"
        src={info.logo || placeholder}
        alt="server-logo"
        onError={(event) => {
          // A logo that cannot load shows the placeholder instead of a broken image.
          const image = event.currentTarget;
          if (!image.src.endsWith(placeholder)) image.src = placeholder;
        }}
      />
      <div class="serverListingDetails">
        <div class="serverListingName">{info.name}</div>
        <div class="serverListingDescription">{info.description}</div>
        <div class="serverListingInfo">
          <LoaderLabel kind={info.kind} class="serverListingLoader" />
          {info.versions?.minecraft && <span class="serverListingVersion">{info.versions.minecraft}</span>}
          {info.versions?.modpack && <span class="serverListingRevision">{info.versions.modpack}</span>}
        </div>
      </div>
    </button>
  );
}

export function ServerSelector({ server, listError }: { server: Server; listError?: PlayerError | null }) {
  const { app, t } = useServices();
  const [highlighted, setHighlighted] = useState("");
  const loading = server.is_loading === true;
  const canSelect = !loading && highlighted !== "";

  const cancel = () => act(app.CloseServerSelector());
  const select = () => {
    if (canSelect) act(app.SelectServer(highlighted));
  };

  useEffect(
    () =>
      takeKeys((event) => {
        if (event.key === "Escape") cancel();
        else if (event.key === "Enter") select();
      }),
    [canSelect, highlighted],
  );

  return (
    <div id="serverSelectContent">
      <div id="serverSelectHeader">
        {t("Available Servers")}
        {server.offline && (
          <span id="serverSelectOffline">
            {" "}
            ({t("Offline")}, {fetchedTime(server.offline.fetched_at)})
          </span>
        )}
      </div>
      <div id="serverSelectList">
        {loading ? (
          <div class="loading" role="progressbar">
            <div />
            <div />
            <div />
            <div />
          </div>
        ) : listError ? (
          <ErrorNotice error={listError}>
            <button id="serverSelectRetry" class="btn btn-orvane" onClick={() => act(app.OpenServerSelector())}>
              {t("Retry")}
            </button>
          </ErrorNotice>
        ) : (
          <div id="serverSelectListScrollable">
            {(server.list ?? []).map((info, index) => (
              <Listing
                key={info.id ?? `#${index}`}
                info={info}
                selected={highlighted !== "" && info.id === highlighted}
                onPick={() => setHighlighted(info.id ?? "")}
              />
            ))}
          </div>
        )}
      </div>
      <div id="serverSelectActions">
        <button id="serverSelectCancel" class="btn btn-orvane btn-transp" onClick={cancel}>
          {t("Cancel")}
        </button>
        <button id="serverSelectConfirm" class="btn btn-orvane btn-invert" disabled={!canSelect} onClick={select}>
          {t("Select")}
        </button>
      </div>
    </div>
  );
}
