import { fireEvent, screen } from "@testing-library/preact";
import { describe, expect, it } from "vitest";
import { draw, env, session, loggedIn, byId, setUpScreenTests } from "./testing";

setUpScreenTests();

describe("bootstrap screen", () => {
  it("welcome continues; the update notice replaces any screen and restarts", () => {
    const { s, redraw } = draw({ component: "Bootstrap", session, env, popup: null });
    expect(byId("welcomeDescription")?.textContent).toMatch(/^Welcome to world filled/);
    fireEvent.click(byId("welcomeButton")!);
    expect(s.app.Continue).toHaveBeenCalledTimes(1);

    redraw({ component: "Bootstrap", session, env, popup: "updated" });
    expect(byId("welcomeButton")).toBeNull();
    expect(byId("overlayDesc")?.textContent).toBe(
      "Launcher was successfully updated to new version. To apply changes it should be restarted",
    );
    fireEvent.click(screen.getByText("Restart"));
    expect(s.app.RestartSelf).toHaveBeenCalledTimes(1);

    redraw(loggedIn({}, { popup: "updated" }));
    expect(byId("overlayTitle")).not.toBeNull();
    expect(byId("landingContainer")).toBeNull();
    expect(byId("frameBar")).not.toBeNull();
  });

});
