import type { PlaceholderPageName } from "../bridge/contract";
import { useSlice } from "./ViewContext";
import styles from "./PlaceholderPage.module.css";

function shown(value: unknown): string {
  return typeof value === "string" ? value : JSON.stringify(value);
}

/** Draws a page slice as its title and a list of its other fields, until the page has its own drawing. */
export function PlaceholderPage({ slice }: { slice: `page.${PlaceholderPageName}` }) {
  const state = useSlice(slice);
  const fields = typeof state === "object" && state !== null ? Object.entries(state) : [];
  const title = fields.find(([name]) => name === "title");
  return (
    <section class="page">
      {title && <h1 class="page-title">{shown(title[1])}</h1>}
      <dl class={styles.pageFields}>
        {fields
          .filter(([name]) => name !== "title")
          .map(([name, value]) => (
            <div key={name} class={styles.pageField}>
              <dt>{name}</dt>
              <dd>{shown(value)}</dd>
            </div>
          ))}
      </dl>
    </section>
  );
}
