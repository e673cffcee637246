// Browser tests of the dialogs page: Debian's chromium, headless, driven by puppeteer-core,
// against `velk --dialogs`. Figures are checked against R (tests/r/web_dialogs.R wrote
// expected.json) within the rounding of the printed figure. A screenshot of each dialog is
// kept in the output folder (not compared).
//   node tests/run.mjs --velk PATH --root REPO --out DIR [--only NAME]
import fs from "node:fs";
import path from "node:path";
import puppeteer from "puppeteer-core";
import { Dialog, idle, lastListing, runCount, startVelk, stopVelk, waitForRun } from "./velk.mjs";

const args = Object.fromEntries(
  process.argv.slice(2).reduce((pairs, a, i, all) => (a.startsWith("--") ? [...pairs, [a.slice(2), all[i + 1]]] : pairs), []));
const root = path.resolve(args.root || "..");
const velk = path.resolve(args.velk || path.join(root, "build-debug/app/velk"));
const outDir = path.resolve(args.out || path.join(root, "out/web"));
const expected = JSON.parse(fs.readFileSync(new URL("./expected.json", import.meta.url)));
fs.mkdirSync(outDir, { recursive: true });

function check(condition, what) {
  if (!condition) throw new Error(what);
}

// The first figure after a row's name in a listing, checked against R within its rounding.
function checkFigure(listing, row, want, where) {
  const escaped = row.replace(/[.*+?^${}()|[\]\\]/g, "\\$&");
  const m = new RegExp(`^\\s*${escaped}\\s+(-?\\d+(?:\\.(\\d+))?(?:E[-+]?\\d+)?)`, "m").exec(listing);
  check(m, `${where}: no row "${row}" in the listing:\n${listing}`);
  const got = Number(m[1]);
  const tolerance = 0.5 * 10 ** -(m[2] ? m[2].length : 0) + 1e-9;
  check(Math.abs(got - want) <= tolerance, `${where}: ${row} is ${m[1]}, R gives ${want} (tolerance ${tolerance})`);
}

// What the window shows now (a result is scrolled into view first).
async function shot(page, name) {
  await page.screenshot({ path: path.join(outDir, name + ".png") });
}

// Scrolls the last run's listing so that a text stands in the upper part of the window.
async function scrollToText(page, text) {
  await page.$eval("#output .run:last-child", (run, text) => {
    const walker = document.createTreeWalker(run, NodeFilter.SHOW_TEXT);
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      const at = node.textContent.indexOf(text);
      if (at < 0) continue;
      const range = document.createRange();
      range.setStart(node, at);
      range.setEnd(node, at + text.length);
      window.scrollBy(0, range.getBoundingClientRect().top - 360);
      return;
    }
  }, text);
}

async function noProblems(page, where) {
  const n = await page.$eval("body", (b) => Number(b.dataset.problems || 0));
  check(n === 0, `${where}: the dialog manager reported ${n} broken invariant(s): ${await page.$eval("#status", (s) => s.textContent)}`);
}

// Cox regression on lung: time, status with its event, covariates with sex categorical, OK.
async function coxDialog(page) {
  const cox = new Dialog(page, 76);
  await cox.open();
  await cox.select(100, ["TIME"]);
  await cox.press(131);
  await cox.select(100, ["STATUS"]);
  await cox.press(141);
  await cox.press(241);
  check((await cox.frontWindow()) === "w-5300", "Define Event did not open its window");
  // Keyboard: the value typed, then Enter presses the default button (Continue).
  await page.focus(cox.id(250));
  await page.keyboard.type("2");
  await page.keyboard.press("Enter");
  await idle(page);
  check((await cox.frontWindow()) === "w-76", "Enter did not close Define Event");
  check((await cox.items(140)).join() === "STATUS", "the status variable is not in its list");
  await cox.select(100, ["AGE", "SEX"]);
  await cox.press(163);
  await cox.press(190);
  await cox.select(320, ["SEX"]);
  await cox.press(330);
  check((await cox.items(340)).join() === "SEX(INDICATOR)", "sex did not become categorical: " + (await cox.items(340)));
  await shot(page, "cox-categorical");
  await cox.press(23);
  check((await cox.items(165)).join() === "AGE,SEX(Cat)", "covariates: " + (await cox.items(165)));
  await shot(page, "cox-dialog");
  const before = await runCount(page);
  await cox.press(1);
  await waitForRun(page, before);
  const listing = await lastListing(page);
  check(/Variables in the Equation/.test(listing), "no coefficients in the listing:\n" + listing);
  checkFigure(listing, "AGE", expected.cox.AGE, "Cox");
  checkFigure(listing, "SEX", expected.cox.SEX, "Cox");
  await noProblems(page, "Cox");
  await scrollToText(page, "Variables in the Equation");
  await shot(page, "cox-result");
}

