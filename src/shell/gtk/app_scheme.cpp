/*
 * Answers the web view's requests for the launcher's scheme from memory. handleRequest looks the
 * path up and respond wraps the bytes in a stream, adding the status, the type and the policy. The
 * assets and the policy travel in one heap object that is passed to each request and deleted by
 * the callback given at registration.
 */
#include "shell/gtk/app_scheme.hpp"

#include <string>

#include "util/log.hpp"

namespace orvane::shell::gtk {

namespace {

struct SchemeData {
  std::span<const Asset> assets;
  std::string policy;
};

// `copy` decides who owns the body: when true the stream gets a duplicate and releases it with
// g_free; when false it reads the caller's bytes in place, so they must stay valid after this
// function returns.
void respond(WebKitURISchemeRequest* request, const SchemeData& data, int status,
             const char* reason, std::string_view contentType, std::string_view body, bool copy) {
  GInputStream* stream =
      copy ? g_memory_input_stream_new_from_data(g_memdup2(body.data(), body.size()),
                                                 static_cast<gssize>(body.size()), g_free)
           : g_memory_input_stream_new_from_data(body.data(), static_cast<gssize>(body.size()),
                                                 nullptr);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(body.size()));
  webkit_uri_scheme_response_set_status(response, status, reason);
  // A string_view need not end in a null character, which the C calls below rely on.
  const std::string type(contentType);
  webkit_uri_scheme_response_set_content_type(response, type.c_str());
  // The page's fetch() sees only these headers.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_replace(headers, "Content-Type", type.c_str());
  soup_message_headers_replace(headers, "Content-Security-Policy", data.policy.c_str());
  // The response takes over the headers, so they are not released below with the response and the
  // stream.
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
}

void handleRequest(WebKitURISchemeRequest* request, gpointer userData) {
  const auto* data = static_cast<const SchemeData*>(userData);
  const char* rawPath = webkit_uri_scheme_request_get_path(request);
  const std::string_view path = rawPath ? rawPath : "/";
  if (const Asset* asset = FindAsset(data->assets, path)) {
    // The type follows the file's own path: a request for "/" has no extension, but the asset
    // found is "/index.html".
    const std::string_view served = asset->path;
    respond(request, *data, 200, "OK", ContentType(served), asset->data, false);
    return;
  }
  log::Debug("page file not found: {}", path);
  respond(request, *data, 404, "Not Found", "text/plain; charset=utf-8", "not found", true);
}

}  // namespace

void RegisterAppScheme(WebKitWebContext* context, std::span<const Asset> assets,
                       std::string policy) {
  webkit_web_context_register_uri_scheme(
      context, kAppScheme, handleRequest, new SchemeData{assets, std::move(policy)},
      [](gpointer userData) { delete static_cast<SchemeData*>(userData); });
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, kAppScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kAppScheme);
}

}  // namespace orvane::shell::gtk
