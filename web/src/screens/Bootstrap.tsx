// Screen of the "Bootstrap" state: welcome, or a stored sign-in that could
// not be renewed.
import type { BootstrapState } from "../lib/records";
import { ScreenFrame } from "./ScreenFrame";
import { SignInUnreachable } from "./SignInUnreachable";
import { Welcome } from "./Welcome";

export function BootstrapScreen({ env, popup, problem }: BootstrapState) {
  return (
    <ScreenFrame env={env}>
      {popup === "signin_unreachable" ? <SignInUnreachable problem={problem} /> : <Welcome />}
    </ScreenFrame>
  );
}
