// Screen of the "Bootstrap" state: welcome, or the update notice.
import type { BootstrapState } from "../lib/records";
import { ScreenFrame } from "./ScreenFrame";
import { UpdateNotice } from "./UpdateNotice";
import { Welcome } from "./Welcome";

export function BootstrapScreen({ env, popup }: BootstrapState) {
  return <ScreenFrame env={env}>{popup === "updated" ? <UpdateNotice /> : <Welcome />}</ScreenFrame>;
}
