import type { Bridge, HelloFields } from "./Bridge";
import type { SizeClass } from "./Messages";
import { pageId } from "./pageId";

// Narrow below 768 px, the same edge as the style sheet's.
const narrowQuery = "(max-width: 767.98px)";

function sizeClass(): SizeClass {
  return window.matchMedia(narrowQuery).matches ? "narrow" : "wide";
}

/** The chat's human check was passed in this window before (session storage survives a reload). */
function humanVerified(): boolean {
  try {
    return window.sessionStorage.getItem("tavrel_human_verified") === "1";
  } catch {
    return false; // storage refused: unverified, as for a new window
  }
}

export function currentHello(): HelloFields {
  return {
    pageId,
    location: { scheme: window.location.protocol.replace(/:$/, ""), host: window.location.host },
    locale: navigator.language,
    timeZone: Intl.DateTimeFormat().resolvedOptions().timeZone,
    sizeClass: sizeClass(),
    humanVerified: humanVerified(),
  };
}

/** Tells the core when the layout class, the visibility or the focus of the window changes. */
export function reportWindowEvents(bridge: Bridge): void {
  window.matchMedia(narrowQuery).addEventListener("change", () => bridge.sayHello());
  document.addEventListener("visibilitychange", () =>
    bridge.send({ type: "visibility", visible: document.visibilityState === "visible" }),
  );
  window.addEventListener("focus", () => bridge.send({ type: "focus", focused: true }));
  window.addEventListener("blur", () => bridge.send({ type: "focus", focused: false }));
}
