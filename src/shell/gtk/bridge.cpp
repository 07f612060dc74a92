#include "shell/gtk/bridge.hpp"

#include <memory>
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

// Runs in the bridge's own world, in the launcher page's top frame only.
constexpr const char* kBridgeScript = R"js(
(() => {
  const handler = window.webkit.messageHandlers.orvane;
  const text = (error) => (error instanceof Error ? error.message : String(error));
  window.addEventListener("message", (event) => {
    const call = event.data;
    if (event.source !== window || call === null || typeof call !== "object") return;
    if (typeof call.orvaneCall !== "number") return;
    const answer = (settled) => window.postMessage({ orvaneReply: call.orvaneCall, ...settled }, "*");
    handler.postMessage({ method: call.method, params: call.params }).then(
      (reply) => answer({ reply }),
      (error) => answer({ error: text(error) }));
  });
  document.addEventListener("mousedown", (event) => {
    if (event.button !== 0 || !(event.target instanceof Element)) return;
    const marked = event.target.closest(".app-drag, .app-no-drag");
    if (!marked || marked.classList.contains("app-no-drag")) return;
    handler.postMessage({ method: "runtime.WindowStartDrag", params: [] }).catch(() => {});
  }, true);
})();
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

// WebKit serializes a reply value as if it belonged to its shared script
// context, and it replaces that context after some seconds without page
// calls. A value made in the context of the call's own message is then from a
// released context of another virtual machine, and serializing it touches a
// foreign heap (the likely cause of crashes in libjavascriptcoregtk, hashing a
// string, once a long-waiting State call was answered). So a value is made
// only once WebKit has handed over a value of its current context: the result
// of a trivial script, whose completion runs in the same main-loop dispatch
// that converted it.
void returnValue(WebKitWebView* view, WebKitScriptMessageReply* reply, std::string text) {
  struct Pending {
    WebKitScriptMessageReply* reply;
    std::string text;
  };
  webkit_web_view_call_async_javascript_function(
      view, "return null;", -1, nullptr, nullptr, nullptr, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
        GError* error = nullptr;
        JSCValue* current = webkit_web_view_call_async_javascript_function_finish(
            WEBKIT_WEB_VIEW(source), result, &error);
        if (current) {
          JSCValue* value =
              jsc_value_new_string(jsc_value_get_context(current), pending->text.c_str());
          webkit_script_message_reply_return_value(pending->reply, value);
          g_object_unref(value);
          g_object_unref(current);
        } else {
          // The page went away or cannot run scripts; it cannot take the reply.
          log::Debug("page call reply dropped: {}", error ? error->message : "no result");
          if (error) g_error_free(error);
        }
        webkit_script_message_reply_unref(pending->reply);
      },
      new Pending{reply, std::move(text)});
}

// Settles the page's promise on the main thread, unless the window that
// received the call is gone.
void replyLater(std::shared_ptr<ShellCore> core, unsigned generation,
                WebKitScriptMessageReply* reply, Result<nlohmann::json> result) {
  PostToMainThread([core = std::move(core), generation, reply, result = std::move(result)] {
    if (!core->WindowOpen(generation)) {
      webkit_script_message_reply_unref(reply);
    } else if (!result) {
      webkit_script_message_reply_return_error_message(reply, result.error().Message().c_str());
      webkit_script_message_reply_unref(reply);
    } else {
      returnValue(core->View(), reply, result->dump());
    }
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
  try {
    std::thread([self, options, generation, reply, call = std::move(*call)]() mutable {
      auto result = DispatchCall(*self, options->bound, call.method, call.params);
      replyLater(std::move(self), generation, reply, std::move(result));
    }).detach();
  } catch (const std::system_error& e) {
    log::Error("unable to start a thread for page call {}: {}", call->method, e.what());
    webkit_script_message_reply_return_error_message(reply, "unable to start the call");
    webkit_script_message_reply_unref(reply);
  }
  return TRUE;
}

}  // namespace

void InstallBridge(WebKitUserContentManager* manager, ShellCore* core) {
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, kMessageHandler,
                                                                         kBridgeWorld);
  const std::string signal = std::string("script-message-with-reply-received::") + kMessageHandler;
  g_signal_connect(manager, signal.c_str(), G_CALLBACK(onMessage), core);

  const std::string launcherPages = std::string(kStartAddress) + "*";
  const gchar* allow[] = {launcherPages.c_str(), nullptr};
  WebKitUserScript* bridge = webkit_user_script_new_for_world(
      kBridgeScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kBridgeWorld, allow, nullptr);
  webkit_user_content_manager_add_script(manager, bridge);
  webkit_user_script_unref(bridge);
}

}  // namespace orvane::shell::gtk::detail
