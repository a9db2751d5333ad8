/** What keys do on a row, given its id: F2 (rename) and Delete. */
export interface RowKeyActions {
  F2?: (id: string) => void;
  Delete?: (id: string) => void;
}

/**
 * The keyboard of a list of rows, for its onKeyDown: Up and Down move between the rows' focus
 * targets (the elements marked `data-row-id`), F2 and Delete call their action for the row in focus.
 */
export function useRowKeys(actions: RowKeyActions | undefined): ((event: KeyboardEvent) => void) | undefined {
  if (!actions) return undefined;
  return (event) => {
    const target = event.target as HTMLElement;
    const id = target.dataset["rowId"];
    const list = event.currentTarget as HTMLElement;
    if (!id) return;
    if (event.key === "ArrowDown" || event.key === "ArrowUp") {
      event.preventDefault();
      const targets = Array.from(list.querySelectorAll<HTMLElement>("[data-row-id]"));
      const at = targets.indexOf(target) + (event.key === "ArrowDown" ? 1 : -1);
      targets[Math.max(0, Math.min(targets.length - 1, at))]?.focus();
      return;
    }
    const action = event.key === "F2" ? actions.F2 : event.key === "Delete" ? actions.Delete : undefined;
    if (!action) return;
    event.preventDefault();
    action(id);
  };
}
