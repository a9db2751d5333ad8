import { memo } from "preact/compat";
import { useEffect } from "preact/hooks";
import { useSlice } from "../../ui/ViewContext";
import { ChatMessageRow } from "./ChatMessageRow";

interface MessageListProps {
  /** Called after the list on screen changed. */
  onChange: () => void;
}

/** Draws the "chat.messages" slice; it redraws only when that slice changes. */
export const MessageList = memo(function MessageList({ onChange }: MessageListProps) {
  const state = useSlice("chat.messages");
  const messages = state?.messages;
  useEffect(onChange, [messages]);
  if (!messages) return null;
  // Messages carry no id: their order is the conversation's.
  return (
    <>
      {messages.map((message, index) => (
        <ChatMessageRow key={index} message={message} index={index} />
      ))}
    </>
  );
});
