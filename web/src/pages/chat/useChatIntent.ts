import type { Args } from "../../bridge/Messages";
import { useView } from "../../ui/ViewContext";

/** Sends the user's intents to the chat page's model. */
export function useChatIntent(): (name: string, args?: Args) => void {
  const view = useView();
  return (name, args = {}) => view.intent("chat", name, args);
}
