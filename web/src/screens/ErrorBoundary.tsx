// A screen that fails to draw leaves a way out instead of a blank window:
// reload the page, open the logs folder, or sign out when signed in. The
// next state tries its screen again.
import { Component, type ComponentChildren } from "preact";
import type { EnvironmentInfo } from "../lib/records";
import { act, Services, type PageServices } from "./context";
import { Frame } from "./Frame";

interface Props {
  // The state being drawn: a new one is drawn again.
  shown: unknown;
  env?: EnvironmentInfo | null;
  signedIn: boolean;
  children: ComponentChildren;
}

function ScreenFailed({ services, env, signedIn }: { services: PageServices; env?: EnvironmentInfo | null; signedIn: boolean }) {
  const { app, t, reload } = services;
  return (
    <>
      <Frame env={env} />
      <div id="main">
        <div id="welcomeContainer">
          <div id="welcomeContent">
            <div id="screenFailed" class="errorNotice" role="alert">
              <div class="errorNoticeMessage">{t("screenFailed")}</div>
              <div class="errorNoticeActions">
                <button id="screenFailedReload" class="btn btn-orvane" onClick={reload}>
                  {t("Reload")}
                </button>
                <button id="screenFailedLogs" class="btn btn-orvane" onClick={() => act(app.OpenLogsFolder())}>
                  {t("Open logs folder")}
                </button>
                {signedIn && (
                  <button id="screenFailedSignOut" class="btn btn-orvane" onClick={() => act(app.SignOut())}>
                    {t("Sign out")}
                  </button>
                )}
              </div>
            </div>
          </div>
        </div>
      </div>
    </>
  );
}

export class ErrorBoundary extends Component<Props, { failedOn: unknown; failed: boolean }> {
  static contextType = Services;
  declare context: PageServices;
  state = { failedOn: undefined as unknown, failed: false };

  static getDerivedStateFromError() {
    return { failed: true };
  }

  componentDidCatch(error: unknown) {
    this.setState({ failed: true, failedOn: this.props.shown });
    const text = error instanceof Error ? `${error.message}\n${error.stack ?? ""}` : String(error);
    this.context.runtime.logError("screen not drawn: " + text).catch(() => console.error(error));
  }

  componentDidUpdate(previous: Props) {
    if (this.state.failed && previous.shown !== this.props.shown && this.props.shown !== this.state.failedOn)
      this.setState({ failed: false, failedOn: undefined });
  }

  render() {
    if (!this.state.failed) return this.props.children;
    return <ScreenFailed services={this.context} env={this.props.env} signedIn={this.props.signedIn} />;
  }
}
