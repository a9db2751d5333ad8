import { PlaceholderPage } from "../../ui/PlaceholderPage";

/** Draws the "page.history" slice. */
export function HistoryPage() {
  return <PlaceholderPage slice="page.history" />;
}