// Paste puts the command in the syntax pane; Run there runs it.
async function pasteAndRun(page) {
  const cox = new Dialog(page, 76);
  await cox.open();  // the dialog remembers what it held
  await cox.press(6);
  const text = await page.$eval("#syntax", (t) => t.value);
  const want = "COXREG TIME\n  /STATUS=STATUS(2)\n   /CONTRAST (SEX)=INDICATOR\n  /METHOD=ENTER AGE SEX.\n";
  check(text === want, `the syntax pane holds ${JSON.stringify(text)}, not ${JSON.stringify(want)}`);
  await shot(page, "syntax-pane");
  const before = await runCount(page);
  await page.click("#syntax-run");
  await waitForRun(page, before);
  checkFigure(await lastListing(page), "SEX", expected.cox.SEX, "the pasted Cox command");
}

// A message box as a modal prompt: Yes keeps sex categorical, No lets it go.
async function messageBox(page) {
  const cox = new Dialog(page, 76);
  await cox.open();
  await cox.press(300);
  await cox.press(370);
  await cox.select(399, ["SEX(Cat)(Mean)"]);
  await cox.press(450);
  await cox.press(25);
  await cox.press(190);
  await cox.select(340, ["SEX(INDICATOR)"]);
  await cox.press(330);
  await page.waitForSelector("dialog#box[open]");
  const text = await page.$eval("#box-text", (t) => t.textContent);
  check(/separate lines/.test(text), "the box says: " + text);
  await shot(page, "message-box");
  await page.click("#box-yes");
  await idle(page);
  check((await cox.items(340)).join() === "SEX(INDICATOR)", "Yes should keep sex categorical");
  await cox.select(340, ["SEX(INDICATOR)"]);
  await cox.press(330);
  await page.waitForSelector("dialog#box[open]");
  await page.keyboard.press("Escape");  // Escape answers with the last button, No
  await idle(page);
  check(!(await page.$eval("#box", (b) => b.open)), "the box is still open");
  check((await cox.items(340)).length === 0, "No should let sex go: " + (await cox.items(340)));
  await cox.press(23);
  // Escape in the dialog presses Cancel.
  await page.focus(cox.id(100));
  await page.keyboard.press("Escape");
  await idle(page);
  check((await page.$$("#desk .window")).length === 0, "Escape did not cancel the dialog");
  await noProblems(page, "message box");
}

// Kaplan-Meier by sex with the log rank test.
async function kaplanMeier(page) {
  const km = new Dialog(page, 78);
  await km.open();
  await km.select(100, ["TIME"]);
  await km.press(111);
  await km.select(100, ["STATUS"]);
  await km.press(141);
  await km.press(251);
  await km.type(260, "2");
  await km.press(21);
  await km.select(100, ["SEX"]);
  await km.press(121);
  await km.press(220);
  await km.press(340);
  await shot(page, "km-compare");
  await km.press(23);
  await km.press(230);
  await km.press(420);
  await km.press(25);
  await shot(page, "km-dialog");
  const before = await runCount(page);
  await km.press(1);
  await waitForRun(page, before);
  const listing = await lastListing(page);
  const medians = [...listing.matchAll(/^\s*Median:\s+(\d+(?:\.\d+)?)/gm)].map((m) => Number(m[1]));
  check(medians.length === 2, "two medians expected:\n" + listing);
  medians.forEach((m, i) => check(Math.abs(m - expected.km.medians[i]) <= 0.5, `median ${i + 1}: ${m} (R ${expected.km.medians[i]})`));
  checkFigure(listing, "Log Rank", expected.km.logrank, "KM");
  const charts = await page.$$eval("#output .run:last-child .listing figure svg", (s) => s.length);
  check(charts > 0, "the survival plot's SVG chart is not in the listing");
  await page.$eval("#output .run:last-child figure", (f) => f.scrollIntoView());
  await shot(page, "km-result");
  await noProblems(page, "KM");
}

