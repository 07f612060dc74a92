#include "shell/gtk/main_thread.hpp"

#include <glib.h>

namespace orvane::shell::gtk {

void PostToMainThread(std::function<void()> work) {
  auto* boxed = new std::function<void()>(std::move(work));
  // Default priority: replies to the page must not wait behind idle redraw work.
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      boxed, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

bool OnMainThread() {
  return g_main_context_is_owner(g_main_context_default()) != FALSE;
}

}  // namespace orvane::shell::gtk
