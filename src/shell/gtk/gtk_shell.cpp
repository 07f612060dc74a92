/*
 * Runs the launcher's window on GTK and WebKit. GtkShell forwards its calls to a shared ShellCore,
 * which holds the window, the web view and the page's state. Open builds the window and starts
 * loading the page, then Loop runs the GTK main loop until the window's destruction ends it.
 * Window commands and script evaluation are posted to the main thread, where the signal handlers
 * also run, and those tasks hold the core alive. The last committed address decides whether the
 * launcher's page counts as shown.
 */
#include "shell/gtk/gtk_shell.hpp"

#include <fmt/format.h>
#include <gio/gio.h>

#include <filesystem>
#include <future>
#include <string>
#include <vector>

#include "platform/system_languages.hpp"
#include "platform/traits.hpp"
#include "shell/gtk/app_scheme.hpp"
#include "shell/gtk/bridge.hpp"
#include "shell/gtk/main_thread.hpp"
#include "shell/gtk/page_policy.hpp"
#include "shell/gtk/shell_core.hpp"
#include "util/log.hpp"

namespace orvane::shell::gtk {

namespace detail {

namespace {

std::string userFolder(const char* base, std::string_view name) {
  return (std::filesystem::path(base) / name).string();
}

// The web view's storage (the page's chosen language among it) lives beside,
// not inside, the application folders that start-up creates and checks.
WebKitWebContext* newWebContext(const std::string& storageName) {
  const std::string data = userFolder(g_get_user_data_dir(), storageName + "/webview");
  const std::string cache = userFolder(g_get_user_cache_dir(), storageName + "-webview");
  WebKitWebsiteDataManager* manager = webkit_website_data_manager_new(
      "base-data-directory", data.c_str(), "base-cache-directory", cache.c_str(), nullptr);
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(manager);
  // The context holds its own reference to the manager, so this one can go.
  g_object_unref(manager);
  // The page picks its language from these unless the player chose one there.
  const std::vector<std::string> languages = platform::SystemLanguages();
  if (!languages.empty()) {
    // The list only borrows the strings' characters, so `languages` must stay unchanged until the
    // call below. The trailing null pointer marks the end of the array for GLib-style callers.
    std::vector<const char*> list;
    for (const auto& language : languages) list.push_back(language.c_str());
    list.push_back(nullptr);
    webkit_web_context_set_preferred_languages(context, list.data());
  }
  return context;
}

void setBackground(GtkWidget* window, Colour colour) {
  // A see-through window needs a visual with an alpha channel, chosen before the window is
  // realized; createWindow calls this before Open shows the window. If the screen offers none, the
  // default visual stays.
  if (colour.a < 255) {
    if (GdkVisual* visual = gdk_screen_get_rgba_visual(gtk_widget_get_screen(window))) {
      gtk_widget_set_visual(window, visual);
    }
  }
  // CSS takes alpha as a fraction, so 128 becomes 0.5020. Doubled braces are how fmt writes single
  // ones.
  const std::string css = fmt::format("window {{ background-color: rgba({}, {}, {}, {:.4f}); }}",
                                      colour.r, colour.g, colour.b, colour.a / 255.0);
  GtkCssProvider* provider = gtk_css_provider_new();
  gtk_css_provider_load_from_data(provider, css.c_str(), -1, nullptr);
  gtk_style_context_add_provider(gtk_widget_get_style_context(window), GTK_STYLE_PROVIDER(provider),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_unref(provider);
}

}  // namespace

ShellCore::ShellCore(platform::EnvironmentInfo environment)
    : environment_(std::move(environment)) {}

platform::EnvironmentInfo ShellCore::Environment() {
  return environment_;
}

void ShellCore::Quit() {
  PostToMainThread([self = shared_from_this()] {
    // The window may have gone before this task runs, hence the test here and in the commands
    // below. Destroying it leads to onDestroyed, which clears the pointers and ends the main loop,
    // so a second Quit finds nothing to do.
    if (self->window_) gtk_widget_destroy(self->window_);
  });
}

void ShellCore::WindowMinimise() {
  PostToMainThread([self = shared_from_this()] {
    if (self->window_) gtk_window_iconify(GTK_WINDOW(self->window_));
  });
}

void ShellCore::WindowPresent() {
  PostToMainThread([self = shared_from_this()] {
    if (self->window_) gtk_window_present(GTK_WINDOW(self->window_));
  });
}

void ShellCore::WindowToggleMaximise() {
  PostToMainThread([self = shared_from_this()] {
    if (!self->window_) return;
    auto* window = GTK_WINDOW(self->window_);
    if (gtk_window_is_maximized(window)) {
      gtk_window_unmaximize(window);
    } else {
      gtk_window_maximize(window);
    }
  });
}

void ShellCore::openInBrowser(const std::string& url) {
  // On the main thread so that the launch's completion is delivered there.
  PostToMainThread([url] {
    g_app_info_launch_default_for_uri_async(
        url.c_str(), nullptr, nullptr,
        [](GObject*, GAsyncResult* result, gpointer data) {
          // The launch finishes after the posted task has returned, so the address travels in a
          // heap string, freed here on success and on failure alike.
          std::unique_ptr<std::string> url(static_cast<std::string*>(data));
          GError* error = nullptr;
          if (!g_app_info_launch_default_for_uri_finish(result, &error)) {
            log::Error("unable to open {} in the browser: {}", LoggedAddress(*url), error->message);
            g_error_free(error);
          }
        },
        new std::string(url));
  });
}

bool ShellCore::LauncherPageShown() const {
  // Relies on the committed address because a navigation that has merely started has not replaced
  // the page yet.
  return view_ && IsLauncherAddress(committed_);
}

void ShellCore::RecordPress(const GdkEventButton& event) {
  // The second press of a double click also arrives as GDK_2BUTTON_PRESS, which this test leaves
  // out.
  if (event.type != GDK_BUTTON_PRESS || event.button != GDK_BUTTON_PRIMARY) return;
  // The event belongs to the signal being delivered, so a copy is kept for a drag request that
  // arrives later.
  press_.reset(gdk_event_copy(reinterpret_cast<const GdkEvent*>(&event)));
}

void ShellCore::StartWindowDrag() {
  // The page reports the press after the web view has seen it; if the button
  // is already up again there is nothing to drag.
  if (!window_ || !press_) return;
  // Taken out of the member first: one press can start only one drag, and whatever the release
  // handler does to press_ during the event sent below leaves this copy intact.
  Press press = std::move(press_);
  // The move grabs the pointer (the window manager's grab, or GDK's own when
  // there is no window manager), so the web view may never see this button go
  // up and would go on treating the pointer as held; it gets the release now.
  Press release(gdk_event_copy(press.get()));
  release->button.type = GDK_BUTTON_RELEASE;
  gtk_widget_event(GTK_WIDGET(view_), release.get());
  const auto& button = press->button;
  gtk_window_begin_move_drag(GTK_WINDOW(window_), static_cast<gint>(button.button),
                             static_cast<gint>(button.x_root), static_cast<gint>(button.y_root),
                             button.time);
}

void ShellCore::onLoadChanged(WebKitLoadEvent event) {
  if (event == WEBKIT_LOAD_COMMITTED) {
    const char* uri = webkit_web_view_get_uri(view_);
    // Committing is the moment the new document replaces the old one. WebKit may give no address,
    // which is stored as an empty string.
    committed_ = uri ? uri : "";
    return;
  }
  if (event != WEBKIT_LOAD_FINISHED || !IsLauncherAddress(committed_)) return;
  // Allows one more automatic reload, should the web process end after this point.
  loadedSinceCrash_ = true;
  if (options_->onDomReady) {
    // The thread keeps the shell's state alive while it runs.
    StartHookThread("page-loaded",
                    [self = shared_from_this(), options = options_] { options->onDomReady(); });
  }
}

// Returning true means the decision was settled here; false leaves it to WebKit's default
// handling.
bool ShellCore::onDecidePolicy(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
      type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    // Other decisions, such as those about a response, carry no navigation action, so the cast
    // below would not fit them.
    return false;
  }
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* to = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  const std::string target = to ? to : "";
  const auto verdict = DecideNavigation({
      .to = target,
      .linkClicked = webkit_navigation_action_get_navigation_type(action) ==
                     WEBKIT_NAVIGATION_TYPE_LINK_CLICKED,
      .newWindow = type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION,
  });
  switch (verdict) {
    case NavigationVerdict::Allow:
      return false;
    case NavigationVerdict::OpenInBrowser:
      // The launcher's window keeps its current page while the target is passed on to the browser.
      webkit_policy_decision_ignore(decision);
      BrowserOpenURL(target);
      return true;
    case NavigationVerdict::Refuse:
      log::Warning("refused to open {} in the launcher's window", OriginOf(target));
      webkit_policy_decision_ignore(decision);
      return true;
  }
  return false;
}

void ShellCore::onWebProcessTerminated(WebKitWebProcessTerminationReason reason) {
  log::Error("the web view's process ended (reason {})", static_cast<int>(reason));
  // With no committed address LauncherPageShown turns false, so the bridge refuses calls until the
  // launcher's page has committed again.
  committed_.clear();
  // Bring the page back, but do not spin if it dies again before loading.
  if (loadedSinceCrash_) {
    // Set again when the launcher's page finishes loading. A crash after a full load therefore
    // reloads the page, while a crash during that reload leaves it down.
    loadedSinceCrash_ = false;
    webkit_web_view_load_uri(view_, std::string(kStartAddress).c_str());
  }
}

void ShellCore::createWindow(const Options& options) {
  context_ = newWebContext(options.storageName);
  // The scheme and the bridge are both in place before Open loads the start address; that first
  // load needs the scheme's handler, and the bridge script is injected as the document starts.
  RegisterAppScheme(context_, options.assets, PagePolicy(options.imageSources));

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  InstallBridge(content, this);
  view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_,
                                       "user-content-manager", content, nullptr));
  g_object_unref(content);

