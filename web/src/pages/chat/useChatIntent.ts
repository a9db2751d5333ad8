import type { IntentArgs, IntentName } from "../../bridge/contract";
import { useView } from "../../ui/ViewContext";

/** Sends the user's intents to the chat page's model. */
export function useChatIntent(): <N extends IntentName<"chat">>(name: N, ...args: IntentArgs<"chat", N>) => void {
  const view = useView();
  return (name, ...args) => view.intent("chat", name, ...args);
}
