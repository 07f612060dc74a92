// The page's calls: window.webkit.messageHandlers.orvane.postMessage({method,
// params}) resolves with the JSON text of the result or rejects with the
// error's text. Each accepted call runs on a thread of its own; its reply is
// sent from the GTK main thread. Calls are accepted only while the web view
// shows the launcher's own page, because WebKit exposes the handler to every
// page it loads, the outside sign-in page included.
//
// Window dragging rides on the same channel: a user script, injected into the
// launcher's page only, posts "runtime.WindowStartDrag" when the primary
// button goes down on an element whose nearest marked ancestor (itself
// included) has class app-drag rather than app-no-drag. The native side then
// starts a window move with the press it saw on the web view.
#pragma once

#include <webkit2/webkit2.h>

namespace orvane::shell::gtk::detail {

class ShellCore;

inline constexpr const char* kMessageHandler = "orvane";
inline constexpr const char* kStartDragCall = "runtime.WindowStartDrag";

// `core` must outlive `manager`'s signal connections.
void InstallBridge(WebKitUserContentManager* manager, ShellCore* core);

}  // namespace orvane::shell::gtk::detail
