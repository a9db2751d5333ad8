import { memo } from "preact/compat";
import { useEffect } from "preact/hooks";
import { useSlice } from "../../ui/ViewContext";
import { StreamingBubble } from "./StreamingBubble";
import { WorkingRow } from "./WorkingRow";

interface LiveAreaProps {
  /** Called after the answer, thinking or the running tools changed on screen (not the ticker). */
  onChange: () => void;
}

/** Draws the "chat.live" slice: the streaming bubble and the working row. */
export const LiveArea = memo(function LiveArea({ onChange }: LiveAreaProps) {
  const live = useSlice("chat.live");
  const bubble = live?.bubble ?? [];
  const last = bubble[bubble.length - 1];
  // The status line names the thinking and the running tools; the elapsed seconds alone move nothing.
  const shown = `${live?.settled ?? 0}:${bubble.length}:${last?.id ?? ""}:${last?.html.length ?? 0}|${live?.working?.status ?? ""}`;
  useEffect(onChange, [shown]);
  if (!live) return null;
  return (
    <>
      {(bubble.length > 0 || live.settled > 0) && <StreamingBubble live={live} />}
      {live.working && <WorkingRow working={live.working} />}
    </>
  );
});
