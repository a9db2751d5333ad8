import styles from "./ChatPage.module.css";
/** A table of text cells that scrolls sideways when it is wider than the column. */
export function CellTable({ columns, rows }: { columns: string[]; rows: string[][] }) {
  return (
    <div class={styles.cellTableScroll}>
      <table class={styles.cellTable}>
        <thead>
          <tr>
            {columns.map((column, index) => (
              <th key={index} scope="col">
                {column}
              </th>
            ))}
          </tr>
        </thead>
        <tbody>
          {rows.map((row, rowIndex) => (
            <tr key={rowIndex}>
              {row.map((cell, cellIndex) => (
                <td key={cellIndex}>{cell}</td>
              ))}
            </tr>
          ))}
        </tbody>
      </table>
    </div>
  );
}
