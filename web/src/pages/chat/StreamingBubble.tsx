import { memo } from "preact/compat";
import { useRef } from "preact/hooks";
import { useSlice } from "../../ui/ViewContext";
import type { ChatLiveState } from "./ChatStates";
import { onAnswerActivate } from "./answerJumps";
import { MessageFrame } from "./MessageFrame";
import styles from "./ChatPage.module.css";

// Settled blocks are drawn in groups: a full group is never drawn again, so a frame's work does not
// grow with the answer.
const blocksPerGroup = 64;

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

const SettledGroup = memo(function SettledGroup({ prefix, from, to }: { prefix: string; from: number; to: number }) {
  return (
    <>
      {Array.from({ length: to - from }, (_, offset) => (
        <SettledBlock key={from + offset} slice={`${prefix}${from + offset}` as `chat.block.${string}`} />
      ))}
    </>
  );
});

/** The answer while it streams in, as the core's sanitised HTML blocks: the settled ones, then those still growing by id. */
export function StreamingBubble({ live }: { live: ChatLiveState }) {
  const groups = Math.ceil(live.settled / blocksPerGroup);
  return (
    <MessageFrame role="assistant">
      <div
        class={`markdown streaming ${styles.messageBody}`}
        aria-live="polite"
        aria-busy="true"
        onClick={onAnswerActivate}
        onKeyDown={onAnswerActivate}
      >
        {Array.from({ length: groups }, (_, group) => (
          <SettledGroup
            key={`settled-${group}`}
            prefix={live.settledSlices}
            from={group * blocksPerGroup}
            to={Math.min(live.settled, (group + 1) * blocksPerGroup)}
          />
        ))}
        {live.bubble.map((block) => (
          <BubbleBlock key={block.id} html={block.html} />
        ))}
      </div>
    </MessageFrame>
  );
}
