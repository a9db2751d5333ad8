import { useCallback, useRef, useState } from "preact/hooks";

// How far from the bottom a reader still counts as reading the latest.
const atBottomPx = 40;

export interface FollowScroll {
  /** The ref for the scrolling element. */
  scroller: { current: HTMLDivElement | null };
  /** The ref for what it scrolls: a change of its size is followed too. */
  content: (element: HTMLDivElement | null) => void;
  /** The reader has scrolled up, away from the latest. */
  behind: boolean;
  /** Called after the content changed: keeps the end in view while the reader is there. */
  follow: () => void;
  /** Goes to the end and follows it again. */
  jumpToLatest: () => void;
  onScroll: () => void;
}

/**
 * Keeps the end of a growing conversation in view while the reader is at the bottom, and leaves
 * them where they are once they scroll up. The scroll is immediate: a smooth one falls behind an
 * answer that grows every frame. Rows that are drawn only near the viewport take their real height
 * when they come into view, after the move to the end: a change of the content's size is
 * followed as well.
 */
export function useFollowScroll(): FollowScroll {
  const scroller = useRef<HTMLDivElement | null>(null);
  const resized = useRef<ResizeObserver | null>(null);
  const following = useRef(true);
  // Where the view last was, so that only a move upwards counts as the reader leaving the end.
  const lastTop = useRef(0);
  const [behind, setBehind] = useState(false);
  const toEnd = () => {
    const element = scroller.current;
    if (!element) return;
    element.scrollTop = element.scrollHeight - element.clientHeight;
    lastTop.current = element.scrollTop;
  };
  // Whether the reader has left the end: moved up from where the view last was, and not still
  // within reach of the end (content that shrank moves the view up by itself, to the end).
  const readerLeft = (element: HTMLDivElement) =>
    element.scrollTop < lastTop.current - 1 &&
    element.scrollHeight - element.scrollTop - element.clientHeight > atBottomPx;
  const follow = useCallback(() => {
    const element = scroller.current;
    if (!element || !following.current) return;
    // A move the reader made since the view's last one counts even before its scroll event arrives.
    if (readerLeft(element)) {
      following.current = false;
      lastTop.current = element.scrollTop;
      setBehind(true);
      return;
    }
    toEnd();
  }, []);
  const content = useCallback((element: HTMLDivElement | null) => {
    resized.current?.disconnect();
    resized.current = null;
    if (!element) return;
    resized.current = new ResizeObserver(follow);
    resized.current.observe(element);
  }, []);
  const jumpToLatest = useCallback(() => {
    following.current = true;
    setBehind(false);
    toEnd();
  }, []);
  const onScroll = useCallback(() => {
    const element = scroller.current;
    if (!element) return;
    // The scroll event of the view's own move arrives a frame late, when the answer may have grown
    // again: the view is then short of the end without the reader having moved it.
    const atBottom = element.scrollHeight - element.scrollTop - element.clientHeight <= atBottomPx;
    following.current = atBottom || (following.current && !readerLeft(element));
    lastTop.current = element.scrollTop;
    if (following.current) toEnd();
    setBehind(!following.current);
  }, []);
  return { scroller, content, behind, follow, jumpToLatest, onScroll };
}
