// A signed-in tab that goes away while its pages wait for the service: reloaded as soon as it
// has drawn, closed, or framed by a page on another local port and the frame removed. The web
// host (a dev build, under the sanitizers) must go on without a report.
// Run: node --test tests/e2e/browser (TAVREL_BUILD_DIR).
import assert from "node:assert/strict";
import { createServer } from "node:http";
import { after, before, test } from "node:test";
import { buildDir, launchBrowser, signInToChat, slicesMatchTheView, startServices } from "./services.mjs";

const waitMs = 15000;
const reloads = 20;
const closes = 20;
const frameCycles = 50;

let services;
let browser;
let framer; // a page on another loopback port that frames the app
let framerUrl;

before(async () => {
  services = await startServices(buildDir);
  browser = await launchBrowser();
  framer = createServer((request, answer) => {
    answer.writeHead(200, { "Content-Type": "text/html; charset=utf-8" });
    answer.end("<!doctype html><title>Framer</title><body></body>");
  });
  await new Promise((listening) => framer.listen(0, "127.0.0.1", listening));
  framerUrl = `http://127.0.0.1:${framer.address().port}/`;
});

after(async () => {
  await browser?.close();
  await new Promise((closed) => (framer ? framer.close(closed) : closed()));
  await services?.close();
});

function assertHealthy(when) {
  const health = services.agentHealth();
  assert.deepEqual(health.reports, [], `sanitizer reports ${when}`);
  assert.ok(health.running, `the web host still runs ${when}`);
}

async function drawn(page) {
  await page.getByRole("button", { name: "New chat" }).waitFor({ timeout: waitMs });
}

test("tabs reloaded, closed and unframed mid-request leave the web host unharmed", async () => {
  const context = await browser.newContext({ ignoreHTTPSErrors: true });
  const page = await context.newPage();
  page.setDefaultTimeout(waitMs);
  await signInToChat(page, services);
  await drawn(page);

  for (let i = 0; i < reloads; ++i) {
    await page.reload();
    await drawn(page);
  }
  assertHealthy(`after ${reloads} reloads`);

  for (let i = 0; i < closes; ++i) {
    const tab = await context.newPage();
    await tab.goto(`${services.entry}#/`);
    await drawn(tab);
    await tab.close();
  }
  assertHealthy(`after ${closes} closes`);

  const host = await context.newPage();
  await host.goto(framerUrl);
  for (let i = 0; i < frameCycles; ++i) {
    await host.evaluate(
      (address) =>
        new Promise((loaded) => {
          const frame = document.createElement("iframe");
          frame.addEventListener("load", loaded, { once: true });
          frame.src = address;
          document.body.append(frame);
        }),
      `${services.entry}#/`,
    );
    await host.evaluate(() => document.querySelector("iframe").remove());
  }
  // A tab drawn afresh shows the web host served everything that went before.
  await page.reload();
  await drawn(page);
  assertHealthy(`after ${frameCycles} frame cycles`);
  await context.close();
});

test("every slice the core published matches the view's types", slicesMatchTheView);
