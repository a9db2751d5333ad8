import { PlaceholderPage } from "../../ui/PlaceholderPage";

/** Draws the "page.settings" slice. */
export function SettingsPage() {
  return <PlaceholderPage slice="page.settings" />;
}
