import { useState, useEffect } from "preact/hooks";
import type { Args } from "../../bridge/Messages";
import { useView } from "../../ui/ViewContext";

/** Sends an intent to the settings page. */
export function useSettingsIntent(): (name: string, args?: Args) => void {
  const view = useView();
  return (name, args = {}) => view.intent("settings", name, args);
}

/**
 * A text field's draft: what the user typed, sent to the core as "edit" { field, value }; the
 * core's value replaces it whenever `revision` changes.
 */
export function useDraft(field: string, coreValue: string, revision: number): [string, (value: string) => void] {
  const intent = useSettingsIntent();
  const [draft, setDraft] = useState(coreValue);
  useEffect(() => setDraft(coreValue), [revision]);
  return [
    draft,
    (value: string) => {
      setDraft(value);
      intent("edit", { field, value });
    },
  ];
}
