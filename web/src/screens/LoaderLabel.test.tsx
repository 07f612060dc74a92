import { cleanup, render } from "@testing-library/preact";
import i18next from "i18next";
import { afterEach, describe, expect, it } from "vitest";
import { setupTranslation } from "../i18n/setup";
import type { ServerInfo, Server } from "../lib/records";
import { defaultServices, Services } from "./context";
import { LaunchPanel } from "./LaunchPanel";
import { ServerSelector } from "./ServerSelector";

afterEach(cleanup);

async function translator(language: string) {
  const i18n = await setupTranslation(i18next.createInstance(), language);
  return (key: string) => i18n.t(key);
}

const pack = (id: string, kind?: number) => ({ id, name: id, versions: { minecraft: "1.20.1" }, kind });

describe("the modpack's loader", () => {
  // Vanilla packs come without a kind: the native side leaves out a zero.
  const list = [pack("plain"), pack("forge", 1), pack("fabric", 2), pack("neoforge", 3), pack("future", 9)];
  const cases: [string, string[]][] = [
    ["en", ["Vanilla", "Forge", "Fabric", "NeoForge"]],
    ["ru", ["Ванилла", "Forge", "Fabric", "NeoForge"]],
    ["ua", ["Ванілла", "Forge", "Fabric", "NeoForge"]],
  ];

  it.each(cases)("is on every card of the selector in %s, and left out for a kind the page does not know", async (language, want) => {
    const t = await translator(language);
    const server: Server = { show_servers_selector: true, is_loading: false, list };
    render(
      <Services.Provider value={{ ...defaultServices, t }}>
        <ServerSelector server={server} />
      </Services.Provider>,
    );
    const labels = [...document.querySelectorAll(".serverListing")].map(
      (card) => card.querySelector(".serverListingLoader")?.textContent ?? null,
    );
    expect(labels).toEqual([...want, null]);
  });

  it("is beside the selected modpack's name in the launch panel, and absent with none selected", async () => {
    const t = await translator("en");
    const draw = (current: ServerInfo | null) =>
      render(
        <Services.Provider value={{ ...defaultServices, t }}>
          <LaunchPanel current={current} />
        </Services.Provider>,
      );
    const { rerender } = draw({ modpack: pack("NeoForge Nether", 3), state: "ready" });
    const button = () => document.getElementById("server_selection_button")!;
    expect(button().querySelector(".modpackLoader")?.textContent).toBe("NeoForge");
    expect(button().querySelector(".modpackLoader")?.getAttribute("title")).toBe("Loader");

    rerender(
      <Services.Provider value={{ ...defaultServices, t }}>
        <LaunchPanel current={null} />
      </Services.Provider>,
    );
    expect(button().textContent?.trim()).toBe("Select a modpack");
  });
});
