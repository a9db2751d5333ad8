/*
 * Decompresses the embedded assets once, when the table is built, and then answers lookups from a
 * map by path. A damaged entry or a missing /index.html makes construction throw, so a finished
 * table can serve "/".
 */
#include "shell/common/asset_table.hpp"

#include <brotli/decode.h>

#include <stdexcept>

namespace tavrel {

std::string brotliDecompress(std::string_view compressed, std::size_t size) {
  std::string bytes(size, '\0');
  std::size_t decodedSize = size;
  // `decodedSize` goes in as the room available and comes back as the bytes written: a longer
  // stream fails to decode, a shorter one fails the comparison.
  const auto result =
      BrotliDecoderDecompress(compressed.size(), reinterpret_cast<const std::uint8_t*>(compressed.data()),
                              &decodedSize, reinterpret_cast<std::uint8_t*>(bytes.data()));
  if (result != BROTLI_DECODER_RESULT_SUCCESS || decodedSize != size)
    throw std::runtime_error("a Brotli stream did not decode to its recorded size");
  return bytes;
}

AssetTable::AssetTable(std::span<const EmbeddedAsset> entries) {
  for (const auto& entry : entries) {
    const std::string_view brotli(reinterpret_cast<const char*>(entry.brotli.data()), entry.brotli.size());
    try {
      // Only `bytes` is owned; the other two fields view the embedded data, which must outlive the
      // table.
      assets_.emplace(std::string(entry.path),
                      Asset{entry.contentType, brotli, brotliDecompress(brotli, entry.size)});
    } catch (const std::runtime_error&) {
      throw std::runtime_error("the embedded asset " + std::string(entry.path) + " is damaged");
    }
  }
  if (!assets_.contains("/index.html")) throw std::runtime_error("the embedded assets have no /index.html");
}

const AssetTable::Asset* AssetTable::find(std::string_view path) const {
  if (path == "/") path = "/index.html";
  auto it = assets_.find(path);
  return it == assets_.end() ? nullptr : &it->second;
}

}  // namespace tavrel
