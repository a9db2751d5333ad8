import { h, render, type ComponentType } from "preact";
import type { LucideProps } from "lucide-preact";

/**
 * A lucide icon as a CSS image, for `mask-image` on an element painted in its text colour: a list
 * that repeats an icon on every row then draws no SVG elements for it.
 */
export function iconMaskImage(Icon: ComponentType<LucideProps>): string {
  const holder = document.createElement("div");
  render(h(Icon, {}), holder);
  const image = `url("data:image/svg+xml,${encodeURIComponent(holder.innerHTML)}")`;
  render(null, holder);
  return image;
}
