import i18next from "i18next";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { matchLanguage, setupTranslation, supportedLanguages } from "../src/i18n/setup";
import { errorCodes } from "../src/lib/codes";
import { errorMessageKey } from "../src/lib/errors";
import { en, ru, ua } from "../src/i18n/texts";

function preferLanguages(languages: string[]) {
  Object.defineProperty(window.navigator, "languages", { value: languages, configurable: true });
  Object.defineProperty(window.navigator, "language", { value: languages[0], configurable: true });
}

function setQuery(query: string) {
  window.history.replaceState(null, "", `/${query}`);
}

async function chosenLanguage(chosen = "") {
  const instance = await setupTranslation(i18next.createInstance(), chosen);
  return instance.language;
}

beforeEach(() => {
  localStorage.clear();
  sessionStorage.clear();
  document.cookie = "i18next=; expires=Thu, 01 Jan 1970 00:00:00 GMT; path=/";
  document.documentElement.lang = "en";
  setQuery("");
});

afterEach(() => {
  preferLanguages(["en-US", "en"]);
});

describe("matching a language code to the page's", () => {
  const cases: [string, string][] = [
    ["ru-RU", "ru"],
    ["ru", "ru"],
    ["uk", "ua"],
    ["uk-UA", "ua"],
    ["uk_UA", "ua"],
    ["UA", "ua"],
    ["en-GB", "en"],
    ["de-DE", "de-DE"],
    ["constructor", "constructor"],
  ];
  it.each(cases)("%s -> %s", (code, want) => {
    expect(matchLanguage(code)).toBe(want);
  });
});

describe("language choice", () => {
  const cases: { name: string; preferred: string[]; chosen?: string; query?: string; want: string }[] = [
    { name: "uk-UA is ua", preferred: ["uk-UA", "uk"], want: "ua" },
    { name: "ru-RU then ru", preferred: ["ru-RU", "ru"], want: "ru" },
    { name: "a sole ru-RU", preferred: ["ru-RU"], want: "ru" },
    { name: "the first matching preference wins", preferred: ["de-DE", "uk", "ru"], want: "ua" },
    { name: "exactly ua", preferred: ["ua"], want: "ua" },
    { name: "the player's ru wins over preferences", preferred: ["ua", "en"], chosen: "ru", want: "ru" },
    { name: "the player's ru wins over the query", preferred: ["en"], chosen: "ru", query: "?lng=ua", want: "ru" },
    { name: "an unknown choice follows the system", preferred: ["uk"], chosen: "de", want: "ua" },
    { name: "lng query parameter first", preferred: ["ru"], query: "?token=x&lng=ua", want: "ua" },
    { name: "unsupported lng=de", preferred: ["de-DE", "de"], query: "?lng=de", want: "en" },
  ];
  for (const c of cases) {
    it(c.name, async () => {
      preferLanguages(c.preferred);
      setQuery(c.query ?? "");
      expect(await chosenLanguage(c.chosen)).toBe(c.want);
    });
  }

  it("stores nothing detected, so a later system language takes effect", async () => {
    preferLanguages(["ru-RU", "ru"]);
    expect(await chosenLanguage()).toBe("ru");
    expect(localStorage.length).toBe(0);
    expect(document.cookie).not.toContain("i18next=");
    preferLanguages(["en-US", "en"]);
    expect(await chosenLanguage()).toBe("en");
  });
});

describe("texts", () => {
  it("has the same keys in every language", () => {
    expect(Object.keys(ru).sort()).toEqual(Object.keys(en).sort());
    expect(Object.keys(ua).sort()).toEqual(Object.keys(en).sort());
  });

  it("translates Play, leaves untabled keys as written and falls back to English", async () => {
    const t = async (lng: string) => {
      localStorage.clear();
      setQuery(`?lng=${lng}`);
      return setupTranslation(i18next.createInstance());
    };
    const english = await t("en");
    const russian = await t("ru");
    const ukrainian = await t("ua");
    const other = await t("de");
    expect([english.t("Play"), russian.t("Play"), ukrainian.t("Play"), other.t("Play")]).toEqual([
      "Play",
      "Играть",
      "Грати",
      "Play",
    ]);
    expect(russian.t("Online")).toBe("Online");
    expect([russian.t("Available Servers"), ukrainian.t("Available Servers")]).toEqual([
      "Доступные серверы",
      "Доступні сервери",
    ]);
    expect(
      english.t("The launcher was successfully updated to new version. To apply new changes it should be restarted"),
    ).toBe("Launcher was successfully updated to new version. To apply changes it should be restarted");
    expect(english.t("No Modpack Selected")).toBe("Select a modpack");
    expect(russian.t("Validating")).toBe("Проверка...");
  });
});

// The list the native side's tests check their codes against: each code reads
// as its own message in every language, and no message is left without a code.
describe("error codes", () => {
  const tables = { en, ru, ua };
  it.each(errorCodes)("%s has its own message in en, ru and ua", async (code) => {
    const key = errorMessageKey({ code });
    expect(key).toBe(`error.${code}`);
    for (const lng of supportedLanguages) {
      setQuery(`?lng=${lng}`);
      const shown = (await setupTranslation(i18next.createInstance())).t(key);
      expect(shown, lng).toBe(tables[lng][key]);
      expect(shown.trim(), lng).not.toBe("");
      if (lng !== "en") expect(shown, lng).not.toBe(en[key]);
    }
  });

  it("has no message without a code, and an unknown code reads as unknown", () => {
    const worded = Object.keys(en).filter((key) => key.startsWith("error."));
    expect(worded.sort()).toEqual(errorCodes.map((code) => `error.${code}`).sort());
    expect(errorMessageKey({ code: "no_such_code" })).toBe("error.unknown");
    expect(errorMessageKey(null)).toBe("error.unknown");
  });
});
