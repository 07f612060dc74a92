// Translation set-up: the language is chosen once per page load from the
// detector's candidates, each matched to one of the page's codes first; the
// document's own lang ("en") is always the last candidate.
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

export async function setupTranslation(instance: i18n = i18next.createInstance()): Promise<i18n> {
  await instance.use(LanguageDetector).init({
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
      order: ["querystring", "cookie", "localStorage", "sessionStorage", "navigator", "htmlTag"],
      lookupQuerystring: "lng",
      caches: ["localStorage"],
      convertDetectedLanguage: matchLanguage,
    },
  });
  return instance;
}
