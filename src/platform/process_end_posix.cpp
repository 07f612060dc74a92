/*
 * Ends the process through _exit, which leaves buffered stdio output unwritten.
 */
#include <unistd.h>

#include "platform/process_end.hpp"

namespace orvane::platform {

void EndProcessNow(int status) {
  ::_exit(status);
}

}  // namespace orvane::platform
