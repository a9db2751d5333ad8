#include "core/markdown/safe_markdown_tree.hpp"

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm-extension_api.h>
#include <cmark-gfm.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/markdown/link_address.hpp"

namespace tavrel {
namespace {

std::string_view textOf(const char* text) {
  return text ? std::string_view(text) : std::string_view();
}

std::string escapeHtml(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// Percent-encodes what may not stand in an attribute or an address, keeping what is already
// encoded.
std::string escapeHref(std::string_view address) {
  constexpr std::string_view kept = "-_.~!*(),%#@?=;:/+$[]";
  constexpr char hex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(address.size());
  for (char c : address) {
    auto byte = static_cast<unsigned char>(c);
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
        kept.find(c) != std::string_view::npos) {
      out += c;
    } else if (c == '&') {
      out += "&amp;";
    } else if (c == '\'') {
      out += "&#x27;";
    } else {
      out += '%';
      out += hex[byte >> 4];
      out += hex[byte & 0x0F];
    }
  }
  return out;
}

cmark_node* leafNode(cmark_node_type type, std::string_view literal) {
  auto* node = cmark_node_new(type);
  cmark_node_set_literal(node, std::string(literal).c_str());
  return node;
}

// A parent that cannot hold the replacement loses the node: dropping is the safe side.
void replaceNode(cmark_node* node, cmark_node* replacement) {
  if (!cmark_node_replace(node, replacement)) cmark_node_free(replacement);
  cmark_node_free(node);
}

// A raw HTML block shows as a paragraph of its lines.
void showBlockAsText(cmark_node* block) {
  auto* paragraph = cmark_node_new(CMARK_NODE_PARAGRAPH);
  auto literal = textOf(cmark_node_get_literal(block));
  while (!literal.empty() && (literal.back() == '\n' || literal.back() == '\r')) literal.remove_suffix(1);
  std::size_t start = 0;
  for (bool first = true;; first = false) {
    auto end = literal.find_first_of("\r\n", start);
    if (!first) cmark_node_append_child(paragraph, cmark_node_new(CMARK_NODE_LINEBREAK));
    if (auto line = literal.substr(start, end - start); !line.empty())
      cmark_node_append_child(paragraph, leafNode(CMARK_NODE_TEXT, line));
    if (end == std::string_view::npos) break;
    start = end + (literal.compare(end, 2, "\r\n") == 0 ? 2 : 1);
  }
  replaceNode(block, paragraph);
}

// Moves a link's content out in front of it and drops the link.
void unwrapLink(cmark_node* link) {
  while (auto* child = cmark_node_first_child(link))
    if (!cmark_node_insert_before(link, child)) break;
  cmark_node_free(link);
}

// A link is written as its own anchor markup around its content, so that no address the view
// would follow inside its own page is ever written: outward links open in a new window (the
// system's browser or mail handler), a fragment becomes a jump inside the answer with no address
// (the view scrolls to it, the route stays), and any other link is its text alone.
// The markup is raw inline HTML, which table cells accept too; it is added only after every raw
// HTML node of the answer has become text.
void rewriteLink(cmark_node* link) {
  auto address = textOf(cmark_node_get_url(link));
  auto title = textOf(cmark_node_get_title(link));
  auto kind = linkKindOf(address);
  if (kind == LinkKind::Text) return unwrapLink(link);
  // A fragment is written as cmark-gfm writes its footnote links, which become jumps the same way.
  std::string open = "<a href=\"" +
                     escapeHref(kind == LinkKind::Outward ? address : address.substr(address.find('#'))) +
                     "\"";
  if (!title.empty()) open += " title=\"" + escapeHtml(title) + "\"";
  if (kind == LinkKind::Outward) open += " target=\"_blank\" rel=\"noopener noreferrer\"";
  open += ">";
  auto* opening = leafNode(CMARK_NODE_HTML_INLINE, open);
  if (!cmark_node_insert_before(link, opening)) {
    cmark_node_free(opening);
    return unwrapLink(link);
  }
  while (auto* child = cmark_node_first_child(link))
    if (!cmark_node_insert_before(link, child)) break;
  cmark_node_insert_before(link, leafNode(CMARK_NODE_HTML_INLINE, "</a>"));
  cmark_node_free(link);
}

// The plain text of a node's content.
void appendText(cmark_node* node, std::string& text) {
  for (auto* child = cmark_node_first_child(node); child; child = cmark_node_next(child)) {
    auto type = cmark_node_get_type(child);
    if (type == CMARK_NODE_TEXT || type == CMARK_NODE_CODE)
      text += textOf(cmark_node_get_literal(child));
    else if (type == CMARK_NODE_SOFTBREAK || type == CMARK_NODE_LINEBREAK)
      text += ' ';
    else
      appendText(child, text);
  }
}

// A task-list item is drawn as an ordinary item whose check box is labelled with the item's
// own text (the extension's markup leaves it unlabelled).
void labelTaskItem(cmark_node* item) {
  const bool checked = cmark_gfm_extensions_get_tasklist_item_checked(item);
  auto* first = cmark_node_first_child(item);
  std::string label;
  if (first) appendText(first, label);
  std::string box = "<input type=\"checkbox\" disabled=\"\"";
  if (checked) box += " checked=\"\"";
  box += " aria-label=\"" + escapeHtml(label) + "\" /> ";
  cmark_node_set_syntax_extension(item, nullptr);
  if (first && cmark_node_get_type(first) == CMARK_NODE_PARAGRAPH) {
    auto* inlineBox = leafNode(CMARK_NODE_HTML_INLINE, box);
    if (!cmark_node_prepend_child(first, inlineBox)) cmark_node_free(inlineBox);
  } else {
    auto* blockBox = leafNode(CMARK_NODE_HTML_BLOCK, box);
    if (!cmark_node_prepend_child(item, blockBox)) cmark_node_free(blockBox);
  }
}

bool isTaskItem(cmark_node* item) {
  auto* extension = cmark_node_get_syntax_extension(item);
  return extension && extension == cmark_find_syntax_extension("tasklist");
}

struct IterFree {
  void operator()(cmark_iter* iter) const { cmark_iter_free(iter); }
};

}  // namespace

void makeTreeSafe(cmark_node* root) {
  std::vector<cmark_node*> rawHtml, links, images, taskItems;
  {
    std::unique_ptr<cmark_iter, IterFree> iter(cmark_iter_new(root));
    int imageDepth = 0;  // a link inside an image description only adds to the image's alt text
    for (auto event = cmark_iter_next(iter.get()); event != CMARK_EVENT_DONE;
         event = cmark_iter_next(iter.get())) {
      auto* node = cmark_iter_get_node(iter.get());
      switch (cmark_node_get_type(node)) {
        case CMARK_NODE_HTML_BLOCK:
        case CMARK_NODE_HTML_INLINE:
          rawHtml.push_back(node);
          break;
        case CMARK_NODE_IMAGE:
          imageDepth += event == CMARK_EVENT_ENTER ? 1 : -1;
          if (event == CMARK_EVENT_ENTER) images.push_back(node);
          break;
        case CMARK_NODE_LINK:
          if (event == CMARK_EVENT_ENTER && imageDepth == 0) links.push_back(node);
          break;
        case CMARK_NODE_ITEM:
          if (event == CMARK_EVENT_ENTER && isTaskItem(node)) taskItems.push_back(node);
          break;
        default:
          break;
      }
    }
  }
  for (auto* node : rawHtml) {
    if (cmark_node_get_type(node) == CMARK_NODE_HTML_BLOCK)
      showBlockAsText(node);
    else
      replaceNode(node, leafNode(CMARK_NODE_TEXT, textOf(cmark_node_get_literal(node))));
  }
  for (auto* node : images)
    if (!isAllowedLinkAddress(textOf(cmark_node_get_url(node)))) cmark_node_set_url(node, "");
  for (auto* node : links) rewriteLink(node);
  for (auto* node : taskItems) labelTaskItem(node);
}

}  // namespace tavrel
