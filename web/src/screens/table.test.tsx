import { describe, expect, it } from "vitest";
import { draw, env, loggedIn, setUpScreenTests } from "./testing";

setUpScreenTests();

describe("screen table", () => {
  it("a state naming no screen draws nothing, one with a null session draws nothing at all", () => {
    const { container, redraw } = draw({ component: "Elsewhere" });
    expect(container.innerHTML).toBe("");
    redraw({ ...loggedIn(), state: { session: null, env } });
    expect(container.innerHTML).toBe("");
  });
});
