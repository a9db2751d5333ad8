#pragma once

#include <webkit/webkit.h>

namespace tavrel {

// Measurement hook for the startup benchmark: when TAVREL_REPORT_FIRST_PAINT is set, prints
// "first-paint-ms <ms since process start>" to stdout once the view's first page has loaded and
// a frame showing its text has been painted. Does nothing otherwise.
void reportFirstPaintWhenAsked(WebKitWebView* view);

}  // namespace tavrel
