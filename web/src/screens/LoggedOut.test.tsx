import { fireEvent, waitFor } from "@testing-library/preact";
import { describe, expect, it, vi } from "vitest";
import { cleanups, draw, env, session, byId, setUpScreenTests } from "./testing";

setUpScreenTests();

describe("logged-out screen", () => {
  it("signs in in the browser: the strip shows the link and never leaves the page", () => {
    const before = window.location.href;
    const state = (login_redirect: string | null) => ({ component: "LoggedOut", session: null, env, popup: null, login_redirect });
    const { s, redraw } = draw(state(null));
    fireEvent.click(byId("loginOptionMicrosoft")!);
    expect(s.app.LoginMicrosoft).toHaveBeenCalledTimes(1);
    expect(byId("loginOptionMicrosoft")?.textContent).toContain("Login with Microsoft");

    redraw(state("https://login.example/a?state=x"));
    expect(byId("loginOptionMicrosoft")).toBeNull();
    expect(byId("signInStripTitle")?.textContent).toBe("Continue in your browser");
    expect((byId("signInLink") as HTMLInputElement).value).toBe("https://login.example/a?state=x");
    fireEvent.click(byId("signInOpenAgain")!);
    expect(s.app.OpenLoginPage).toHaveBeenCalledTimes(1);
    fireEvent.click(byId("signInCancel")!);
    expect(s.app.CancelLogin).toHaveBeenCalledTimes(1);
    expect(window.location.href).toBe(before);

    redraw(state(null));
    expect(byId("signInStrip")).toBeNull();
    expect(byId("loginOptionMicrosoft")).not.toBeNull();
  });

  it("copies the sign-in link", async () => {
    const writeText = vi.fn(() => Promise.resolve());
    Object.defineProperty(navigator, "clipboard", { value: { writeText }, configurable: true });
    cleanups.push(() => Reflect.deleteProperty(navigator, "clipboard"));
    draw({ component: "LoggedOut", session: null, env, popup: null, login_redirect: "https://login.example/a" });
    fireEvent.click(byId("signInCopy")!);
    expect(writeText).toHaveBeenCalledWith("https://login.example/a");
    await waitFor(() => expect(byId("signInCopy")?.textContent).toBe("Copied"));
  });

  it("says how the last sign-in ended above the sign-in options", () => {
    const cases: [string, string][] = [
      ["signin_timeout", "Sign-in took too long — try again"],
      ["signin_cancelled", "Sign-in cancelled"],
      ["signin_failed", "Sign-in did not complete — try again"],
    ];
    const { redraw } = draw({ component: "LoggedOut", session, env, popup: null, login_redirect: null });
    for (const [popup, text] of cases) {
      redraw({ component: "LoggedOut", session, env, popup, login_redirect: null });
      expect(byId("signInNotice")?.textContent).toBe(text);
      expect(byId("loginOptionMicrosoft")).not.toBeNull();
    }
  });

  it("says why a stored sign-in ended: expired above the sign-in options, unreachable and run out with a retry", () => {
    const { s, redraw } = draw({ component: "LoggedOut", session, env, popup: "signin_expired", login_redirect: null });
    expect(byId("signInNotice")?.textContent).toBe("Your sign-in has expired. Please sign in again.");
    expect(byId("loginOptionMicrosoft")).not.toBeNull();

    redraw({ component: "LoggedOut", session, env, popup: null, login_redirect: null });
    expect(byId("signInNotice")).toBeNull();

    const failed = { ...session, last_error: "unable to refresh sign-in: cannot fetch token: timeout" };
    const problem = { code: "sign_in_unreachable", chain: [failed.last_error] };
    redraw({ component: "Bootstrap", session: failed, env, popup: "signin_unreachable", problem });
    expect(byId("welcomeButton")).toBeNull();
    expect(document.querySelector(".errorNoticeMessage")?.textContent).toMatch(/cannot be reached, and your saved sign-in has run out/);
    expect(byId("overlayContent")?.textContent).not.toContain("timeout");
    fireEvent.click(document.querySelector(".errorDetailsToggle")!);
    expect(document.querySelector(".errorDetailsText")?.textContent).toBe(failed.last_error);
    fireEvent.click(byId("signInRetry")!);
    expect(s.app.JSReady).toHaveBeenCalledTimes(1);
  });

});
