import { PlaceholderPage } from "../../ui/PlaceholderPage";

/** Draws the "page.knowledge" slice. */
export function KnowledgePage() {
  return <PlaceholderPage slice="page.knowledge" />;
}
