// Screen of the "LoggedOut" state: the sign-in options, with the word on how
// the last sign-in went, or the sign-in going on in the player's browser.
import { popupTexts } from "../lib/codes";
import type { LoggedOutState } from "../lib/records";
import { LoginOptions } from "./LoginOptions";
import { ScreenFrame } from "./ScreenFrame";
import { SignInStrip } from "./SignInStrip";

export function LoggedOutScreen({ env, popup, login_redirect }: LoggedOutState) {
  const address = typeof login_redirect === "string" && login_redirect !== "" ? login_redirect : null;
  return (
    <ScreenFrame env={env}>
      {address !== null ? (
        <SignInStrip address={address} />
      ) : (
        <LoginOptions notice={popup ? popupTexts[popup] : undefined} />
      )}
    </ScreenFrame>
  );
}
