// The JavaScript anchor of csv_profile_bench: the file's text parsed with papaparse (delimiter
// detected, blank rows skipped), as a browser-based client reads an attached CSV, then the same
// profile and summary. A few rounds; prints one JSON line (see anchor_profile.mjs).
// Usage: node csv_profile_anchor.mjs <file.csv> <web folder with node_modules>
import { runProfileAnchor } from "./anchor_profile.mjs";

runProfileAnchor({
  runs: 3,
  reader: (require) => {
    const Papa = require("papaparse");
    return (bytes) => Papa.parse(bytes.toString("utf8").replace(/^\uFEFF/, ""), { skipEmptyLines: "greedy" }).data;
  },
});
