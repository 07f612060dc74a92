// A failure as a player reads it: the message with its next step, the
// technical chain folded under "Details", and the actions that help.
import type { ComponentChildren } from "preact";
import { errorMessageKey } from "../lib/errors";
import type { PlayerError } from "../lib/records";
import { useServices } from "./context";
import { ErrorDetails } from "./ErrorDetails";

export function ErrorNotice({ error, children }: { error: PlayerError; children?: ComponentChildren }) {
  const { t } = useServices();
  const chain = error.chain ?? [];
  return (
    <div class="errorNotice" role="alert">
      <div class="errorNoticeMessage">{t(errorMessageKey(error))}</div>
      <ErrorDetails text={chain.join("\n")} />
      <div class="errorNoticeActions">{children}</div>
    </div>
  );
}
