/*
 * Answers the view's requests on the app's own scheme. serve() sends the upload path to
 * receiveUpload() and looks other paths up in the asset table. An upload is read in chunks by a
 * callback that schedules itself again until the stream ends, fails or grows too large, with an
 * Upload object carrying the state between reads. The file goes to the core only once complete,
 * and the answers all pass through finish(), which adds the policy.
 */
#include "shell/desktop/asset_scheme.hpp"

#include <memory>
#include <string>

#include "core/app/window.hpp"
#include "core/platform/log.hpp"
#include "shell/desktop/page_script.hpp"

namespace tavrel {
namespace {

constexpr std::size_t kMaxFileBytes = Window::kMaxFileBytes;
constexpr gsize kReadChunk = 256 * 1024;
constexpr const char* kUploadContentType = "application/octet-stream";

struct UriFree {
  void operator()(GUri* uri) const { g_uri_unref(uri); }
};

}  // namespace

// Takes over the caller's reference to `body`: the response holds its own, so the caller must not
// use `body` afterwards.
void AssetScheme::finish(WebKitURISchemeRequest* request, int status, const char* reason,
                         const char* contentType, GInputStream* body, gint64 length) const {
  auto* response = webkit_uri_scheme_response_new(body, length);
  webkit_uri_scheme_response_set_status(response, status, reason);
  webkit_uri_scheme_response_set_content_type(response, contentType);
  auto* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Security-Policy", policy_.c_str());
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(body);
}

void AssetScheme::finishText(WebKitURISchemeRequest* request, int status, const char* reason,
                             const std::string& text) const {
  // The stream gets its own copy, freed with g_free, because `text` may be gone before WebKit has
  // read the answer.
  auto* body = g_memory_input_stream_new_from_data(g_strndup(text.data(), text.size()),
                                                   static_cast<gssize>(text.size()), g_free);
  finish(request, status, reason, "text/plain; charset=utf-8", body, static_cast<gint64>(text.size()));
}

// State of one upload between reads, passed through GLib as a raw pointer. Its destructor drops
// the references to the request and its body, so it must be deleted only after the answer.
struct AssetScheme::Upload {
  AssetScheme& scheme;
  WebKitURISchemeRequest* request;  // referenced until answered
  GInputStream* body;
  FileUpload target;
  std::string bytes;

