#pragma once

struct cmark_node;

namespace tavrel {

// Rewrites a parsed Markdown tree so that its HTML is safe to show: raw HTML (blocks and
// inline) becomes literal text, link and image addresses outside the allowed ones are dropped,
// and web links are marked to open in a new window.
void makeTreeSafe(cmark_node* root);

}  // namespace tavrel
