#include "flow/popup.hpp"

namespace orvane::flow {

const char* PopupName(Popup popup) {
  switch (popup) {
    case Popup::Updated:
      return "updated";
    case Popup::SignInExpired:
      return "signin_expired";
    case Popup::SignInUnreachable:
      return "signin_unreachable";
    case Popup::SignInTimedOut:
      return "signin_timeout";
    case Popup::SignInCancelled:
      return "signin_cancelled";
    case Popup::SignInFailed:
      return "signin_failed";
  }
  return "";
}

}  // namespace orvane::flow
