import { PlaceholderPage } from "../../ui/PlaceholderPage";

/** Draws the "page.integrations" slice. */
export function IntegrationsPage() {
  return <PlaceholderPage slice="page.integrations" />;
}
