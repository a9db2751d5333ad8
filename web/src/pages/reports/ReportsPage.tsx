import { PlaceholderPage } from "../../ui/PlaceholderPage";

/** Draws the "page.reports" slice. */
export function ReportsPage() {
  return <PlaceholderPage slice="page.reports" />;
}
