// Hands work to the GTK main thread, the only thread that may touch widgets.
#pragma once

#include <functional>

namespace orvane::shell::gtk {

// Queues `work` on the default main context; it runs on the next iteration of
// the GTK main loop, never inside the caller.
void PostToMainThread(std::function<void()> work);

// True on the thread that runs the GTK main loop (or owns its context).
bool OnMainThread();

}  // namespace orvane::shell::gtk
