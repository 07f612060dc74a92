// Screen of the "Bootstrap" state: welcome, the update notice, or a stored
// sign-in that could not be renewed.
import type { BootstrapState } from "../lib/records";
import { ScreenFrame } from "./ScreenFrame";
import { SignInUnreachable } from "./SignInUnreachable";
import { UpdateNotice } from "./UpdateNotice";
import { Welcome } from "./Welcome";

function Content({ popup, session }: BootstrapState) {
  if (popup === "updated") return <UpdateNotice />;
  if (popup === "signin_unreachable") return <SignInUnreachable session={session} />;
  return <Welcome />;
}

export function BootstrapScreen(state: BootstrapState) {
  return (
    <ScreenFrame env={state.env}>
      <Content {...state} />
    </ScreenFrame>
  );
}
