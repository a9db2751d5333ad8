import { PlaceholderPage } from "../ui/PlaceholderPage";

/** Draws the "page.onboarding" slice. */
export function OnboardingPage() {
  return <PlaceholderPage slice="page.onboarding" />;
}
