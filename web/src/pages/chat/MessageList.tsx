import { memo } from "preact/compat";
import { useEffect, useReducer, useRef } from "preact/hooks";
import { useSlice } from "../../ui/ViewContext";
import { ChatMessageRow } from "./ChatMessageRow";

interface MessageListProps {
  /** Called after the list on screen changed. */
  onChange: () => void;
}

// Parts of a conversation drawn per display frame while it comes in from its end.
const partsPerFrame = 2;

/**
 * Draws the conversation from the "chat.messages" slice's parts. Each part redraws only when its
 * own slice changes, so a new message redraws the last part alone.
 */
export const MessageList = memo(function MessageList({ onChange }: MessageListProps) {
  const parts = useSlice("chat.messages")?.parts ?? 0;
  const from = useDrawnFrom(parts);
  return (
    <>
      {Array.from({ length: parts - from }, (_, at) => (
        <MessagePart key={from + at} part={from + at} onChange={onChange} />
      ))}
    </>
  );
});

/**
 * The first part drawn. A conversation that arrives whole (opened, or shown again) is drawn from
 * its end, the part on screen in the first frame, then `partsPerFrame` earlier parts a frame, so
 * that its end paints at once instead of after every row; a conversation that grows by a part
 * draws it at once.
 */
function useDrawnFrom(parts: number): number {
  const from = useRef(0);
  const seen = useRef(0);
  const [, redraw] = useReducer((count: number) => count + 1, 0);
  if (parts > seen.current + 1) from.current = parts - 1;
  from.current = Math.min(from.current, Math.max(parts - 1, 0));
  seen.current = parts;
  const drawing = from.current > 0;
  // From the frame after the end painted, each frame draws the next parts before it paints.
  useEffect(() => {
    if (!drawing) return;
    let frame = requestAnimationFrame(function drawEarlier() {
      from.current = Math.max(0, from.current - partsPerFrame);
      redraw(undefined);
      if (from.current > 0) frame = requestAnimationFrame(drawEarlier);
    });
    return () => cancelAnimationFrame(frame);
  }, [drawing]);
  return from.current;
}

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
