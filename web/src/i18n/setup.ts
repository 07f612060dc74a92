// Translation set-up: the language is chosen once per page load from the
// detector's candidates; only an exact "en", "ru" or "ua" wins, and the
// document's own lang ("en") is always the last candidate.
import i18next, { type i18n } from "i18next";
import LanguageDetector from "i18next-browser-languagedetector";
import { en, ru, ua } from "./texts";

export const supportedLanguages = ["en", "ru", "ua"] as const;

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
    },
  });
  return instance;
}
