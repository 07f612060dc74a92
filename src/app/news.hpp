// The community's news for the landing screen: the body of the website's news
// page with its image addresses made absolute, or why there is none.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "util/context.hpp"
#include "util/error.hpp"

namespace orvane::app {

// `site` is the website's base address, e.g. "https://orvane.example". The
// body of the page even when it came with an error status.
Result<std::string> FetchNews(const Context& ctx, const std::string& site);

// The part of a fetched page that the landing screen shows.
Result<std::string> ExtractNews(std::string page, const std::string& site);

// What the page gets: {"news": fragment}, or {"problem": ...} with the code
// "news_unavailable" and the chain for Details.
nlohmann::json GetNews(const Context& ctx, const std::string& site);

}  // namespace orvane::app
