// The JavaScript anchor of chat_frame_bench: renders the answer at each given frame length with
// marked and markdown-it, as a browser-based chat client re-renders its streaming answer, and
// prints the mean milliseconds per frame of each as JSON.
// Usage: node markdown_frame_anchor.mjs <frames.json> <web folder with node_modules>
import { readFileSync } from "node:fs";
import { createRequire } from "node:module";
import { join } from "node:path";
import { pathToFileURL } from "node:url";

const [input, webDir] = process.argv.slice(2);
const { text, frames } = JSON.parse(readFileSync(input, "utf8"));
const bytes = Buffer.from(text, "utf8");
const shown = frames.map((length) => bytes.subarray(0, length).toString("utf8"));

const require = createRequire(join(webDir, "package.json"));
const load = async (name) => import(pathToFileURL(require.resolve(name)).href);
const { marked } = await load("marked");
const MarkdownIt = (await load("markdown-it")).default;
const markdownIt = new MarkdownIt({ html: false, linkify: true });

const renderers = {
  marked: (answer) => marked.parse(answer, { gfm: true, async: false }),
  "markdown-it": (answer) => markdownIt.render(answer),
};

const result = {};
for (const [name, render] of Object.entries(renderers)) {
  for (const answer of shown.slice(0, 10)) render(answer); // warm the JIT up
  let sink = 0;
  const start = process.hrtime.bigint();
  for (const answer of shown) sink += render(answer).length;
  const elapsedMs = Number(process.hrtime.bigint() - start) / 1e6;
  if (sink === 0) throw new Error(`${name} rendered nothing`);
  result[name] = elapsedMs / shown.length;
}
process.stdout.write(JSON.stringify(result) + "\n");
