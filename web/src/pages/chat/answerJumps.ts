/**
 * Clicks and Enter inside an answer's Markdown. A jump (a footnote or a "#name" link, drawn by the
 * core with no address) scrolls to its target inside the same answer; the route never changes.
 * Any other link that would load a page in the app's own tab is stopped: answers open
 * addresses only in a new window.
 */
export function onAnswerActivate(event: MouseEvent | KeyboardEvent): void {
  if (event.type === "keydown" && (event as KeyboardEvent).key !== "Enter") return;
  const target = event.target as Element | null;
  const link = target?.closest?.("a");
  if (!link) return;
  if (link.hasAttribute("href")) {
    if (link.getAttribute("target") !== "_blank") event.preventDefault();
    return;
  }
  const name = link.getAttribute("data-jump");
  if (name === null) return;
  event.preventDefault();
  const answer = link.closest(".markdown");
  const found = Array.from(answer?.querySelectorAll("[data-jump-target]") ?? []).find(
    (element) => element.getAttribute("data-jump-target") === name,
  );
  if (!(found instanceof HTMLElement)) return;
  found.scrollIntoView({ behavior: "smooth", block: "center" });
  if (!found.hasAttribute("tabindex")) found.setAttribute("tabindex", "-1");
  found.focus({ preventScroll: true });
}
