// The community's news for the landing screen: the body of the website's news
// page with its image addresses made absolute. Never fails: problems come back
// as a small HTML error fragment shown in the same place.
#pragma once

#include <string>

#include "util/context.hpp"

namespace orvane::app {

// `site` is the website's base address, e.g. "https://orvane.example".
std::string GetNews(const Context& ctx, const std::string& site);

// The part of a fetched page that the landing screen shows.
std::string ExtractNews(std::string page, const std::string& site);

}  // namespace orvane::app