  WebKitSettings* settings = webkit_web_view_get_settings(view_);
  // Any build type other than "production" gets the developer tools and console output.
  const bool dev = environment_.buildType != "production";
  webkit_settings_set_enable_developer_extras(settings, dev);
  webkit_settings_set_enable_write_console_messages_to_stdout(settings, dev);
  // Where the page paints nothing, the window's own background colour shows through.
  const GdkRGBA transparent{0, 0, 0, 0};
  webkit_web_view_set_background_color(view_, &transparent);

  // The unary plus turns each lambda into a plain function pointer, which G_CALLBACK can cast. The
  // handlers receive a raw pointer to this core, so it must outlive the view and the window.
  g_signal_connect(view_, "load-changed",
                   G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer self) {
                     static_cast<ShellCore*>(self)->onLoadChanged(event);
                   }),
                   this);
  g_signal_connect(view_, "decide-policy",
                   G_CALLBACK(+[](WebKitWebView*, WebKitPolicyDecision* decision,
                                  WebKitPolicyDecisionType type, gpointer self) -> gboolean {
                     return static_cast<ShellCore*>(self)->onDecidePolicy(decision, type);
                   }),
                   this);
  g_signal_connect(
      view_, "web-process-terminated",
      G_CALLBACK(+[](WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer self) {
        static_cast<ShellCore*>(self)->onWebProcessTerminated(reason);
      }),
      this);
  // Connected handlers run before the web view's own, so the press is on record before a page
  // script can ask for a drag. Returning FALSE lets the event continue to the view.
  g_signal_connect(view_, "button-press-event",
                   G_CALLBACK(+[](GtkWidget*, GdkEventButton* event, gpointer self) -> gboolean {
                     static_cast<ShellCore*>(self)->RecordPress(*event);
                     return FALSE;
                   }),
                   this);
  g_signal_connect(view_, "button-release-event",
                   G_CALLBACK(+[](GtkWidget*, GdkEventButton*, gpointer self) -> gboolean {
                     static_cast<ShellCore*>(self)->RecordRelease();
                     return FALSE;
                   }),
                   this);

  window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  auto* window = GTK_WINDOW(window_);
  const Window& look = options.window;
  gtk_window_set_title(window, look.title.c_str());
  gtk_window_set_default_size(window, look.width, look.height);
  GdkGeometry limits{};
  limits.min_width = look.minWidth;
  limits.min_height = look.minHeight;
  gtk_window_set_geometry_hints(window, nullptr, &limits, GDK_HINT_MIN_SIZE);
  gtk_window_set_decorated(window, !look.frameless);
  gtk_window_set_position(window, GTK_WIN_POS_CENTER);
  setBackground(window_, look.background);
  // The window takes ownership of the view's initial floating reference, so destroying the window
  // releases the view as well.
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
  g_signal_connect(window_, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer self) {
                     static_cast<ShellCore*>(self)->onDestroyed();
                   }),
                   this);
}

