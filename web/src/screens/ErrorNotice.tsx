// A failure as a player reads it: the message with its next step, the
// technical chain folded under "Details", and the actions that help.
import type { ComponentChildren } from "preact";
import { errorDetails, errorMessageKey } from "../lib/errors";
import type { PlayerError } from "../lib/records";
import { useServices } from "./context";
import { ErrorDetails } from "./ErrorDetails";

interface Props {
  error: PlayerError;
  id?: string;
  children?: ComponentChildren;
}

export function ErrorNotice({ error, id, children }: Props) {
  const { t } = useServices();
  return (
    <div id={id} class="errorNotice" role="alert">
      <div class="errorNoticeMessage">{t(errorMessageKey(error))}</div>
      <ErrorDetails text={errorDetails(error)} />
      <div class="errorNoticeActions">{children}</div>
    </div>
  );
}
