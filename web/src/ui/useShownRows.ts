import { useRef } from "preact/hooks";

/** A long list's rows, in a slice of their own beside the page's ("page.<id>.rows"), sent only when they change. */
export interface ListRows<Row> {
  version: number;
  rows: Row[];
}

/** What a list page's slice says of its rows: which are shown, by their positions in the rows of `rowsVersion`. */
export interface ShownRows {
  rowsVersion: number;
  /** Positions in the rows, in the order shown. */
  shown: number[];
}

interface Pair<Page, Row> {
  page: Page;
  list: ListRows<Row>;
  rows: Row[];
}

/**
 * The page's state with the rows it shows. The two slices arrive apart: while the positions name
 * rows that have not come yet, or rows come that newer positions have not, the last state that
 * agreed with its rows stays drawn.
 */
export function useShownRows<Page extends ShownRows, Row>(
  page: Page | undefined,
  list: ListRows<Row> | undefined,
): { page: Page; rows: Row[] } | undefined {
  const held = useRef<Pair<Page, Row> | undefined>(undefined);
  const was = held.current;
  if (page && list && page.rowsVersion === list.version && (was?.page !== page || was.list !== list)) {
    const rows: Row[] = [];
    for (const position of page.shown) {
      const row = list.rows[position];
      if (row !== undefined) rows.push(row);
    }
    held.current = { page, list, rows };
  }
  return held.current;
}
