#pragma once
#include <webkit/webkit.h>

#include "shell/common/asset_table.hpp"
#include "shell/desktop/core_link.hpp"

namespace tavrel {

// The app's own scheme, tavrel://localhost/...: the embedded assets by path (404 for any other),
// and the view's file uploads (POST /__bridge/file?id=&index=, at most 20 MB each).
class AssetScheme {
 public:
  AssetScheme(const AssetTable& assets, CoreLink& core) : assets_(assets), core_(core) {}
  // Registers the scheme on `context`; this object must outlive it.
  void registerOn(WebKitWebContext* context);

 private:
  struct Upload;
  static void onRequest(WebKitURISchemeRequest* request, gpointer self);
  static void onUploadRead(GObject* body, GAsyncResult* result, gpointer upload);
  void serve(WebKitURISchemeRequest* request);
  void receiveUpload(WebKitURISchemeRequest* request, FileUpload target);

  const AssetTable& assets_;
  CoreLink& core_;
};

}  // namespace tavrel
