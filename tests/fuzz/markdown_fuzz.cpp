// Renders arbitrary Markdown whole and as a stream of appends: both must give the same HTML.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/markdown/incremental_markdown_renderer.hpp"
#include "core/markdown/markdown_html.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::size_t step = data[0] % 16 + 1;  // the first byte picks the size of the appends
  std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  tavrel::IncrementalMarkdownRenderer renderer;
  for (std::size_t n = 0;; n = std::min(n + step, text.size())) {
    auto prefix = text.substr(0, n);
    renderer.update(prefix);
    if (renderer.html() != tavrel::renderMarkdown(prefix)) std::abort();
    if (n == text.size()) return 0;
  }
}
