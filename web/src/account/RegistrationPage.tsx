import { PlaceholderPage } from "../ui/PlaceholderPage";

/** Draws the "page.registration" slice. */
export function RegistrationPage() {
  return <PlaceholderPage slice="page.registration" />;
}
