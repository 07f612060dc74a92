// The launcher's compiled-in settings: where the outside services are.
#pragma once

#include <string>

#include "auth/settings.hpp"

namespace orvane::app {

struct Settings {
  std::string syncTarget;  // host:port of the sync service
  std::string newsSite;    // base address of the community website
  auth::Settings auth;     // Microsoft sign-in and the Xbox / game-services chain

  // The values the build was configured with (the real services by default).
  static Settings Production();
  // The local demo world on 127.0.0.1.
  static Settings Demo();
};

}  // namespace orvane::app
