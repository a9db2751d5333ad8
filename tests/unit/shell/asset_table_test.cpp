/*
 * Compares the assets built into the program with the files they came from, byte by byte, in plain
 * and Brotli form. It also checks lookup by path and that a table which could not serve the entry
 * page fails on construction.
 */
#include "shell/common/asset_table.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

namespace tavrel {
namespace {

namespace fs = std::filesystem;

std::string readFile(const fs::path& file) {
  // Binary mode keeps line endings untouched, since the bytes are compared exactly.
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(AssetTable, HoldsEveryAssetAndTheBundleAsTheirSourceBytes) {
  const fs::path source = TAVREL_SOURCE_DIR;
  std::map<std::string, fs::path> expected{{"/app.js", TAVREL_VIEW_BUNDLE}, {"/app.css", TAVREL_VIEW_STYLES}};
  // Only files directly in the folder are expected; the iterator does not enter subfolders.
  for (const auto& entry : fs::directory_iterator(source / "assets"))
    if (entry.is_regular_file()) expected.emplace("/" + entry.path().filename().string(), entry.path());

  const AssetTable table;
  std::set<std::string> paths;
  for (const auto& [path, asset] : table.all()) paths.insert(path);
  std::set<std::string> wanted;
  for (const auto& [path, file] : expected) wanted.insert(path);
  // Comparing whole sets catches a surplus asset as well as a missing one.
  EXPECT_EQ(paths, wanted);
  for (const auto& [path, file] : expected) {
    const auto* asset = table.find(path);
    ASSERT_NE(asset, nullptr) << path;
    EXPECT_EQ(asset->bytes, readFile(file)) << path;
    // Brotli can make incompressible data slightly larger, so a few bytes of growth are allowed.
    EXPECT_LT(asset->brotli.size(), asset->bytes.size() + 16) << path;
    EXPECT_EQ(brotliDecompress(asset->brotli, asset->bytes.size()), asset->bytes) << path;
  }
}

TEST(AssetTable, FindsByPathWithTheContentTypeOfTheExtension) {
  const AssetTable table;
  struct Case {
    std::string_view path, contentType;
  };
  // The bare "/" finds an asset too, with the type of the entry page.
  for (auto [path, contentType] : std::initializer_list<Case>{
           {"/", "text/html; charset=utf-8"},
           {"/index.html", "text/html; charset=utf-8"},
           {"/app.js", "text/javascript; charset=utf-8"},
           {"/app.css", "text/css; charset=utf-8"},
           {"/logo.png", "image/png"},
           {"/favicon.ico", "image/x-icon"},
       }) {
    const auto* asset = table.find(path);
    ASSERT_NE(asset, nullptr) << path;
    EXPECT_EQ(asset->contentType, contentType) << path;
  }
  // Lookup is by exact path: the leading slash is required, a trailing one is not dropped and ".."
  // is not resolved.
  for (auto path :
       {"/missing.js", "index.html", "/index.html/", "/icons/tavrel-agent-32.png", "/../assets/logo.png"})
    EXPECT_EQ(table.find(path), nullptr) << path;
}

TEST(AssetTable, RefusesADamagedEntry) {
  static constexpr unsigned char kGarbage[] = {1, 2, 3, 4, 5};
  // The path is that of the entry page, so the throw comes from the bytes and not from a missing
  // page.
  const EmbeddedAsset index[] = {{"/index.html", "text/html; charset=utf-8", kGarbage, 40}};
  EXPECT_THROW(AssetTable{index}, std::runtime_error);
  EXPECT_THROW(AssetTable{std::span<const EmbeddedAsset>{}}, std::runtime_error);  // no entry page
}

}  // namespace
}  // namespace tavrel