  ~Upload() {
    g_object_unref(body);
    g_object_unref(request);
  }
};

void AssetScheme::registerOn(WebKitWebContext* context) {
  webkit_web_context_register_uri_scheme(context, kAppScheme, &AssetScheme::onRequest, this, nullptr);
}

void AssetScheme::onRequest(WebKitURISchemeRequest* request, gpointer self) {
  static_cast<AssetScheme*>(self)->serve(request);
}

void AssetScheme::serve(WebKitURISchemeRequest* request) {
  // Kept encoded: paths are matched as the table spells them, and the query holds digits only.
  std::unique_ptr<GUri, UriFree> uri(
      g_uri_parse(webkit_uri_scheme_request_get_uri(request), G_URI_FLAGS_ENCODED, nullptr));
  // g_strcmp0 accepts a null host, so an address without one is also answered 404.
  if (!uri || g_strcmp0(g_uri_get_host(uri.get()), "localhost") != 0) {
    finishText(request, 404, "Not Found", "Not found");
    return;
  }
  const std::string_view path = g_uri_get_path(uri.get());
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  const std::string_view verb = method ? method : "GET";
  // Comes before the general method test, which would refuse the POST.
  if (path == kFileUploadPath) {
    const char* query = g_uri_get_query(uri.get());
    // A missing query is read as an empty one, which has no id and so ends in the 400 below.
    auto target = parseFileUpload(query ? query : "");
    if (verb != "POST")
      finishText(request, 405, "Method Not Allowed", "Files are posted here");
    else if (!target)
      finishText(request, 400, "Bad Request", "The file address needs a numeric id and index");
    else
      receiveUpload(request, *target);
    return;
  }
  if (verb != "GET" && verb != "HEAD") {
    finishText(request, 405, "Method Not Allowed", "Method not allowed");
    return;
  }
  const auto* asset = assets_.find(path);
  if (!asset) {
    finishText(request, 404, "Not Found", "Not found");
    return;
  }
  // The table outlives the web context, so its bytes are served in place.
  auto* body = g_memory_input_stream_new_from_data(asset->bytes.data(),
                                                   static_cast<gssize>(asset->bytes.size()), nullptr);
  const std::string contentType(asset->contentType);
  finish(request, 200, "OK", contentType.c_str(), body, static_cast<gint64>(asset->bytes.size()));
}

void AssetScheme::receiveUpload(WebKitURISchemeRequest* request, FileUpload target) {
  auto* headers = webkit_uri_scheme_request_get_http_headers(request);
  // WebKitGTK cannot hand over a Blob-backed body (a File posted as it is): reading one ends the
  // process. The view posts bytes under this type, so anything else is refused unread.
  const char* type = headers ? soup_message_headers_get_content_type(headers, nullptr) : nullptr;
  // A missing type compares as unequal, so past this check `headers` is not null.
  if (g_strcmp0(type, kUploadContentType) != 0) {
    finishText(request, 415, "Unsupported Media Type", "Files are posted as application/octet-stream bytes");
    return;
  }
  // Refuses on the declared length before reading; a body without one is caught by the running
  // total in onUploadRead().
  if (soup_message_headers_get_encoding(headers) == SOUP_ENCODING_CONTENT_LENGTH &&
      soup_message_headers_get_content_length(headers) > static_cast<goffset>(kMaxFileBytes)) {
    finishText(request, 413, "Content Too Large", "The file is larger than 20 MB");
    return;
  }
  GInputStream* body = webkit_uri_scheme_request_get_http_body(request);
  if (!body) {  // an empty file
    core_.file(target, {});
    finishText(request, 200, "OK", "OK");
    return;
  }
  // The added reference keeps the request alive after this method returns, until a later read
  // answers it.
  auto* upload = new Upload{*this, WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request)), body, target, {}};
  g_input_stream_read_bytes_async(body, kReadChunk, G_PRIORITY_DEFAULT, nullptr, &AssetScheme::onUploadRead,
                                  upload);
}

void AssetScheme::onUploadRead(GObject* body, GAsyncResult* result, gpointer data) {
  // Owned again during this call: each early return below frees the upload, and only scheduling
  // the next read releases it.
  std::unique_ptr<Upload> upload(static_cast<Upload*>(data));
  GError* error = nullptr;
  GBytes* chunk = g_input_stream_read_bytes_finish(G_INPUT_STREAM(body), result, &error);
  if (!chunk) {
    log::warn(std::string("could not read a file from the view: ") + error->message);
    g_error_free(error);
    upload->scheme.finishText(upload->request, 500, "Internal Server Error", "The file could not be read");
    return;
  }
  gsize size = 0;
  const auto* bytes = static_cast<const char*>(g_bytes_get_data(chunk, &size));
  // An empty chunk marks the end of the stream. The core is handed the bytes before the view gets
  // its 200.
  if (size == 0) {
    g_bytes_unref(chunk);
    upload->scheme.core_.file(upload->target, std::move(upload->bytes));
    upload->scheme.finishText(upload->request, 200, "OK", "OK");
    return;
  }
  // Tested before appending, so `bytes` never exceeds the limit; a file of exactly the limit
  // passes.
  if (upload->bytes.size() + size > kMaxFileBytes) {
    g_bytes_unref(chunk);
    upload->scheme.finishText(upload->request, 413, "Content Too Large", "The file is larger than 20 MB");
    return;
  }
  upload->bytes.append(bytes, size);
  g_bytes_unref(chunk);
  // Fetched first because the order of evaluating arguments is unspecified: release() could empty
  // `upload` before `upload->body` was read.
  auto* stream = upload->body;
  g_input_stream_read_bytes_async(stream, kReadChunk, G_PRIORITY_DEFAULT, nullptr, &AssetScheme::onUploadRead,
                                  upload.release());
}

}  // namespace tavrel
