#pragma once

namespace tavrel {

// The app's own scheme and the one page the window shows.
inline constexpr const char* kAppScheme = "tavrel";
inline constexpr const char* kAppOrigin = "tavrel://localhost";
inline constexpr const char* kEntryPageUri = "tavrel://localhost/index.html";

// The script message handlers the page script talks to: the bridge to the core, and the
// shell's own link opener.
inline constexpr const char* kBridgeHandler = "tavrel";
inline constexpr const char* kLinkHandler = "tavrelOpenLink";

// Runs at document start in the app's page: places the invocation object (the desktop marker)
// and the body click listener that opens "_blank" links outside the window.
const char* pageScript();

}  // namespace tavrel
