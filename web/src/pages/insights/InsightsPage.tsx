import { PlaceholderPage } from "../../ui/PlaceholderPage";

/** Draws the "page.insights" slice. */
export function InsightsPage() {
  return <PlaceholderPage slice="page.insights" />;
}
