// Screen of the "LoggedOut" state: the sign-in options, with the word on how
// the last sign-in went, or the sign-in going on in the player's browser.
import type { LoggedOutState, Popup } from "../lib/records";
import { LoginOptions } from "./LoginOptions";
import { ScreenFrame } from "./ScreenFrame";
import { SignInStrip } from "./SignInStrip";
import { UpdateNotice } from "./UpdateNotice";

// The popups the sign-in options explain, and their texts.
const signInWords: Partial<Record<Popup, string>> = {
  signin_expired: "signInExpired",
  signin_timeout: "signInTimedOut",
  signin_cancelled: "signInCancelled",
  signin_failed: "signInFailed",
};

export function LoggedOutScreen({ env, popup, login_redirect }: LoggedOutState) {
  const address = typeof login_redirect === "string" && login_redirect !== "" ? login_redirect : null;
  const notice = typeof popup === "string" ? signInWords[popup] : undefined;
  return (
    <ScreenFrame env={env}>
      {popup === "updated" ? (
        <UpdateNotice />
      ) : address !== null ? (
        <SignInStrip address={address} />
      ) : (
        <LoginOptions notice={notice} />
      )}
    </ScreenFrame>
  );
}
