// The view's fixed texts live in one table (src/ui/texts.ts): no component writes a text of its
// own, and every text of the table is shown somewhere.
import assert from "node:assert/strict";
import { readdirSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { test } from "node:test";
import { texts } from "../src/ui/texts";
import { looseTexts } from "./looseTexts";

const tableFile = join("src", "ui", "texts.ts");
// Pages written while the table came in; each leaves this list once its texts are in the table.
const notYetChecked = ["insights", "history", "data", "knowledge", "integrations", "reports", "settings"].map((page) =>
  join("src", "pages", page),
);

function viewSources(): string[] {
  return readdirSync("src", { recursive: true, encoding: "utf8" })
    .map((name) => join("src", name))
    .filter((file) => /\.tsx?$/.test(file) && !file.endsWith(".d.ts") && file !== tableFile)
    .filter((file) => !notYetChecked.some((folder) => file.startsWith(folder + "/")))
    .sort();
}

test("no component of the view writes a text of its own", () => {
  const sources = viewSources();
  assert.ok(sources.some((file) => file.endsWith("Composer.tsx")), "the chat's components are read");
  const loose = sources.flatMap((file) =>
    looseTexts(file, readFileSync(file, "utf8")).map(({ line, text }) => `${file}:${line}: ${JSON.stringify(text)}`),
  );
  assert.deepEqual(loose, [], "these texts belong in src/ui/texts.ts");
});

test("a text written in a component is found wherever the user would read it", () => {
  const cases: { planted: string; found: string[] }[] = [
    { planted: `const a = <p>Drop files</p>;`, found: ["Drop files"] },
    { planted: `const a = <p>\n  Build: {stamp}\n</p>;`, found: ["Build:"] },
    { planted: `const a = <button aria-label="Close">x</button>;`, found: ["Close", "x"] },
    { planted: `const a = <input title={"Send"} placeholder='Your name' />;`, found: ["Send", "Your name"] },
    { planted: `const a = <input alt="Logo" aria-description="More" />;`, found: ["Logo", "More"] },
    { planted: "const a = <b aria-label={`Remove ${name}`} />;", found: ["Remove …"] },
    { planted: `const a = <Field label="Email" name="email" type="email" />;`, found: ["Email"] },
    { planted: `const a = <p>{open ? "Hide" : \`\${n} more\`}</p>;`, found: ["Hide", "… more"] },
    { planted: `const a = <p>{name ?? (mine ? "You" : "Tavrel")}</p>;`, found: ["You", "Tavrel"] },
    { planted: `const a = <>{busy && "Working"}{error || "Failed"}{"Total: " + n}</>;`, found: ["Working", "Failed", "Total: "] },
    { planted: `const a = <p title={(fallback as string) || "Tip"} />;`, found: ["Tip"] },
    { planted: `const modes = [{ mode: "agent", label: "Agent", tooltip: "Many steps" }];`, found: ["Agent", "Many steps"] },
    { planted: `const props = { "aria-label": "Your answer", class: "answer" };`, found: ["Your answer"] },
    {
      planted: `const choice = (name: string, label: string) => <label>{label}</label>;\nconst a = choice("feed", "Include in AI Feed");`,
      found: ["Include in AI Feed"],
    },
    { planted: `function Frame({ title = "Untitled" }: { title?: string }) { return <h1>{title}</h1>; }`, found: ["Untitled"] },
    { planted: `function row(label = "Row") { return label; }\nconst a = row();`, found: ["Row"] },
  ];
  for (const { planted, found } of cases) {
    assert.deepEqual(
      looseTexts("Planted.tsx", planted).map(({ text }) => text),
      found,
      planted,
    );
  }
});

test("the names, classes, layout and table texts of a component are not taken for loose texts", () => {
  const clean = `
    import styles from "./X.module.css";
    const focusable = "a[href], button:not(:disabled)";
    export function X({ page }: { page: { title: string; busy: boolean } }) {
      const view = useView();
      if (document.documentElement.classList.contains("dark")) view.intent("chat", "send", { text: page.title });
      return (
        <section class={\`chat-card \${styles.card}\`} aria-labelledby="x-title" data-level="high">
          <img src="/logo.png" alt="" width={32} />
          <h2 id="x-title" class="card-title">{page.title}</h2>
          <p>
            {texts.registration.signingIn(page.title)}{" "}
            <a class="link-button" href="#/auth">{texts.registration.signInHere}</a>.
          </p>
          <input type="password" name="password" autoComplete="new-password" aria-label={texts.signIn.password} />
          <span>{page.busy ? "…" : " · "}</span>
          <p>{page.title === "x" ? texts.common.send : null}</p>
        </section>
      );
    }`;
  assert.deepEqual(looseTexts("Clean.tsx", clean), []);
});

test("a text planted in a real component fails the check", () => {
  const file = join("src", "pages", "chat", "Composer.tsx");
  const source = readFileSync(file, "utf8");
  const planted = source.replace("{texts.composer.note}", "Answers come from your live workspace.");
  assert.notEqual(planted, source, "the composer shows its note from the table");
  assert.deepEqual(looseTexts(file, source), []);
  assert.deepEqual(
    looseTexts(file, planted).map(({ text }) => text),
    ["Answers come from your live workspace."],
  );
});

test("every text of the table is shown by some component", () => {
  const used = new Set(viewSources().flatMap((file) => Array.from(readFileSync(file, "utf8").matchAll(/\btexts\.(\w+)\.(\w+)/g), (match) => `${match[1]}.${match[2]}`)));
  const declared = Object.entries(texts).flatMap(([group, entries]) => Object.keys(entries).map((name) => `${group}.${name}`));
  assert.deepEqual(
    declared.filter((name) => !used.has(name)),
    [],
    "texts no component reads",
  );
});
