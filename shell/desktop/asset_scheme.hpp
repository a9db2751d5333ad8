#pragma once
#include <webkit/webkit.h>

#include <string>

#include "shell/common/asset_table.hpp"
#include "shell/desktop/core_link.hpp"

namespace tavrel {

// The app's own scheme, tavrel://localhost/...: the embedded assets by path (404 for any other),
// and the view's file uploads (POST /__bridge/file?id=&index=, at most 20 MB each). Every answer
// carries the page's Content-Security-Policy `policy`.
class AssetScheme {
 public:
  AssetScheme(const AssetTable& assets, std::string policy, CoreLink& core)
      : assets_(assets), policy_(std::move(policy)), core_(core) {}
  // Registers the scheme on `context`; this object must outlive it.
  void registerOn(WebKitWebContext* context);

 private:
  struct Upload;
  static void onRequest(WebKitURISchemeRequest* request, gpointer self);
  static void onUploadRead(GObject* body, GAsyncResult* result, gpointer upload);
  void serve(WebKitURISchemeRequest* request);
  void receiveUpload(WebKitURISchemeRequest* request, FileUpload target);

  void finish(WebKitURISchemeRequest* request, int status, const char* reason, const char* contentType,
              GInputStream* body, gint64 length) const;
  void finishText(WebKitURISchemeRequest* request, int status, const char* reason,
                  const std::string& text) const;

  const AssetTable& assets_;
  std::string policy_;
  CoreLink& core_;
};

}  // namespace tavrel
