import { PlaceholderPage } from "../ui/PlaceholderPage";

/** Draws the "page.dataSources" slice. */
export function DataSourcesPage() {
  return <PlaceholderPage slice="page.dataSources" />;
}
