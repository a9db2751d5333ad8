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

/**
 * The icons as custom properties (`--icon-*`) holding their mask images, for a list's `style`:
 * made on the first call and kept.
 */
export function iconMaskProperties(icons: Record<string, ComponentType<LucideProps>>): () => Record<string, string> {
  let properties: Record<string, string> | undefined;
  return () => (properties ??= Object.fromEntries(Object.entries(icons).map(([name, Icon]) => [name, iconMaskImage(Icon)])));
}
