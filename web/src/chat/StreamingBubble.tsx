import { memo } from "preact/compat";
import { MessageFrame } from "./MessageFrame";

// A block whose HTML is unchanged is skipped, so one display frame redraws only the blocks that grew.
const BubbleBlock = memo(function BubbleBlock({ html }: { html: string }) {
  return <div class="bubble-block" dangerouslySetInnerHTML={{ __html: html }} />;
});

/** The answer while it streams in, as the core's sanitised HTML blocks, keyed by their stable ids. */
export function StreamingBubble({ blocks }: { blocks: { id: number; html: string }[] }) {
  return (
    <MessageFrame role="assistant">
      <div class="markdown message-body streaming" aria-live="polite" aria-busy="true">
        {blocks.map((block) => (
          <BubbleBlock key={block.id} html={block.html} />
        ))}
      </div>
    </MessageFrame>
  );
}