// Both pointers are cleared first, so tasks posted earlier but run later see that no window is
// open.
void ShellCore::onDestroyed() {
  window_ = nullptr;
  view_ = nullptr;
  committed_.clear();
  press_.reset();
  // Threads waiting in EvaluateScript get their failure now instead of at their timeout. With the
  // map emptied, a script callback that arrives later finds no entry and cannot set the same
  // promise twice, which would throw.
  auto pending = std::move(scripts_);
  // A moved-from map is valid but not promised to be empty.
  scripts_.clear();
  for (auto& [id, result] : pending) result->set_value(Fail("the window closed"));
  // Makes gtk_main in Loop return.
  gtk_main_quit();
}

void ShellCore::finishScript(unsigned long id, Result<std::string> result) {
  auto it = scripts_.find(id);
  if (it == scripts_.end()) return;  // already failed when the window closed
  auto promise = std::move(it->second);
  // Removed before it is fulfilled, so each promise is settled at most once.
  scripts_.erase(it);
  promise->set_value(std::move(result));
}

Result<> ShellCore::Open(const Options& options) {
  // onDestroyed resets window_, so the shell can be opened again after a run. Loop has to follow a
  // successful Open, since it releases the context made there.
  if (window_) return Fail("the shell is already running");
  if (!gtk_init_check(nullptr, nullptr)) return Fail("unable to open the display");

  // A shared copy, so that hook threads and bridge calls can go on using the options whatever the
  // caller does with its own.
  options_ = std::make_shared<const Options>(options);
  // Numbers the windows. A bridge call remembers the number current when it arrived, and its reply
  // is dropped if that window is no longer the open one.
  ++generation_;
  press_.reset();
  committed_.clear();
  createWindow(*options_);
  gtk_widget_show_all(window_);
  webkit_web_view_load_uri(view_, std::string(kStartAddress).c_str());
  return {};
}

