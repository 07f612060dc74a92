import { fireEvent, waitFor } from "@testing-library/preact";
import { describe, expect, it, vi } from "vitest";
import { installKeySuppression } from "../lib/keys";
import { installLinkInterception } from "../lib/links";
import { t, cleanups, services, draw, fabric, vanilla, loggedIn, byId, setUpScreenTests } from "./testing";

setUpScreenTests();

describe("offline play", () => {
  it("marks the kept list, shows the banner while it lasts and words the selection it cannot prepare", () => {
    const offline = { offline: { fetched_at: 1700000000 } };
    const fetched = new Date(1700000000 * 1000).toLocaleString();
    const { redraw } = draw(loggedIn({ ...offline, show_servers_selector: true, list: [vanilla] }));
    expect(byId("serverSelectHeader")?.textContent).toBe(`Available Servers (Offline, ${fetched})`);
    expect(byId("offline_banner")?.textContent).toContain(fetched);

    const failed = (code: string, error: string) =>
      loggedIn({ ...offline, current: { modpack: vanilla, state: "error", error, error_problem: { code, chain: [error] } } });
    redraw(failed("needs_network", "this modpack needs the network"));
    expect(byId("launch_error_message")?.textContent).toBe(t("error.needs_network"));
    redraw(failed("files_need_network", "Files that need the network: 12"));
    expect(byId("launch_error_message")?.textContent).toBe(t("error.files_need_network"));
    fireEvent.click(document.querySelector(".errorDetailsToggle")!);
    expect(document.querySelector(".errorDetailsText")?.textContent).toBe("Files that need the network: 12");

    redraw(loggedIn({ list: [vanilla] }));
    expect(byId("offline_banner")).toBeNull();
  });

  it("says while the saved sign-in stands in for one the services cannot renew", () => {
    const { redraw } = draw(loggedIn({ list: [vanilla] }, { signin_offline: true }));
    expect(byId("signin_offline_banner")?.textContent).toBe(
      " Signed in offline: the sign-in services cannot be reached. Playing with your saved sign-in.",
    );
    redraw(loggedIn({ list: [vanilla] }));
    expect(byId("signin_offline_banner")).toBeNull();
  });
});

describe("landing screen", () => {
  it("words news that failed, the network's text under Details, and asks again when the panel opens", async () => {
    const s = services();
    const chain = ["unable to fetch the news: Could not resolve host"];
    s.app.GetNews = vi
      .fn()
      .mockResolvedValueOnce({ problem: { code: "news_unavailable", chain } })
      .mockResolvedValue({ news: "<p>Season Four</p>" });
    draw(loggedIn(), s);
    await waitFor(() => expect(document.querySelector("#newsContent .errorNoticeMessage")?.textContent).toBe(t("error.news_unavailable")));
    expect(byId("newsContent")?.textContent).not.toContain("Could not resolve host");
    fireEvent.click(document.querySelector("#newsContent .errorDetailsToggle")!);
    expect(document.querySelector("#newsContent .errorDetailsText")?.textContent).toBe(chain[0]);
    fireEvent.click(byId("newsButton")!);
    await waitFor(() => expect(byId("news-root")?.textContent).toBe("Season Four"));
    fireEvent.click(byId("newsButton")!);
    fireEvent.click(byId("newsButton")!);
    expect(s.app.GetNews).toHaveBeenCalledTimes(2);
  });

  it("asks for the news once, sanitises it and toggles the panel", async () => {
    const fragment = `<div class="news_block"><h3 class="news_block_title">Season Four</h3>
      <script>window.__newsScript = true</script>
      <img src="x" onerror="window.__newsHandler = true"><a href="https://orvane.example/n" onclick="window.__newsClick = true">more</a></div>`;
    const s = services(fragment);
    const { redraw } = draw(loggedIn(), s);
    await waitFor(() => expect(byId("news-root")?.textContent).toContain("Season Four"));
    const root = byId("news-root")!;
    expect(root.querySelector("script")).toBeNull();
    expect(root.querySelector("[onerror]")).toBeNull();
    expect(root.querySelector("[onclick]")).toBeNull();
    await new Promise((r) => setTimeout(r, 20));
    const w = window as unknown as Record<string, unknown>;
    expect(w.__newsScript).toBeUndefined();
    expect(w.__newsHandler).toBeUndefined();

    expect(byId("newsButtonText")?.textContent).toBe("News");
    fireEvent.click(byId("newsButton")!);
    expect(byId("newsButtonText")?.textContent).toBe("Back");
    expect(byId("landingContainer")?.classList.contains("newsOpen")).toBe(true);

    // A new state redraws the landing screen but keeps its news.
    redraw(loggedIn({ current: { modpack: fabric, state: "ready" } }));
    expect(byId("newsButtonText")?.textContent).toBe("Back");
    expect(s.app.GetNews).toHaveBeenCalledTimes(1);
  });

  it("shows the player and sends their page to the system browser", () => {
    const open = vi.fn();
    cleanups.push(installLinkInterception(document.body, open));
    draw(loggedIn());
    const name = byId("user_text")!.querySelector("a")!;
    expect(name.textContent).toBe("Stellaria");
    const clicked = new MouseEvent("click", { bubbles: true, cancelable: true });
    name.dispatchEvent(clicked);
    expect(clicked.defaultPrevented).toBe(true);
    expect(open).toHaveBeenCalledWith(expect.stringMatching(/^https:\/\/.+\/user\/Stellaria$/));
    fireEvent.click(byId("avatarOverlay")!);
    expect(open).toHaveBeenCalledTimes(2);
    expect(byId("avatarContainer")?.getAttribute("style")).toContain("/renders/head/abc");
    for (const id of ["linkURL", "discordURL", "twitchURL", "youtubeURL"]) expect(byId(id)?.classList.contains("mediaURL")).toBe(true);
  });

  it("signs out from a named, keyboard-reachable control in the account area", () => {
    vi.spyOn(console, "log").mockImplementation(() => {});
    cleanups.push(installKeySuppression(document.body, vi.fn()));
    const { s } = draw(loggedIn());
    const button = byId("user_content")!.querySelector<HTMLButtonElement>("#signOutButton")!;
    expect(button.getAttribute("aria-label")).toBe("Sign out");
    expect(button.tabIndex).toBe(0);
    fireEvent.click(button);
    expect(s.app.SignOut).toHaveBeenCalledTimes(1);
    // Enter and Space keep their own effect: the button's click.
    expect(fireEvent.keyDown(button, { key: "Enter" })).toBe(true);
    expect(fireEvent.keyDown(button, { key: " " })).toBe(true);
    expect(s.app.SignOut).toHaveBeenCalledTimes(1);
  });
});
