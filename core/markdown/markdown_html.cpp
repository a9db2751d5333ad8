#include "core/markdown/markdown_html.hpp"

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm.h>

#include <array>
#include <memory>
#include <stdexcept>

#include "core/markdown/safe_markdown_tree.hpp"

namespace tavrel {
namespace {

// Raw HTML is let through only because makeTreeSafe has turned the answer's own into text; what
// remains is the anchor markup it writes.
constexpr int kOptions = CMARK_OPT_FOOTNOTES | CMARK_OPT_VALIDATE_UTF8 | CMARK_OPT_UNSAFE;

const std::array<cmark_syntax_extension*, 4>& gfmExtensions() {
  static const auto extensions = [] {
    cmark_gfm_core_extensions_ensure_registered();
    std::array<cmark_syntax_extension*, 4> found{};
    constexpr std::array<const char*, 4> names{"table", "strikethrough", "tasklist", "autolink"};
    for (std::size_t i = 0; i < names.size(); ++i) {
      found[i] = cmark_find_syntax_extension(names[i]);
      if (!found[i]) throw std::runtime_error(std::string("Markdown extension missing: ") + names[i]);
    }
    return found;
  }();
  return extensions;
}

struct ParserFree {
  void operator()(cmark_parser* parser) const { cmark_parser_free(parser); }
};
struct NodeFree {
  void operator()(cmark_node* node) const { cmark_node_free(node); }
};
struct TextFree {
  void operator()(char* text) const { cmark_get_default_mem_allocator()->free(text); }
};

// Replaces every `from` in `text` with `to`.
void replaceAll(std::string& text, std::string_view from, std::string_view to) {
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

// Fragment links (the footnotes' and the answer's own "#name" links) would change the route, and
// the footnote ids repeat in every answer on screen. They become jumps the view scrolls within
// their own answer: no address and no document-wide id. The answer's text cannot write these
// attributes: its quotes are escaped and the only markup left is the renderer's.
std::string withInAnswerJumps(std::string html) {
  replaceAll(html, " href=\"#", " role=\"link\" tabindex=\"0\" data-jump=\"");
  replaceAll(html, " id=\"", " data-jump-target=\"");
  return html;
}

std::string renderNode(cmark_node* node, cmark_llist* extensions) {
  std::unique_ptr<char, TextFree> html(cmark_render_html(node, kOptions, extensions));
  return html ? withInAnswerJumps(html.get()) : std::string();
}

}  // namespace

std::vector<MarkdownBlock> renderMarkdownBlocks(std::string_view markdown) {
  std::unique_ptr<cmark_parser, ParserFree> parser(cmark_parser_new(kOptions));
  for (auto* extension : gfmExtensions()) cmark_parser_attach_syntax_extension(parser.get(), extension);
  cmark_parser_feed(parser.get(), markdown.data(), markdown.size());
  std::unique_ptr<cmark_node, NodeFree> document(cmark_parser_finish(parser.get()));
  makeTreeSafe(document.get());
  auto* extensions = cmark_parser_get_syntax_extensions(parser.get());

  std::vector<MarkdownBlock> blocks;
  auto* child = cmark_node_first_child(document.get());
  for (; child && cmark_node_get_type(child) != CMARK_NODE_FOOTNOTE_DEFINITION;
       child = cmark_node_next(child))
    blocks.push_back(
        {cmark_node_get_start_line(child), cmark_node_get_end_line(child), renderNode(child, extensions)});
  if (child) {
    // The parser gathers the footnote definitions at the end; they render as one numbered section.
    std::unique_ptr<cmark_node, NodeFree> notes(cmark_node_new(CMARK_NODE_DOCUMENT));
    while (child) {
      auto* next = cmark_node_next(child);
      cmark_node_append_child(notes.get(), child);
      child = next;
    }
    blocks.push_back({0, 0, renderNode(notes.get(), extensions)});
  }
  return blocks;
}

std::string renderMarkdown(std::string_view markdown) {
  std::string html;
  for (auto& block : renderMarkdownBlocks(markdown)) html += block.html;
  return html;
}

}  // namespace tavrel