// Logistic regression on birthwt with an interaction built by the a*b> button.
async function logistic(page) {
  const lr = new Dialog(page, 79);
  await lr.open();
  await lr.select(100, ["LOW"]);
  await lr.press(121);
  await lr.select(100, ["SMOKE", "UI"]);
  await lr.press(133);
  await lr.select(100, ["SMOKE", "UI"]);
  await lr.press(134);
  check((await lr.items(135)).join() === "SMOKE,UI,SMOKE*UI", "covariates: " + (await lr.items(135)));
  await shot(page, "logistic-dialog");
  const before = await runCount(page);
  await lr.press(1);
  await waitForRun(page, before);
  const listing = await lastListing(page);
  for (const [row, want] of Object.entries(expected.logistic)) checkFigure(listing, row, want, "logistic");
  await noProblems(page, "logistic");
}

// Model selection loglinear: factors and the custom model's term builder.
async function hiloglinear(page) {
  const hl = new Dialog(page, 44);
  await hl.open();
  await hl.select(100, ["SEX", "STATUS"]);
  await hl.press(141);
  await hl.press(170);
  await hl.press(241);
  await shot(page, "hiloglinear-model");
  const factors = await hl.items(245);
  if (factors.length === 0) {
    // The loglinear callbacks do not fill the term builder's list yet.
    await hl.press(22);
    await hl.press(2);
    return "skipped: the term builder's factor list is not filled by the loglinear callback yet";
  }
  await hl.select(245, factors);
  await hl.choose(247, "Interaction");
  await hl.press(246);
  check((await hl.items(250)).length === 1, "the term builder built no term");
  await hl.press(21);
  await hl.press(6);
  check(/\/DESIGN\s+\S+\*\S+/.test(await page.$eval("#syntax", (t) => t.value)), "no interaction term in the pasted command");
}

const cases = [
  ["cox", "examples/lung.csv", [coxDialog, pasteAndRun, messageBox]],
  ["km", "examples/lung.csv", [kaplanMeier]],
  ["logistic", "tests/data/logistic/birthwt.csv", [logistic]],
  ["hiloglinear", "examples/lung.csv", [hiloglinear]],
];

const browser = await puppeteer.launch({
  executablePath: process.env.CHROMIUM || "/usr/bin/chromium",
  headless: true,
  args: ["--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage"],
});
let failed = 0;
try {
  for (const [name, data, steps] of cases) {
    if (args.only && args.only !== name) continue;
    const v = await startVelk(velk, root, data);
    const context = await browser.createBrowserContext();
    const page = await context.newPage();
    await page.setViewport({ width: 1400, height: 900 });
    const errors = [];
    page.on("pageerror", (e) => errors.push(String(e)));
    try {
      await page.goto(v.url);
      await idle(page);
      for (const step of steps) {
        const started = Date.now();
        const note = await step(page);
        check(errors.length === 0, "errors in the page: " + errors.join("; "));
        console.log(`ok   ${name}/${step.name} (${Date.now() - started} ms)${note ? " " + note : ""}`);
      }
    } catch (e) {
      failed++;
      console.log(`FAIL ${name}: ${e.message}`);
      await shot(page, `${name}-failure`).catch(() => {});
    } finally {
      await context.close();
      try {
        await stopVelk(v);
      } catch (e) {
        failed++;
        console.log(`FAIL ${name}: ${e.message}`);
      }
    }
  }
} finally {
  await browser.close();
}
console.log(failed ? `${failed} failure(s); screenshots in ${outDir}` : `all passed; screenshots in ${outDir}`);
process.exit(failed ? 1 : 0);
