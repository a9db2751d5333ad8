// The programs a browser test drives: a tavrel-sandbox with the demo seed and tavrel-agent in
// web host mode on it, each on a free port with its own temporary folders.
import assert from "node:assert/strict";
import { execFileSync, spawn } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { createRequire } from "node:module";
import { dirname, join, resolve } from "node:path";
import { request } from "node:https";
import { createInterface } from "node:readline";
import { fileURLToPath } from "node:url";

const startLimitMs = 30000;

// Resolves with the first line that `match` accepts; the lines before it are kept in `lines`.
// What the program logs is kept too, and shown only when it does not start.
function waitForLine(child, match, lines) {
  const logged = [];
  child.stderr.on("data", (data) => {
    logged.push(data);
    if (logged.length > 200) logged.shift();
  });
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`no ready line in time:\n${lines.join("\n")}`)), startLimitMs);
    const reader = createInterface({ input: child.stdout });
    reader.on("line", (line) => {
      lines.push(line);
      const found = match(line);
      if (found) {
        clearTimeout(timer);
        resolve(found);
      }
    });
    child.on("exit", (code) => {
      clearTimeout(timer);
      reject(new Error(`exited with ${code}:\n${lines.join("\n")}\n${Buffer.concat(logged).toString()}`));
    });
  });
}

function stop(child, signal = "SIGTERM") {
  if (child.exitCode !== null || child.signalCode !== null) return Promise.resolve();
  return new Promise((resolve) => {
    child.once("exit", resolve);
    child.kill(signal);
  });
}

export const root = resolve(dirname(fileURLToPath(import.meta.url)), "../../..");
export const buildDir = resolve(root, process.env.TAVREL_BUILD_DIR ?? "build/dev");

// Every slice value the core sent to a page of this test file, once each (by its JSON text).
const publishedSlices = new Map();

function recordSlices(page) {
  page.on("websocket", (socket) =>
    socket.on("framereceived", ({ payload }) => {
      const message = typeof payload === "string" ? JSON.parse(payload) : null;
      if (message?.type !== "state") return;
      const values = publishedSlices.get(message.slice) ?? new Map();
      values.set(JSON.stringify(message.value), message.value);
      publishedSlices.set(message.slice, values);
    }),
  );
}

/** The last test of a file: each slice value the core sent to its pages matches the view's declared type. */
export async function slicesMatchTheView() {
  assert.ok(publishedSlices.size > 0, "the pages received slices");
  const { sliceChecker } = await import(join(root, "web/tools/sliceTypes.mjs"));
  const checker = sliceChecker();
  const problems = [];
  for (const [slice, values] of publishedSlices)
    for (const value of values.values()) problems.push(...checker.problemsOf(slice, value));
  assert.deepEqual([...new Set(problems)], [], "the core's slices match the view's types");
}

/**
 * Debian's chromium from PATH, driven by playwright-core (which adds --no-sandbox itself); the
 * slices its pages receive are recorded for `slicesMatchTheView`.
 */
export async function launchBrowser() {
  const { chromium } = createRequire(join(root, "web/package.json"))("playwright-core");
  const browser = await chromium.launch({ executablePath: execFileSync("which", ["chromium"], { encoding: "utf8" }).trim() });
  const newContext = browser.newContext.bind(browser);
  browser.newContext = async (options) => {
    const context = await newContext(options);
    context.on("page", recordSlices);
    return context;
  };
  return browser;
}

export const demoPassword = "browser-demo-password";

// How long a step may take before the page counts as stuck. Every wait is on a condition; the
// bound only decides when a stuck page is reported, and the sanitized builds under a loaded
// machine (make test beside other builds) take several times their usual time.
export const waitMs = 60000;

/** tavrel-sandbox on `port` (0: any) with the demo seed and its data in `folder`, once it is ready. */
async function startSandbox(buildDir, folder, port) {
  const sandbox = spawn(
    join(buildDir, "sandbox/tavrel-sandbox"),
    ["--port", String(port), "--seed", "demo", "--demo-password", demoPassword, "--data", join(folder, "sandbox")],
    { stdio: ["ignore", "pipe", "pipe"] },
  );
  const sandboxLines = [];
  await waitForLine(sandbox, (line) => line === "sandbox ready", sandboxLines);
  const exports = Object.fromEntries(
    sandboxLines.filter((line) => line.startsWith("export ")).map((line) => line.slice(7).split(/=(.*)/s).slice(0, 2)),
  );
  return { sandbox, exports };
}

