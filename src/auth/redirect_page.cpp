#include "auth/redirect_page.hpp"

#include <fmt/format.h>

#include <array>

namespace orvane::auth {

namespace {

struct Texts {
  const char* heading;
  const char* text;
};

struct Language {
  std::string_view code;
  // In the order of RedirectPage.
  std::array<Texts, 4> pages;
};

constexpr std::array kLanguages = {
    Language{
        "en",
        {{{"This sign-in link is no longer valid", "Go back to the launcher and sign in again."},
          {"Sign-in cancelled", "You can close this tab and go back to the launcher."},
          {"Sign-in did not complete", "Go back to the launcher to try again."},
          {"Sign-in received", "You can close this tab and go back to the launcher."}}}},
    Language{"ru",
             {{{"Эта ссылка для входа больше не действует", "Вернитесь в лаунчер и войдите снова."},
               {"Вход отменён", "Можно закрыть эту вкладку и вернуться в лаунчер."},
               {"Вход не завершён", "Вернитесь в лаунчер, чтобы попробовать снова."},
               {"Вход получен", "Можно закрыть эту вкладку и вернуться в лаунчер."}}}},
    Language{
        "ua",
        {{{"Це посилання для входу більше не дійсне", "Поверніться до лаунчера й увійдіть знову."},
          {"Вхід скасовано", "Можна закрити цю вкладку й повернутися до лаунчера."},
          {"Вхід не завершено", "Поверніться до лаунчера, щоб спробувати ще раз."},
          {"Вхід отримано", "Можна закрити цю вкладку й повернутися до лаунчера."}}}},
};

const Language& languageOf(std::string_view code) {
  for (const auto& language : kLanguages) {
    if (language.code == code) return language;
  }
  return kLanguages.front();
}

}  // namespace

void SetRedirectPage(httplib::Response& response, RedirectPage page, std::string_view language) {
  const Language& chosen = languageOf(language);
  const Texts& texts = chosen.pages[static_cast<std::size_t>(page)];
  response.set_header("Content-Security-Policy", "default-src 'none'; style-src 'unsafe-inline'");
  response.set_header("Cache-Control", "no-store");
  response.set_header("Referrer-Policy", "no-referrer");
  // The page's own lang is "ua"; a browser knows Ukrainian as "uk".
  const std::string_view lang = chosen.code == "ua" ? "uk" : chosen.code;
  response.set_content(
      fmt::format(
          "<!doctype html><html lang=\"{2}\"><meta charset=\"utf-8\"><title>{0}</title>"
          "<body style=\"font-family:sans-serif;background:#171614;color:#eee;text-align:center;"
          "padding-top:20vh\"><h1>{0}</h1><p>{1}</p></body></html>",
          texts.heading, texts.text, lang),
      "text/html; charset=utf-8");
}

}  // namespace orvane::auth
