/*
 * Converts expiry instants to and from RFC 3339 text, decides whether a token can still be used
 * and maps token records to and from JSON. A missing expiry is written as the zero instant and
 * read back as missing, so it survives a round trip. ReadJSON reaches ParseRFC3339 through
 * AssignRFC3339, so a malformed time fails the reading of the whole record.
 */
#include "auth/oauth_token.hpp"

#include <date/date.h>

#include <charconv>
#include <sstream>

#include "util/json_read.hpp"

namespace orvane::auth {

using namespace std::chrono;

std::string FormatRFC3339(const std::optional<Instant>& instant) {
  if (!instant) return "0001-01-01T00:00:00Z";
  // Rounding down instead of towards zero keeps the remainder between 0 and 999999999 even before
  // 1970, as the nine-digit form below needs.
  const auto seconds = floor<std::chrono::seconds>(*instant);
  std::string text = date::format("%FT%T", seconds);
  if (auto fraction = (*instant - seconds).count(); fraction != 0) {
    std::string digits = fmt::format("{:09d}", fraction);
    // Trailing zeros go, leading ones stay: 5 ms is "005000000" and ends as ".005". The fraction
    // is not zero here, so a digit to stop at is always found.
    digits.erase(digits.find_last_not_of('0') + 1);
    text += "." + digits;
  }
  return text + "Z";
}

namespace {

// "YYYY-MM-DDTHH:MM:SS" with an optional fraction of at least one digit.
bool wellFormed(std::string_view local) {
  // A "0" in the shape stands for any digit; every other character must match exactly.
  static constexpr std::string_view kShape = "0000-00-00T00:00:00";
  if (local.size() < kShape.size()) return false;
  for (std::size_t i = 0; i < kShape.size(); ++i) {
    const bool digit = local[i] >= '0' && local[i] <= '9';
    if (kShape[i] == '0' ? !digit : local[i] != kShape[i]) return false;
  }
  const auto fraction = local.substr(kShape.size());
  if (fraction.empty()) return true;
  if (fraction.size() < 2 || fraction[0] != '.') return false;
  return fraction.substr(1).find_first_not_of("0123456789") == std::string_view::npos;
}

}  // namespace

Result<std::optional<Instant>> ParseRFC3339(std::string_view text) {
  auto bad = [&] { return Fail("invalid RFC 3339 time: \"{}\"", text); };
  // The shortest accepted form, "YYYY-MM-DDTHH:MM:SSZ", has 20 characters. The check also keeps
  // text.back() from being called on an empty view.
  if (text.size() < 20) return bad();
  // The zone designator: "Z" or an offset of the form +hh:mm.
  minutes offset{0};
  std::string_view local = text;
  if (text.back() == 'Z' || text.back() == 'z') {
    local.remove_suffix(1);
  } else if (text.size() >= 26 && (text[text.size() - 6] == '+' || text[text.size() - 6] == '-') &&
             text[text.size() - 3] == ':') {
    const auto zone = text.substr(text.size() - 6);
    int hh = 0, mm = 0;
    if (std::sscanf(std::string(zone.substr(1)).c_str(), "%2d:%2d", &hh, &mm) != 2) return bad();
    offset = hours(hh) + minutes(mm);
    if (zone[0] == '-') offset = -offset;
    local.remove_suffix(6);
  } else {
    return bad();
  }
  // This must come before the year check, which would refuse year 1.
  if (local == "0001-01-01T00:00:00" && offset == minutes(0)) return std::optional<Instant>{};
  // The date parser reads malformed numbers into undefined values, so the
  // shape is checked first. Instants are kept in nanoseconds, which cover the
  // years 1678 to 2261; parsing a later year into nanoseconds would overflow.
  if (!wellFormed(local)) return bad();
  int year = 0;
  std::from_chars(local.data(), local.data() + 4, year);
  if (year < 1678 || year > 2261) return bad();
  std::istringstream in{std::string(local)};
  date::local_time<nanoseconds> parsed;
  in >> date::parse("%FT%T", parsed);
  // The shape check lets a month of 13 through; the parser is what fails on it. Characters left
  // over after the parse refuse the text too.
  if (in.fail() || in.peek() != std::char_traits<char>::eof()) return bad();
  // Local time is ahead of UTC by the offset, so it is subtracted: 12:00:00.5+02:00 becomes
  // 10:00:00.5 UTC.
  return std::optional<Instant>(Instant{parsed.time_since_epoch()} - offset);
}

// On failure the instant keeps its old value. The zero instant's text clears it, unlike an empty
// text.
Result<> AssignRFC3339(std::string_view text, std::optional<Instant>& instant) {
  if (text.empty()) return {};
  auto parsed = ParseRFC3339(text);
  if (!parsed) return Fail(parsed.error());
  instant = *parsed;
  return {};
}

bool TokenUsable(const std::optional<OAuthToken>& token, Instant now) {
  if (!token || token->AccessToken.empty()) return false;
  if (!token->Expiry) return true;
  // With an expiry of 12:00:10 the token is usable up to and including 12:00:00.
  return *token->Expiry - seconds(10) >= now;
}

bool TokenUsable(const std::optional<OAuthToken>& token) {
  return TokenUsable(token, time_point_cast<nanoseconds>(system_clock::now()));
}

nlohmann::ordered_json ToJSON(const OAuthToken& token) {
  nlohmann::ordered_json j;
  j["access_token"] = token.AccessToken;
  if (!token.TokenType.empty()) j["token_type"] = token.TokenType;
  if (!token.RefreshToken.empty()) j["refresh_token"] = token.RefreshToken;
  // Written even when there is no expiry, while the empty texts above are left out.
  j["expiry"] = FormatRFC3339(token.Expiry);
  return j;
}

Result<> ReadJSON(const nlohmann::json& j, OAuthToken& token) {
  std::string expiry;
  auto read = json::Fields(j, "token")
                  .Optional("access_token", token.AccessToken)
                  .Optional("token_type", token.TokenType)
                  .Optional("refresh_token", token.RefreshToken)
                  .Optional("expiry", expiry)
                  .Done();
  if (!read) return read;
  return AssignRFC3339(expiry, token.Expiry);
}

}  // namespace orvane::auth
