#pragma once
#include <cstddef>
#include <map>
#include <span>
#include <string>
#include <string_view>

namespace tavrel {

// One file of the view as the build embedded it.
struct EmbeddedAsset {
  std::string_view path;         // absolute, "/index.html"
  std::string_view contentType;  // by the file's extension
  std::span<const unsigned char> brotli;
  std::size_t size;  // of the decompressed bytes
};

// The table the build generated from assets/ and the view's bundle.
std::span<const EmbeddedAsset> embeddedAssets();

// The view's files, decompressed once when the table is built; read-only afterwards, so any
// thread may serve from it.
class AssetTable {
 public:
  struct Asset {
    std::string_view contentType;
    std::string_view brotli;  // the stored bytes, for clients that accept "br"
    std::string bytes;
  };

  // Throws std::runtime_error when an entry does not decompress to its recorded size.
  explicit AssetTable(std::span<const EmbeddedAsset> entries = embeddedAssets());

  // The asset served at `path` ("/" is the entry page), or null.
  const Asset* find(std::string_view path) const;
  const std::map<std::string, Asset, std::less<>>& all() const { return assets_; }

 private:
  std::map<std::string, Asset, std::less<>> assets_;
};

// The bytes of a Brotli stream that must decode to exactly `size` bytes; throws otherwise.
std::string brotliDecompress(std::string_view compressed, std::size_t size);

}  // namespace tavrel
