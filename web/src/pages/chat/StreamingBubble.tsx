import { memo } from "preact/compat";
import { useRef } from "preact/hooks";
import { useSlice } from "../../ui/ViewContext";
import type { ChatLiveState } from "./ChatStates";
import { onAnswerActivate } from "./answerJumps";
import { MessageFrame } from "./MessageFrame";
import styles from "./ChatPage.module.css";

// A block whose HTML is unchanged is skipped, so one display frame redraws only the blocks that grew.
const BubbleBlock = memo(function BubbleBlock({ html }: { html: string }) {
  return <div class={styles.bubbleBlock} dangerouslySetInnerHTML={{ __html: html }} />;
});

// A settled block, drawn from its own slice. The slice is cleared when the answer ends, possibly
// a frame before the bubble goes, so the block keeps what it last showed.
function SettledBlock({ slice }: { slice: `chat.block.${string}` }) {
  const value = useSlice(slice);
  const shown = useRef("");
  if (value) shown.current = value.html;
  return <BubbleBlock html={shown.current} />;
}

/** The answer while it streams in, as the core's sanitised HTML blocks, keyed by their stable ids. */
export function StreamingBubble({ live }: { live: ChatLiveState }) {
  return (
    <MessageFrame role="assistant">
      <div
        class={`markdown streaming ${styles.messageBody}`}
        aria-live="polite"
        aria-busy="true"
        onClick={onAnswerActivate}
        onKeyDown={onAnswerActivate}
      >
        {live.bubble.map((block) =>
          typeof block === "number" ? (
            <SettledBlock key={block} slice={`${live.settledSlices}${block}` as `chat.block.${string}`} />
          ) : (
            <BubbleBlock key={block.id} html={block.html} />
          ),
        )}
      </div>
    </MessageFrame>
  );
}
