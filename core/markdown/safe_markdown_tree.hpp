#pragma once

struct cmark_node;

namespace tavrel {

// Rewrites a parsed Markdown tree so that its HTML is safe to show: raw HTML (blocks and
// inline) becomes literal text, image addresses outside the allowed ones are dropped, outward
// links are marked to open in a new window, links that would move the app's own page become
// their text, and task-list check boxes are labelled with their item's text.
void makeTreeSafe(cmark_node* root);

}  // namespace tavrel