export async function startServices(buildDir) {
  const folder = mkdtempSync(join(tmpdir(), "tavrel-browser-"));
  let { sandbox, exports } = await startSandbox(buildDir, folder, 0);
  const home = join(folder, "home");
  const agent = spawn(join(buildDir, "shell/tavrel-agent"), ["--serve", "--port", "0"], {
    stdio: ["ignore", "pipe", "pipe"],
    env: {
      ...process.env,
      ...exports,
      HOME: home,
      XDG_DATA_HOME: join(home, "data"),
      XDG_STATE_HOME: join(home, "state"),
      XDG_CONFIG_HOME: join(home, "config"),
      XDG_CACHE_HOME: join(home, "cache"),
      ASAN_OPTIONS: "detect_leaks=0",
    },
  });
  // What the agent writes to stderr, for the sanitizers' reports (bounded).
  let agentLog = "";
  agent.stderr.on("data", (data) => {
    agentLog = (agentLog + data).slice(-1 << 20);
  });
  const entry = await waitForLine(agent, (line) => line.match(/serving on (\S+)/)?.[1], []);
  return {
    entry,
    /** The sanitizer reports the agent wrote so far, and whether it still runs. */
    agentHealth: () => ({
      running: agent.exitCode === null && agent.signalCode === null,
      reports: agentLog.split("\n").filter((line) => /AddressSanitizer|LeakSanitizer|runtime error:/.test(line)),
    }),
    sandboxUrl: exports.TAVREL_API_URL.replace(/\/api$/, ""),
    /** The path of an Appwrite collection's documents on the sandbox, for scripting its answers. */
    documentsPath: (collection) =>
      `/v1/databases/${exports.TAVREL_APPWRITE_DATABASE}/collections/${collection}/documents`,
    /** Kills the sandbox; `startSandbox` brings it back on the same address and data. */
    async stopSandbox() {
      await stop(sandbox, "SIGKILL");
    },
    async startSandbox() {
      ({ sandbox } = await startSandbox(buildDir, folder, new URL(exports.TAVREL_API_URL).port));
    },
    async close() {
      await stop(agent);
      await stop(sandbox);
      rmSync(folder, { recursive: true, force: true });
    },
  };
}

/**
 * One POST to the sandbox's control endpoint (a GET without a body), with its decoded answer; its
 * certificate is its own, on loopback.
 */
export function sandboxControl(services, path, body) {
  const url = new URL(`/__sandbox/${path}`, services.sandboxUrl);
  return new Promise((done, fail) => {
    const sent = request(
      url,
      {
        method: body === undefined ? "GET" : "POST",
        rejectUnauthorized: false,
        headers: { "Content-Type": "application/json" },
      },
      (answer) => {
        const chunks = [];
        answer.on("data", (chunk) => chunks.push(chunk));
        answer.on("end", () =>
          answer.statusCode === 200
            ? done(JSON.parse(Buffer.concat(chunks).toString() || "null"))
            : fail(new Error(`${path}: ${answer.statusCode} ${Buffer.concat(chunks)}`)),
        );
      },
    );
    sent.on("error", fail);
    sent.end(body === undefined ? undefined : JSON.stringify(body));
  });
}

/** Signs the demo user in, leaving the page on the chat. */
export async function signIn(page, services) {
  await page.goto(`${services.entry}#/auth`);
  await page.getByLabel("Email").fill("demo@tavrel.test");
  await page.getByLabel("Password").fill(demoPassword);
  await page.locator("form [data-sandbox-recaptcha] input[type=checkbox]").check();
  await page.locator("form [data-sandbox-recaptcha][data-state=verified]").waitFor();
  await page.getByRole("button", { name: "Sign in", exact: true }).click();
  await page.waitForFunction(() => window.location.hash === "#/");
}

/**
 * Signs out from the sidebar. The web host's core holds one session for all its tabs, as a
 * browser shares its cookies, so a test that signed in signs out before the next one starts.
 */
export async function signOut(page) {
  await page.getByRole("button", { name: "Sign out", exact: true }).click();
  await page.waitForFunction(() => window.location.hash === "#/auth");
}

/** Signs the demo user in and passes the chat's human check, leaving the page on the chat. */
export async function signInToChat(page, services) {
  await signIn(page, services);
  await page.getByText("Verify you're human").waitFor();
  // click, not check: the box leaves the page once the check passes, before its state can be read
  await page.locator(".composer-check [data-sandbox-recaptcha] input[type=checkbox]").click();
  await page.locator(".composer-check").waitFor({ state: "detached" });
}

const axeSource = readFileSync(createRequire(join(root, "web/package.json")).resolve("axe-core/axe.min.js"), "utf8");

/**
 * Runs axe-core on the page as it is now and fails on any serious or critical violation. The
 * checker is evaluated through the browser's own debugging channel, so the page's
 * Content-Security-Policy (which refuses inline script) does not stop it.
 */
export async function assertAccessible(page, screen) {
  if (!(await page.evaluate(() => Boolean(window.axe)))) await page.evaluate(axeSource);
  const violations = await page.evaluate(async () => {
    const result = await window.axe.run(document, { resultTypes: ["violations"] });
    return result.violations
      .filter((violation) => violation.impact === "serious" || violation.impact === "critical")
      .map((violation) => ({
        rule: violation.id,
        impact: violation.impact,
        nodes: violation.nodes.map((node) => `${node.target.join(" ")}: ${node.failureSummary}`),
      }));
  });
  assert.deepEqual(violations, [], `accessibility of ${screen}`);
}
