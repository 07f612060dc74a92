// Text placed into HTML markup.
#pragma once

#include <string>
#include <string_view>

namespace orvane {

// Escapes the five characters that markup gives meaning to.
std::string EscapeHtml(std::string_view text);

}  // namespace orvane
