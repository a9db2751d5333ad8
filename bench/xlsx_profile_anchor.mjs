// The JavaScript anchor of xlsx_profile_bench and xls_profile_bench: the workbook (XLSX or XLS)
// read with the `xlsx` package (SheetJS) and its first sheet turned into formatted texts with
// sheet_to_json, as a browser-based client reads an attached workbook, then the same profile and
// summary. One round (it takes seconds to tens of seconds); prints one JSON line (see
// anchor_profile.mjs).
// Usage: node xlsx_profile_anchor.mjs <workbook file> <web folder with node_modules>
import { runProfileAnchor } from "./anchor_profile.mjs";

runProfileAnchor({
  reader: (require) => {
    const XLSX = require("xlsx");
    return (bytes) => {
      const workbook = XLSX.read(bytes, { type: "buffer" });
      const sheet = workbook.Sheets[workbook.SheetNames[0]];
      return XLSX.utils.sheet_to_json(sheet, { header: 1, raw: false, defval: "", blankrows: false });
    };
  },
});
