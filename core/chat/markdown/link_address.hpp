#pragma once
#include <string_view>

namespace tavrel {

// Whether an answer may keep a link or image address: relative addresses and the schemes
// http, https, irc, ircs, mailto and xmpp, in any letter case. The scheme is read the way a
// browser reads it (tabs and line breaks anywhere and leading control characters ignored);
// anything before a ':' that is not one of those schemes is refused.
bool isAllowedLinkAddress(std::string_view address);

// Whether the address is an http or https one, opened in the system browser.
bool isWebAddress(std::string_view address);

}  // namespace tavrel
