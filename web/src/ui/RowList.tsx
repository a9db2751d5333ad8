import type { ComponentChildren } from "preact";
import { LoaderCircle } from "lucide-preact";
import { useLayoutEffect, useRef, useState } from "preact/hooks";
import { classes } from "./classes";
import { type RowKeyActions, useRowKeys } from "./useRowKeys";
import styles from "./RowList.module.css";

/** Rows drawn beyond each edge of the scrolled view, so that a row the keyboard moves to is there. */
const overscan = 5;
/** Rows drawn before the first row has been measured: a screenful of the smallest rows. */
const firstCount = 24;

interface Drawn {
  first: number;
  count: number;
  /** From one row's top to the next one's, in pixels; 0 until measured. */
  stride: number;
}

/**
 * A list of rows of which only those in and near the scrolled view are drawn: the others stand as
 * the list's padding, one row's height each (rows of a list are alike in height). A list of
 * thousands of rows then costs the view what a screenful does, to draw and to filter.
 */
export function RowList<Row>(props: {
  label: string;
  rows: readonly Row[];
  rowKey: (row: Row) => string;
  /** The page's own style of a row, beside the shared one. */
  rowClass?: string;
  keys?: RowKeyActions;
  children: (row: Row) => ComponentChildren;
}) {
  const list = useRef<HTMLUListElement>(null);
  const [drawn, setDrawn] = useState<Drawn>({ first: 0, count: firstCount, stride: 0 });
  const total = props.rows.length;
  const totalNow = useRef(total);
  totalNow.current = total;

  // Measured once drawn and on each scroll or resize, never when only the rows change: the list's
  // geometry stays, and a measure would force a layout of the page on every keystroke of a filter.
  useLayoutEffect(() => {
    const element = list.current;
    if (!element) return;
    const scroller = scrollParentOf(element);
    const measure = () => {
      const total = totalNow.current;
      const items = element.children;
      if (items.length === 0) return;
      const top = items[0]!.getBoundingClientRect();
      const stride =
        items.length > 1
          ? (items[items.length - 1]!.getBoundingClientRect().top - top.top) / (items.length - 1)
          : top.height + (parseFloat(getComputedStyle(element).rowGap) || 0);
      if (!(stride > 0)) return;
      const listTop = element.getBoundingClientRect().top;
      const view = scroller ? scroller.getBoundingClientRect() : { top: 0, bottom: window.innerHeight };
      const from = Math.max(0, view.top - listTop);
      const to = Math.max(from, view.bottom - listTop);
      const first = Math.max(0, Math.min(total - 1, Math.floor(from / stride) - overscan));
      const count = Math.ceil(to / stride) + overscan - first;
      setDrawn((was) =>
        was.first === first && was.count === count && Math.abs(was.stride - stride) < 0.5 ? was : { first, count, stride },
      );
    };
    measure();
    const target: EventTarget = scroller ?? window;
    target.addEventListener("scroll", measure, { passive: true });
    const resized = new ResizeObserver(measure);
    resized.observe(scroller ?? document.documentElement);
    return () => {
      target.removeEventListener("scroll", measure);
      resized.disconnect();
    };
  }, []);

  const first = Math.max(0, Math.min(drawn.first, total - 1));
  const end = Math.min(total, first + drawn.count);
  return (
    <ul
      ref={list}
      class={styles.list}
      aria-label={props.label}
      onKeyDown={useRowKeys(props.keys)}
      style={{ paddingTop: `${first * drawn.stride}px`, paddingBottom: `${(total - end) * drawn.stride}px` }}
    >
      {props.rows.slice(first, end).map((row, index) => (
        <li
          key={props.rowKey(row)}
          class={classes("card", styles.row, props.rowClass)}
          aria-setsize={total}
          aria-posinset={first + index + 1}
        >
          {props.children(row)}
        </li>
      ))}
    </ul>
  );
}

/** The line that stands for the rows while they load: a spinner and the core's text. */
export function ListLoading({ text }: { text: string }) {
  return (
    <p class={styles.status} role="status">
      <LoaderCircle size={18} aria-hidden="true" class="spin" />
      {text}
    </p>
  );
}

/** The bordered box that stands for a list without rows. */
export function ListEmpty({ children }: { children: ComponentChildren }) {
  return <p class={styles.empty}>{children}</p>;
}

/** The shared parts of a row's text: `name`, `nameLine`, `badge`, `detail`, and `delete` for its button. */
export const rowParts = styles;

function scrollParentOf(element: HTMLElement): HTMLElement | null {
  for (let parent = element.parentElement; parent; parent = parent.parentElement) {
    const overflow = getComputedStyle(parent).overflowY;
    if (overflow === "auto" || overflow === "scroll") return parent;
  }
  return null;
}
