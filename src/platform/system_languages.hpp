// The languages the user's locale settings ask for, most wanted first, as
// language tags ("ru_RU.UTF-8" becomes "ru-RU"), for the web view to prefer.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace orvane::platform {

// Reads an environment variable; null when it is not set.
using EnvironmentLookup = std::function<const char*(const char* name)>;

// As gettext reads them: the locale is the first set of LC_ALL, LC_MESSAGES and
// LANG; under the "C" or "POSIX" locale nothing is asked for, otherwise
// LANGUAGE's colon-separated list wins over the locale. Entries that are not
// plain language names are left out.
std::vector<std::string> SystemLanguages(const EnvironmentLookup& lookup);
// The environment's on POSIX systems; on Windows the user's preferred
// interface languages, which are tags already ("uk-UA").
std::vector<std::string> SystemLanguages();

}  // namespace orvane::platform
