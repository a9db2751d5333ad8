/*
 * Holds a self-running script that passes the page's text to one WebKit message handler and the
 * addresses of clicked "_blank" links to another.
 */
#include "shell/desktop/page_script.hpp"

namespace tavrel {

const char* pageScript() {
  // The raw string takes nothing from the constants in the header, so its handler names must stay
  // equal to kBridgeHandler and kLinkHandler.
  return R"js((() => {
  const handlers = window.webkit.messageHandlers;
  Object.defineProperty(window, "__TAVREL_INVOKE__", {
    value: Object.freeze({ postMessage(text) { handlers.tavrel.postMessage(String(text)); } }),
    writable: false,
    configurable: false,
  });
  const outward = ["http://", "https://", "mailto:", "tel:"];
  const listen = () => document.body.addEventListener("click", (event) => {
    const link = event.target instanceof Element ? event.target.closest("a") : null;
    if (!(link instanceof HTMLAnchorElement) || link.target !== "_blank") return;
    const address = link.href;
    if (!address || !outward.some((prefix) => address.startsWith(prefix))) return;
    event.preventDefault();
    handlers.tavrelOpenLink.postMessage(address);
  });
  if (document.body) listen();
  else document.addEventListener("DOMContentLoaded", listen, { once: true });
})();
)js";
}

}  // namespace tavrel
