import { fireEvent } from "@testing-library/preact";
import { describe, expect, it, vi } from "vitest";
import { installKeySuppression } from "../lib/keys";
import { cleanups, draw, fabric, vanilla, loggedIn, byId, setUpScreenTests } from "./testing";

setUpScreenTests();

describe("modpack selector", () => {
  it("spins while loading, highlights a pick and selects it", () => {
    const { s, redraw } = draw(loggedIn({ show_servers_selector: true, is_loading: true }));
    expect(byId("main")?.classList.contains("overlay_blank")).toBe(true);
    expect(byId("overlayContainer")?.classList.contains("enabled")).toBe(true);
    expect(byId("serverSelectHeader")?.textContent).toBe("Available Servers");
    expect(document.querySelector("#serverSelectList .loading")).not.toBeNull();
    const select = () => byId("serverSelectConfirm") as HTMLButtonElement;
    expect(select().disabled).toBe(true);

    redraw(loggedIn({ show_servers_selector: true, is_loading: false, list: [vanilla, fabric, { name: "No id" }] }));
    const entries = document.querySelectorAll(".serverListing");
    expect([...entries].map((e) => e.querySelector(".serverListingName")?.textContent)).toEqual(["Classic", "Orvane Adventure", "No id"]);
    expect(entries[1].querySelector(".serverListingVersion")?.textContent).toBe("1.20.1");
    expect(entries[1].querySelector(".serverListingRevision")?.textContent).toBe("2.4.0");
    expect(entries[1].querySelector("img")?.getAttribute("alt")).toBe("server-logo");
    expect(select().disabled).toBe(true);

    fireEvent.click(entries[2]);
    expect(select().disabled).toBe(true);
    fireEvent.click(entries[1]);
    expect(entries[1].classList.contains("selected")).toBe(true);
    expect(entries[0].classList.contains("selected")).toBe(false);
    expect(select().disabled).toBe(false);
    fireEvent.click(select());
    expect(s.app.SelectServer).toHaveBeenCalledWith("fabric");

    fireEvent.click(byId("serverSelectCancel")!);
    expect(s.app.CloseServerSelector).toHaveBeenCalledTimes(1);

    // Closed and opened again: the highlight starts empty.
    redraw(loggedIn({ show_servers_selector: false, list: [vanilla, fabric] }));
    expect(byId("overlayContainer")?.classList.contains("enabled")).toBe(false);
    redraw(loggedIn({ show_servers_selector: true, list: [vanilla, fabric] }));
    expect(document.querySelector(".serverListing.selected")).toBeNull();
  });

  it("takes the focus while open, keeps the page below out of reach, and gives the focus back", () => {
    const { redraw } = draw(loggedIn({ list: [vanilla] }));
    const opener = byId("server_selection_button")!;
    opener.focus();
    redraw(loggedIn({ show_servers_selector: true, list: [vanilla] }));
    expect(byId("overlayContainer")!.contains(document.activeElement)).toBe(true);
    expect(byId("main")?.hasAttribute("inert") || (byId("main") as HTMLElement & { inert?: boolean }).inert).toBeTruthy();
    redraw(loggedIn({ show_servers_selector: false, list: [vanilla] }));
    expect(document.activeElement).toBe(byId("server_selection_button"));
    expect(byId("main")?.hasAttribute("inert")).toBe(false);
  });

  it("a list that could not be fetched says why, with the details folded and a Retry", () => {
    const chain = ["unable to get modpacks", "rpc error: code = Unavailable desc = connection refused"];
    const failed = (code: string) =>
      loggedIn({ show_servers_selector: true, is_loading: false }, { list_error: { code, chain } });
    const { s, redraw } = draw(failed("service_unreachable"));
    expect(document.querySelector("#serverSelectList .loading")).toBeNull();
    const notice = document.querySelector("#serverSelectList [role=alert]")!;
    expect(notice.querySelector(".errorNoticeMessage")?.textContent).toBe(
      "Can't reach the modpack server — check your connection and press Retry.",
    );
    fireEvent.click(notice.querySelector(".errorDetailsToggle")!);
    expect(notice.querySelector("pre")?.textContent).toBe(chain.join("\n"));
    fireEvent.click(byId("serverSelectRetry")!);
    expect(s.app.OpenServerSelector).toHaveBeenCalledTimes(1);

    redraw(failed("a code the page does not know"));
    expect(document.querySelector(".errorNoticeMessage")?.textContent).toContain("Something went wrong");
  });

  it("takes Escape as Cancel and Enter as Select", () => {
    vi.spyOn(console, "log").mockImplementation(() => {});
    cleanups.push(installKeySuppression(document.body, () => {}));
    const { s } = draw(loggedIn({ show_servers_selector: true, list: [vanilla, fabric] }));
    const key = (k: string) => document.body.dispatchEvent(new KeyboardEvent("keydown", { key: k, bubbles: true, cancelable: true }));
    key("Enter");
    expect(s.app.SelectServer).not.toHaveBeenCalled();
    fireEvent.click(document.querySelectorAll(".serverListing")[0]);
    key("Enter");
    expect(s.app.SelectServer).toHaveBeenCalledWith("vanilla");
    key("Escape");
    expect(s.app.CloseServerSelector).toHaveBeenCalledTimes(1);
  });
});
