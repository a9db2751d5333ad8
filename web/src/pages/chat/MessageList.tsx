import { memo } from "preact/compat";
import { useEffect } from "preact/hooks";
import { useSlice } from "../../ui/ViewContext";
import { ChatMessageRow } from "./ChatMessageRow";

interface MessageListProps {
  /** Called after the list on screen changed. */
  onChange: () => void;
}

/**
 * Draws the conversation from the "chat.messages" slice's parts. Each part redraws only when its
 * own slice changes, so a new message redraws the last part alone.
 */
export const MessageList = memo(function MessageList({ onChange }: MessageListProps) {
  const parts = useSlice("chat.messages")?.parts ?? 0;
  return (
    <>
      {Array.from({ length: parts }, (_, part) => (
        <MessagePart key={part} part={part} onChange={onChange} />
      ))}
    </>
  );
});

const MessagePart = memo(function MessagePart({ part, onChange }: { part: number } & MessageListProps) {
  const state = useSlice(`chat.messages.${part}`);
  const messages = state?.messages;
  useEffect(onChange, [messages]);
  if (!state || !messages) return null;
  // Messages carry no id: their order is the conversation's.
  return (
    <>
      {messages.map((message, index) => (
        <ChatMessageRow key={index} message={message} index={state.first + index} />
      ))}
    </>
  );
});
