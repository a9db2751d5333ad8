import { PlaceholderPage } from "../../ui/PlaceholderPage";

/** Draws the "page.data" slice. */
export function DataPage() {
  return <PlaceholderPage slice="page.data" />;
}
