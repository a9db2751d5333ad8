import { useEffect, useState } from "preact/hooks";
import type { IntentArgs, IntentName } from "../../bridge/contract";
import { useView } from "../../ui/ViewContext";
import type { SettingsField } from "./SettingsState";

/** Sends an intent to the settings page. */
export function useSettingsIntent(): <N extends IntentName<"settings">>(name: N, ...args: IntentArgs<"settings", N>) => void {
  const view = useView();
  return (name, ...args) => view.intent("settings", name, ...args);
}

/**
 * A text field's draft: what the user typed, sent to the core as "edit" { field, value }; the
 * core's value replaces it whenever `revision` changes.
 */
export function useDraft(field: SettingsField, coreValue: string, revision: number): [string, (value: string) => void] {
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
