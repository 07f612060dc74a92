// Screen of the "LoggedOut" state. A new sign-in address takes the page
// there once; the same address in later states does not navigate again.
import { useEffect, useRef } from "preact/hooks";
import type { BootstrapState } from "../lib/records";
import { useServices } from "./context";
import { LoginOptions } from "./LoginOptions";
import { ScreenFrame } from "./ScreenFrame";
import { UpdateNotice } from "./UpdateNotice";

export function LoggedOutScreen({ env, popup, login_redirect }: BootstrapState) {
  const { navigate } = useServices();
  const previous = useRef<string | null>(null);
  const redirect = typeof login_redirect === "string" && login_redirect !== "" ? login_redirect : null;
  useEffect(() => {
    if (redirect !== null && redirect !== previous.current) navigate(redirect);
    previous.current = redirect;
  }, [redirect]);
  return (
    <ScreenFrame env={env}>
      {popup === "updated" ? <UpdateNotice /> : <LoginOptions expired={popup === "signin_expired"} />}
    </ScreenFrame>
  );
}
