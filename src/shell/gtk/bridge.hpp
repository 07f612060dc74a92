// The page's calls. The message handler lives in a script world of its own,
// which page scripts cannot enter; a user script in that world, injected into
// the top frame of the launcher's own page only, carries the calls: the page
// posts {orvaneCall: id, method, params} to its own window and receives
// {orvaneReply: id, reply} (the JSON text of the result) or {orvaneReply: id,
// error} (the error's text). Messages from any other window (a frame) are
// ignored, and frames never see the handler. Each accepted call runs on a
// thread of its own; its reply is sent from the GTK main thread. Calls are
// also refused unless the web view shows the launcher's own page.
//
// Window dragging rides on the same channel: the same user script posts
// "runtime.WindowStartDrag" when the primary button goes down on an element
// whose nearest marked ancestor (itself included) has class app-drag rather
// than app-no-drag. The native side then starts a window move with the press
// it saw on the web view.
#pragma once

#include <webkit2/webkit2.h>

namespace orvane::shell::gtk::detail {

class ShellCore;

inline constexpr const char* kMessageHandler = "orvane";
inline constexpr const char* kBridgeWorld = "orvane-bridge";
inline constexpr const char* kStartDragCall = "runtime.WindowStartDrag";

// `core` must outlive `manager`'s signal connections.
void InstallBridge(WebKitUserContentManager* manager, ShellCore* core);

}  // namespace orvane::shell::gtk::detail
