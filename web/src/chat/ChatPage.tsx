import { PlaceholderPage } from "../ui/PlaceholderPage";

/** Draws the "page.chat" slice. */
export function ChatPage() {
  return <PlaceholderPage slice="page.chat" />;
}
