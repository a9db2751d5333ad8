import { PlaceholderPage } from "../ui/PlaceholderPage";

/** Draws the "page.sessions" slice. */
export function SessionsPage() {
  return <PlaceholderPage slice="page.sessions" />;
}
