// Renders arbitrary Markdown as a stream of appends and whole: after every append both must give
// the same HTML. Each \x01 byte of the input ends an append and is not part of the text, so the
// fuzzer chooses where the stream is cut, and how often.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/markdown/incremental_markdown_renderer.hpp"
#include "core/markdown/markdown_html.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::string text;
  tavrel::IncrementalMarkdownRenderer renderer;
  for (std::size_t start = 0; start <= input.size();) {
    const std::size_t end = std::min(input.find('\x01', start), input.size());
    text += input.substr(start, end - start);
    renderer.update(text);
    if (renderer.html() != tavrel::renderMarkdown(text)) std::abort();
    start = end + 1;
  }
  return 0;
}
