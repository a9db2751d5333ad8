// The profile a browser-based client would write in JavaScript for a table of cell texts (header
// row first), shared by the file anchors: kinds from the first 500 non-empty values, distinct and
// top 5 among the first 10000, missing, min/max/sum/mean of number columns, first/last of date
// columns, and the summary text sent to the agent. runProfileAnchor times it on a file and
// prints one JSON line for the C++ bench.
import { readFileSync } from "node:fs";
import { createRequire } from "node:module";
import { basename, resolve } from "node:path";

const KIND_SAMPLE = 500;
const COUNTED_VALUES = 10000;
const TOP_VALUES = 5;
const LISTED_TOP_VALUES = 3;
const LISTED_FIELDS = 60;
const SAMPLE_ROWS = 5;
const CUT_CHARACTERS = 60;
const SUMMARY_CHARACTERS = 8000;
const KIND_SHARE = 0.9;

const MONTHS = ["jan", "feb", "mar", "apr", "may", "jun", "jul", "aug", "sep", "oct", "nov", "dec"];
const TIME = String.raw`(\d{1,2}):(\d{2})(?::(\d{2})(?:\.(\d+))?)?(?: ?([AaPp][Mm]))?(Z|[+-]\d{2}(?::?\d{2})?)?`;
const YEAR_MONTH = /^(\d{4})-(\d{1,2})$/;
const YEAR_FIRST = new RegExp(String.raw`^(\d{4})([-/])(\d{1,2})\2(\d{1,2})(?:[Tt ]${TIME})?$`);
const MONTH_FIRST = new RegExp(String.raw`^(\d{1,2})/(\d{1,2})/(\d{4}|\d{2})(?: ${TIME})?$`);
const MONTH_NAMED = new RegExp(String.raw`^(\d{1,2})-([A-Za-z]{3,9})-(\d{4}|\d{2})(?: ${TIME})?$`);
const PLAIN_NUMBER = /^-?\d+(\.\d+)?$/;
const DECORATIONS = /[\s,()$€£¥%]/g;
const BOOLEAN = /^(true|false|yes|no)$/i;

export function parseNumber(text) {
  const digits = text.replace(DECORATIONS, "");
  if (!PLAIN_NUMBER.test(digits)) return null;
  const value = Number(digits);
  return text.startsWith("(") && text.endsWith(")") ? -Math.abs(value) : value;
}

function instant(year, month, day, time) {
  let [hour, minute, second, fraction, meridiem, zone] = time;
  hour = Number(hour ?? 0);
  if (meridiem) {
    if (hour < 1 || hour > 12) return null;
    hour = (hour % 12) + (meridiem.toLowerCase() === "pm" ? 12 : 0);
  }
  minute = Number(minute ?? 0);
  second = Number(second ?? 0);
  const millis = fraction ? Number(fraction.slice(0, 3).padEnd(3, "0")) : 0;
  if (month < 1 || month > 12 || day < 1 || hour > 23 || minute > 59 || second > 59) return null;
  const date = new Date(Date.UTC(year, month - 1, day, hour, minute, second, millis));
  if (date.getUTCDate() !== day) return null;
  let offset = 0;
  if (zone && zone !== "Z") {
    const sign = zone[0] === "-" ? -1 : 1;
    const [hours, minutes = "0"] = zone.slice(1).replace(":", "").match(/^(\d{2})(\d{2})?$/).slice(1);
    offset = sign * (Number(hours) * 60 + Number(minutes)) * 60000;
  }
  return date.getTime() - offset;
}

const fullYear = (text) => (text.length === 4 ? Number(text) : Number(text) + (Number(text) < 50 ? 2000 : 1900));

export function parseDate(text) {
  if (!/[-/]/.test(text) || PLAIN_NUMBER.test(text)) return null;
  let match = YEAR_MONTH.exec(text);
  if (match) return instant(Number(match[1]), Number(match[2]), 1, []);
  if ((match = YEAR_FIRST.exec(text)))
    return instant(Number(match[1]), Number(match[3]), Number(match[4]), match.slice(5));
  if ((match = MONTH_FIRST.exec(text)))
    return instant(fullYear(match[3]), Number(match[1]), Number(match[2]), match.slice(4));
  if ((match = MONTH_NAMED.exec(text))) {
    const name = match[2].toLowerCase();
    const month = MONTHS.findIndex((short) => name.startsWith(short)) + 1;
    if (month === 0) return null;
    return instant(fullYear(match[3]), month, Number(match[1]), match.slice(4));
  }
  return null;
}

const firstCharacters = (text, count) => Array.from(text).slice(0, count).join("");

function kindOf(values) {
  const sample = [];
  for (const value of values) {
    if (value === "") continue;
    sample.push(value);
    if (sample.length === KIND_SAMPLE) break;
  }
  const share = (test) => sample.filter(test).length / Math.max(1, sample.length);
  if (share((value) => parseNumber(value) !== null) >= KIND_SHARE) return "number";
  if (share((value) => parseDate(value) !== null) >= KIND_SHARE) return "date";
  if (share((value) => BOOLEAN.test(value)) >= KIND_SHARE) return "boolean";
  return "text";
}

