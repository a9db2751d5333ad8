#pragma once
#include <string_view>

namespace tavrel {

// Whether an answer may keep an image address: relative addresses and the schemes http, https,
// irc, ircs, mailto and xmpp, in any letter case. The scheme is read the way a browser reads it
// (tabs and line breaks anywhere and leading control characters ignored); anything before a
// ':' that is not one of those schemes is refused.
bool isAllowedLinkAddress(std::string_view address);

// What a link in an answer becomes. Only an absolute http or https address or a mailto address
// leaves the app (in a new window, or the system's mail handler); a fragment stays inside the
// answer; anything else (relative, scheme-relative "//host", other schemes) would move the
// app's own page, so it is drawn as text.
enum class LinkKind { Outward, InAnswer, Text };
LinkKind linkKindOf(std::string_view address);

}  // namespace tavrel
