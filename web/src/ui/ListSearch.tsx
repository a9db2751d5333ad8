import { Search } from "lucide-preact";
import styles from "./ListSearch.module.css";

/** The search box over a list: each keystroke sends the whole text, which the core filters by. */
export function ListSearch(props: {
  label: string;
  placeholder: string;
  value: string;
  /** On a line of its own above the list, or beside other controls. */
  wide?: boolean;
  onInput: (text: string) => void;
}) {
  return (
    <label class={`${styles.search} ${props.wide ? styles.wide : styles.inline}`}>
      <Search size={16} aria-hidden="true" class={styles.icon} />
      <input
        class="text-input"
        type="search"
        aria-label={props.label}
        placeholder={props.placeholder}
        value={props.value}
        onInput={(event) => props.onInput(event.currentTarget.value)}
      />
    </label>
  );
}