function profileColumn(name, values) {
  const field = { name, kind: kindOf(values), missing: 0 };
  const counts = new Map();
  let counted = 0;
  let read = 0;
  let min = Infinity;
  let max = -Infinity;
  let sum = 0;
  let first = null;
  let last = null;
  for (const value of values) {
    if (value === "") {
      field.missing += 1;
      continue;
    }
    if (counted < COUNTED_VALUES) {
      counts.set(value, (counts.get(value) ?? 0) + 1);
      counted += 1;
    }
    if (field.kind === "number") {
      const number = parseNumber(value);
      if (number === null) continue;
      min = Math.min(min, number);
      max = Math.max(max, number);
      sum += number;
      read += 1;
    } else if (field.kind === "date") {
      const time = parseDate(value);
      if (time === null) continue;
      if (first === null || time < first.time) first = { time, value };
      if (last === null || time > last.time) last = { time, value };
    }
  }
  field.distinct = counts.size;
  field.top = [...counts]
    .sort((a, b) => b[1] - a[1])
    .slice(0, TOP_VALUES)
    .map(([value, count]) => ({ value: firstCharacters(value, CUT_CHARACTERS), count }));
  if (read > 0) Object.assign(field, { min, max, sum, mean: sum / read });
  if (first) Object.assign(field, { first: first.value, last: last.value });
  return field;
}

// rows: arrays of cell texts, the header row first.
export function profileTable(sourceName, rows) {
  const headers = (rows[0] ?? []).map((text, column) => (text === "" ? `column_${column + 1}` : text));
  const records = rows.slice(1);
  const fields = headers.map((name, column) =>
    profileColumn(
      name,
      records.map((row) => (row[column] ?? "").trim()),
    ),
  );
  const preview = records.slice(0, SAMPLE_ROWS).map((row) => {
    const record = {};
    headers.forEach((header, column) => {
      const value = row[column] ?? "";
      const kept = firstCharacters(value, CUT_CHARACTERS);
      record[header] = kept.length < value.length ? `${kept}…` : value;
    });
    return record;
  });
  return { sourceName, rowCount: records.length, headers, fields, preview };
}

const grouped = new Intl.NumberFormat("en-US", { maximumFractionDigits: 2 });
function statNumber(value) {
  if (value === undefined || !Number.isFinite(value)) return "—";
  return Math.abs(value) >= 1000 ? grouped.format(value) : String(Math.round(value * 100) / 100);
}

export function attachmentSummary(profile, fileName) {
  const lines = [
    `Attached file (temporary analysis only — NOT saved): ${fileName}`,
    `Rows: ${profile.rowCount}; fields: ${profile.headers.length}`,
    "Field profile:",
  ];
  for (const field of profile.fields.slice(0, LISTED_FIELDS)) {
    let line = `- ${field.name} [${field.kind}]`;
    if (field.kind === "number") {
      line += ` min=${statNumber(field.min)} max=${statNumber(field.max)} mean=${statNumber(field.mean)} sum=${statNumber(field.sum)}`;
    } else if (field.kind === "date") {
      line += ` from=${field.first ?? "—"} to=${field.last ?? "—"}`;
    } else {
      line += ` distinct=${field.distinct}`;
    }
    if (field.top.length > 0)
      line += `; top: ${field.top
        .slice(0, LISTED_TOP_VALUES)
        .map((top) => `${top.value} (${top.count})`)
        .join(", ")}`;
    lines.push(line);
  }
  if (profile.fields.length > LISTED_FIELDS) lines.push(`… ${profile.fields.length - LISTED_FIELDS} more fields`);
  if (profile.preview.length > 0) {
    lines.push(`Sample rows (first ${profile.preview.length}):`);
    for (const record of profile.preview) lines.push(JSON.stringify(record));
  }
  lines.push(
    "Rules: answer from this profile and the sample rows; never print the full dataset or raw rows; do not save, upload or import this file unless the user explicitly asks to.",
  );
  const text = lines.join("\n");
  const kept = firstCharacters(text, SUMMARY_CHARACTERS);
  return kept.length < text.length ? `${kept}\n…` : text;
}

const MiB = 1024 * 1024;

// Reads the file, then times `runs` rounds of reading its rows + profile + summary. reader(require)
// gives the rows reader, require loading from the web folder's node_modules. Prints
// {"ms": fastest, "runsMs": [...], "rows": n, "summaryChars": n, "baseRssMiB": RSS before the
// work, "peakRssMiB": the process's peak RSS}.
export function runProfileAnchor({ reader, runs = 1 }) {
  const [file, webDir] = process.argv.slice(2);
  const readRows = reader(createRequire(resolve(webDir, "package.json")));
  const bytes = readFileSync(file);
  const name = basename(file);
  const baseRss = process.memoryUsage().rss;
  const runsMs = [];
  let result;
  for (let run = 0; run < runs; ++run) {
    const start = process.hrtime.bigint();
    const profile = profileTable(name, readRows(bytes));
    const summary = attachmentSummary(profile, name);
    runsMs.push(Number(process.hrtime.bigint() - start) / 1e6);
    result = { rows: profile.rowCount, summaryChars: summary.length };
  }
  const peakRss = process.resourceUsage().maxRSS * 1024;
  process.stdout.write(
    JSON.stringify({
      ms: Math.min(...runsMs),
      runsMs,
      ...result,
      baseRssMiB: baseRss / MiB,
      peakRssMiB: peakRss / MiB,
    }) + "\n",
  );
}
