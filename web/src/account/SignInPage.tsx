import { PlaceholderPage } from "../ui/PlaceholderPage";

/** Draws the "page.signIn" slice. */
export function SignInPage() {
  return <PlaceholderPage slice="page.signIn" />;
}
