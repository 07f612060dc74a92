import { describe, expect, it } from "vitest";
import { draw, vanilla, loggedIn, byId, setUpScreenTests } from "./testing";

setUpScreenTests();

describe("server status", () => {
  it("shows nothing until a modpack is chosen, then online with the player count, or offline whatever the players", () => {
    const { unmount } = draw(loggedIn({}, { server_status: { online: true, players: ["a"] } }));
    expect(byId("server_status_wrapper")).toBeNull();
    unmount();
    const chosen = { current: { modpack: vanilla, state: "ready" } };
    const { redraw } = draw(loggedIn(chosen, { server_status: { online: true, players: ["a", "b", "c"] } }));
    const status = () => byId("player_count")!;
    expect(status().querySelector(".fa-circle-check.color_online")).not.toBeNull();
    expect(status().textContent).toBe(" Online: 3");
    expect(byId("landingPlayerLabel")?.textContent).toBe("Server");

    redraw(loggedIn(chosen, { server_status: { online: true, players: null } }));
    expect(status().textContent).toBe(" Online: 0");

    redraw(loggedIn(chosen, { server_status: { online: false, players: ["a", "b"] } }));
    expect(status().querySelector(".fa-circle-xmark.color_offline")).not.toBeNull();
    expect(status().textContent).toBe(" Offline");
  });
});
