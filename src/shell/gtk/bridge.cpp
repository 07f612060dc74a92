#include "shell/gtk/bridge.hpp"

#include <nlohmann/json.hpp>
#include <string>
#include <system_error>
#include <thread>

#include "shell/gtk/gtk_shell.hpp"
#include "shell/gtk/main_thread.hpp"
#include "shell/gtk/page_policy.hpp"
#include "shell/gtk/shell_core.hpp"
#include "util/log.hpp"

namespace orvane::shell::gtk::detail {

namespace {

constexpr const char* kDragScript = R"js(
document.addEventListener("mousedown", (event) => {
  if (event.button !== 0 || !(event.target instanceof Element)) return;
  const marked = event.target.closest(".app-drag, .app-no-drag");
  if (!marked || marked.classList.contains("app-no-drag")) return;
  window.webkit.messageHandlers.orvane
    .postMessage({ method: "runtime.WindowStartDrag", params: [] })
    .catch(() => {});
}, true);
)js";

struct Call {
  std::string method;
  nlohmann::json params;
};

Result<Call> parseCall(JSCValue* value) {
  char* text = jsc_value_to_json(value, 0);
  auto message = nlohmann::json::parse(text ? text : "", nullptr, false);
  g_free(text);
  if (!message.is_object()) return Fail("page call is not an object");
  auto method = message.find("method");
  if (method == message.end() || !method->is_string() ||
      method->get_ref<const std::string&>().empty()) {
    return Fail("page call names no method");
  }
  Call call{method->get<std::string>(), nlohmann::json::array()};
  if (auto params = message.find("params"); params != message.end() && params->is_array()) {
    call.params = std::move(*params);
  }
  return call;
}

// Settles the page's promise on the main thread, unless the window that
// received the call is gone.
void replyLater(std::shared_ptr<ShellCore> core, unsigned generation,
                WebKitScriptMessageReply* reply, JSCContext* js, Result<nlohmann::json> result) {
  PostToMainThread([core = std::move(core), generation, reply, js, result = std::move(result)] {
    if (core->WindowOpen(generation)) {
      if (result) {
        const std::string text = result->dump();
        JSCValue* value = jsc_value_new_string(js, text.c_str());
        webkit_script_message_reply_return_value(reply, value);
        g_object_unref(value);
      } else {
        webkit_script_message_reply_return_error_message(reply, result.error().Message().c_str());
      }
    }
    webkit_script_message_reply_unref(reply);
    g_object_unref(js);
  });
}

gboolean onMessage(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                   gpointer data) {
  auto& core = *static_cast<ShellCore*>(data);
  auto call = parseCall(value);
  if (!core.LauncherPageShown()) {
    log::Warning("refused page call {:?} from {}: only the launcher's page may call",
                 call ? call->method : "(unreadable)", OriginOf(core.ShownAddress()));
    webkit_script_message_reply_return_error_message(reply, "call refused");
    return TRUE;
  }
  if (!call) {
    webkit_script_message_reply_return_error_message(reply, call.error().Message().c_str());
    return TRUE;
  }
  if (call->method == kStartDragCall) {
    core.StartWindowDrag();
    JSCValue* none = jsc_value_new_null(jsc_value_get_context(value));
    webkit_script_message_reply_return_value(reply, none);
    g_object_unref(none);
    return TRUE;
  }

  auto self = core.shared_from_this();
  auto options = core.RunOptions();
  const unsigned generation = core.Generation();
  webkit_script_message_reply_ref(reply);
  auto* js = JSC_CONTEXT(g_object_ref(jsc_value_get_context(value)));
  try {
    std::thread([self, options, generation, reply, js, call = std::move(*call)]() mutable {
      auto result = DispatchCall(*self, options->bound, call.method, call.params);
      replyLater(std::move(self), generation, reply, js, std::move(result));
    }).detach();
  } catch (const std::system_error& e) {
    log::Error("unable to start a thread for page call {}: {}", call->method, e.what());
    webkit_script_message_reply_return_error_message(reply, "unable to start the call");
    webkit_script_message_reply_unref(reply);
    g_object_unref(js);
  }
  return TRUE;
}

}  // namespace

void InstallBridge(WebKitUserContentManager* manager, ShellCore* core) {
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, kMessageHandler,
                                                                         nullptr);
  const std::string signal = std::string("script-message-with-reply-received::") + kMessageHandler;
  g_signal_connect(manager, signal.c_str(), G_CALLBACK(onMessage), core);

  // Injected into the launcher's page only; other pages have no drag regions.
  const std::string launcherPages = std::string(kStartAddress) + "*";
  const gchar* allow[] = {launcherPages.c_str(), nullptr};
  WebKitUserScript* drag =
      webkit_user_script_new(kDragScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
  webkit_user_content_manager_add_script(manager, drag);
  webkit_user_script_unref(drag);
}

}  // namespace orvane::shell::gtk::detail
