// Bundles the view into dist/app.js, one minified ES module, and dist/app.css, the style sheets
// its modules import (the tokens sheet and each component's `*.module.css`, whose class names
// are made local); no source maps.
import { build } from "esbuild";

// A reproducible build takes its stamp from SOURCE_DATE_EPOCH when the packager sets it.
const epoch = process.env.SOURCE_DATE_EPOCH;
const buildTime = epoch ? new Date(Number(epoch) * 1000) : new Date();

await build({
  entryPoints: ["src/main.tsx"],
  outfile: "dist/app.js",
  bundle: true,
  format: "esm",
  minify: true,
  sourcemap: false,
  target: ["es2022"],
  jsx: "automatic",
  jsxImportSource: "preact",
  define: { __BUILD_TIME__: JSON.stringify(buildTime.toISOString()) },
  logLevel: "warning",
});