void ShellCore::Loop() {
  gtk_main();
  // The window is gone; its web context goes with it.
  g_object_unref(context_);
  context_ = nullptr;
}

// Runs `body` as the body of an async function in the page and blocks the calling thread until its
// value arrives as JSON text. A value needs an explicit return: "return [1, 2];" gives "[1,2]". A
// value without a JSON form gives "null".
Result<std::string> ShellCore::EvaluateScript(std::string body, std::chrono::milliseconds timeout) {
  // Waiting here would block the very loop that has to run the script and deliver its result.
  if (OnMainThread()) return Fail("page scripts cannot be awaited on the main thread");
  auto promise = std::make_shared<ScriptResult>();
  auto future = promise->get_future();
  PostToMainThread([self = shared_from_this(), body = std::move(body), promise] {
    if (!self->view_) {
      promise->set_value(Fail("no window is open"));
      return;
    }
    const auto id = ++self->nextScript_;
    // Registered before the script starts, so that both its completion and the window's closing
    // can find the promise.
    self->scripts_.emplace(id, promise);
    struct Pending {
      std::shared_ptr<ShellCore> core;
      unsigned long id;
    };
    // The null world name selects the page's own script world, not the bridge's. Pending keeps the
    // core alive until the completion callback has run.
    webkit_web_view_call_async_javascript_function(
        self->view_, body.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
        [](GObject* view, GAsyncResult* result, gpointer data) {
          std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
          GError* error = nullptr;
          JSCValue* value = webkit_web_view_call_async_javascript_function_finish(
              WEBKIT_WEB_VIEW(view), result, &error);
          if (!value) {
            pending->core->finishScript(
                pending->id,
                Fail("page script failed: {}", error ? error->message : "unknown error"));
            if (error) g_error_free(error);
            return;
          }
          char* json = jsc_value_to_json(value, 0);
          pending->core->finishScript(pending->id, std::string(json ? json : "null"));
          g_free(json);
          g_object_unref(value);
        },
        new Pending{self, id});
  });
  // A timeout does not cancel the script. Its entry stays until the script completes or the window
  // closes, and the shared promise lets that late result be stored although nobody reads it.
  if (future.wait_for(timeout) != std::future_status::ready) {
    return Fail("page script did not finish within {} ms", timeout.count());
  }
  return future.get();
}

}  // namespace detail

// The architecture is the one the program was compiled for, not one asked of the running system.
platform::EnvironmentInfo CurrentEnvironment(std::string buildType) {
#if defined(__x86_64__)
  constexpr const char* arch = "amd64";
#elif defined(__aarch64__)
  constexpr const char* arch = "arm64";
#else
  constexpr const char* arch = "unknown";
#endif
  return {std::move(buildType), platform::PlatformTraits::Current().shellPlatform, arch};
}

// The core must be owned by a shared_ptr from the start, because its methods call
// shared_from_this.
GtkShell::GtkShell(platform::EnvironmentInfo environment)
    : core_(std::make_shared<detail::ShellCore>(std::move(environment))) {}

GtkShell::~GtkShell() = default;

platform::EnvironmentInfo GtkShell::Environment() {
  return core_->Environment();
}
void GtkShell::Quit() {
  core_->Quit();
}
void GtkShell::WindowMinimise() {
  core_->WindowMinimise();
}
void GtkShell::WindowPresent() {
  core_->WindowPresent();
}
void GtkShell::WindowToggleMaximise() {
  core_->WindowToggleMaximise();
}
void GtkShell::openInBrowser(const std::string& url) {
  core_->openInBrowser(url);
}
Result<std::string> GtkShell::EvaluateScript(std::string body, std::chrono::milliseconds timeout) {
  return core_->EvaluateScript(std::move(body), timeout);
}
Result<> GtkShell::open(const Options& options) {
  return core_->Open(options);
}
void GtkShell::loop() {
  core_->Loop();
}
// Hands out the core instead of this object, so a hook that still holds it can outlast the
// GtkShell.
std::shared_ptr<Runtime> GtkShell::hookRuntime() {
  return core_;
}

}  // namespace orvane::shell::gtk
