// Compiles tests/*.test.ts(x) with esbuild into a temporary folder and runs them with node --test.
import { build } from "esbuild";
import { spawnSync } from "node:child_process";
import { mkdtempSync, readdirSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

const tests = readdirSync("tests")
  .filter((name) => /\.test\.tsx?$/.test(name))
  .map((name) => join("tests", name));
const outdir = mkdtempSync(join(tmpdir(), "tavrel-view-tests-"));
try {
  await build({
    entryPoints: tests,
    outdir,
    outExtension: { ".js": ".mjs" },
    bundle: true,
    platform: "node",
    format: "esm",
    target: ["node20"],
    jsx: "automatic",
    jsxImportSource: "preact",
    define: { __BUILD_TIME__: JSON.stringify("2024-01-01T00:00:00.000Z") },
    // Bundled CommonJS packages (the test DOM's WebSocket) require Node's built-in modules.
    banner: { js: 'import { createRequire } from "node:module"; const require = createRequire(import.meta.url);' },
    logLevel: "warning",
  });
  // The style sheets the components import come out beside the tests.
  const files = readdirSync(outdir)
    .filter((name) => name.endsWith(".mjs"))
    .map((name) => join(outdir, name));
  const run = spawnSync(process.execPath, ["--test", ...files], { stdio: "inherit" });
  process.exitCode = run.status ?? 1;
} finally {
  rmSync(outdir, { recursive: true, force: true });
}
