// Translation set-up: the player's own choice from the settings panel wins;
// otherwise the language is chosen at each page load from the detector's
// candidates, each matched to one of the page's codes first, with the
// document's own lang ("en") always the last candidate. Nothing detected is
// stored, so a later change of the system's language takes effect.
import i18next, { type i18n } from "i18next";
import LanguageDetector from "i18next-browser-languagedetector";
import { en, ru, ua } from "./texts";

export const supportedLanguages = ["en", "ru", "ua"] as const;

// Ukrainian is "uk" in region codes but "ua" in the page's own tables.
const pageCodeFor = new Map([
  ["en", "en"],
  ["ru", "ru"],
  ["uk", "ua"],
  ["ua", "ua"],
]);

// Matches a language code ("ru-RU", "uk_UA", "UK") to one of the page's codes;
// any other code is returned as written and so never wins.
export function matchLanguage(code: string): string {
  const primary = code.split(/[-_]/)[0].toLowerCase();
  return pageCodeFor.get(primary) ?? code;
}

export function isPageLanguage(code: string): boolean {
  return (supportedLanguages as readonly string[]).includes(code);
}

export async function setupTranslation(instance: i18n = i18next.createInstance(), chosen = ""): Promise<i18n> {
  await instance.use(LanguageDetector).init({
    lng: isPageLanguage(chosen) ? chosen : undefined,
    supportedLngs: [...supportedLanguages],
    fallbackLng: "en",
    ns: ["translation"],
    defaultNS: "translation",
    keySeparator: false,
    nsSeparator: false,
    interpolation: { escapeValue: false },
    resources: {
      en: { translation: en },
      ru: { translation: ru },
      ua: { translation: ua },
    },
    detection: {
      order: ["querystring", "navigator", "htmlTag"],
      lookupQuerystring: "lng",
      caches: [],
      convertDetectedLanguage: matchLanguage,
    },
  });
  return instance;
}
