// Browser tests of the dialogs page: Debian's chromium, headless, driven by puppeteer-core,
// against `velk --dialogs`. Figures are checked against R (tests/r/web_dialogs.R wrote
// expected.json) within the rounding of the printed figure. A screenshot of each dialog is
// kept in the output folder (not compared).
//   node tests/run.mjs --velk PATH --root REPO --out DIR [--only NAME]
import fs from "node:fs";
import path from "node:path";
import { check, runCases, testOptions } from "./cases.mjs";
import { Dialog, idle, kaplanMeierBySex, lastListing, nonlinearModel, runCount, waitForRun } from "./velk.mjs";

const options = testOptions(process.argv.slice(2), "web");
const { outDir } = options;
const expected = JSON.parse(fs.readFileSync(new URL("./expected.json", import.meta.url)));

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

// Whether the controls stand on one row: their middles at the same height.
async function onOneRow(page, selectors, where) {
  const middles = await Promise.all(selectors.map((sel) => page.$eval(sel, (el) => {
    const r = el.getBoundingClientRect();
    return r.top + r.height / 2;
  })));
  check(Math.max(...middles) - Math.min(...middles) <= 6, `${where}: ${selectors.join(", ")} are not on one row (${middles.map(Math.round)})`);
}

// An arrow stands beside the list it fills: just left of it, at its height.
async function besideList(page, arrow, list, where) {
  const [a, l] = await Promise.all([arrow, list].map((sel) => page.$eval(sel, (el) => {
    const r = el.getBoundingClientRect();
    return { left: r.left, right: r.right, top: r.top, bottom: r.bottom };
  })));
  const gap = l.left - a.right;
  check(gap >= 0 && gap <= 40 && a.top < l.bottom && a.bottom > l.top, `${where}: arrow ${arrow} is not beside ${list} (${JSON.stringify({ a, l })})`);
}

// Cox regression on lung: time, status with its event, covariates with sex categorical, OK.
async function coxDialog(page) {
  await menuByFamily(page);
  const cox = new Dialog(page, 76);
  await cox.open();
  await onOneRow(page, [cox.id(161), cox.id(160), cox.id(162)], "Cox block control");
  await besideList(page, cox.id(163), cox.id(165), "Cox covariates");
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
  check((await cox.items(140)).join() === "STATUS(2)", "the status variable does not show its event: " + (await cox.items(140)));
  await cox.select(100, ["AGE", "SEX"]);
  await cox.press(163);
  await cox.press(190);
  await cox.select(320, ["SEX"]);
  await cox.press(330);
  check((await cox.items(340)).join() === "SEX(INDICATOR)", "sex did not become categorical: " + (await cox.items(340)));
  await labelledControls(page, "Cox Categorical");
  await shot(page, "cox-categorical");
  await cox.press(23);
  check((await cox.items(165)).join() === "AGE,SEX(Cat)", "covariates: " + (await cox.items(165)));
  await labelledControls(page, "Cox");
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

// The menu lists the procedures by family; the dialogs of procedures velk does not have stand
// apart, under "Paste only" (OK cannot run them); a dialog reached only through another (the
// repeated-measures dialog, through Define Factors) is not in it.
async function menuByFamily(page) {
  const menu = await page.$$eval("#menu section", (groups) => groups.map((g) => ({
    title: g.querySelector("h3").textContent,
    pasteOnly: Boolean(g.closest(".paste-only")),
    entries: [...g.querySelectorAll(":scope > ul button")].map((b) => `${b.id}=${b.textContent}`),
  })).filter((g) => g.entries.length));
  const want = [
    { title: "Survival", pasteOnly: false, entries: ["open-76=Cox Regression…", "open-22=Cox Regression with Time-Dependent Covariate…", "open-78=Kaplan-Meier…"] },
    { title: "Regression", pasteOnly: false, entries: ["open-79=Logistic Regression…"] },
    { title: "Loglinear", pasteOnly: false, entries: ["open-44=Model Selection Loglinear Analysis…", "open-43=General Loglinear Analysis…", "open-100=Logit Loglinear Analysis…"] },
    { title: "Regression", pasteOnly: true, entries: ["open-37=Probit Analysis…", "open-36=Nonlinear Regression…"] },
    { title: "Analysis of variance", pasteOnly: true, entries: ["open-28=General Factorial ANOVA…", "open-29=Multivariate ANOVA…", "open-30=Repeated Measures…"] },
  ];
  check(JSON.stringify(menu) === JSON.stringify(want), "the menu is:\n" + JSON.stringify(menu, null, 1));
  const apart = await page.$eval("#menu .paste-only", (g) => g.textContent);
  check(/Paste only/.test(apart), "the paste-only group has no heading: " + apart);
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
  // Escape answers what leaves everything as it was: here Yes, sex stays categorical.
  await cox.select(340, ["SEX(INDICATOR)"]);
  await cox.press(330);
  await page.waitForSelector("dialog#box[open]");
  await page.keyboard.press("Escape");
  await idle(page);
  check(!(await page.$eval("#box", (b) => b.open)), "the box is still open");
  check((await cox.items(340)).join() === "SEX(INDICATOR)", "Escape should keep sex categorical: " + (await cox.items(340)));
  await cox.select(340, ["SEX(INDICATOR)"]);
  await cox.press(330);
  await page.waitForSelector("dialog#box[open]");
  await page.click("#box-no");
  await idle(page);
  check((await cox.items(340)).length === 0, "No should let sex go: " + (await cox.items(340)));
  await cox.press(23);
  // Escape in the dialog presses Cancel.
  await page.focus(cox.id(100));
  await page.keyboard.press("Escape");
  await idle(page);
  check((await page.$$("#desk .window")).length === 0, "Escape did not cancel the dialog");
  await noProblems(page, "message box");
}

// Every control of the open dialog's windows has a name a screen reader can say: its own
// label, or for the arrows the list they move items to (a display is read as its text).
async function labelledControls(page, where) {
  const unnamed = await page.$$eval("#desk .window select, #desk .window input, #desk .window button",
    (els) => els.filter((el) => {
      const name = (el.getAttribute("aria-label") || [...(el.labels || [])].map((l) => l.textContent).join(" ") ||
        (el.tagName === "BUTTON" ? el.textContent : "")).trim();
      return !/\p{L}/u.test(name) || /^(control|button|list) \d+$/.test(name);  // "▶" says nothing
    }).map((el) => el.id));
  check(unnamed.length === 0, `${where}: controls without a name: ${unnamed.join(", ")}`);
}

// Tab until `selector` has the focus; the focus never lands in a window behind the front one.
async function tabTo(page, selector) {
  for (let i = 0; i < 60; i++) {
    const where = await page.evaluate((sel) => {
      const el = document.activeElement;
      const win = el && el.closest(".window");
      return { there: Boolean(el && el.matches(sel)), behind: Boolean(win && !win.classList.contains("front")), id: el && el.id };
    }, selector);
    check(!where.behind, `the focus went to ${where.id}, in a window behind the front one`);
    if (where.there) return;
    await page.keyboard.press("Tab");
  }
  check(false, `Tab never reached ${selector}`);
}

// Picks one item of the focused list with the arrow keys alone.
async function arrowToItem(page, dialog, list, item) {
  await page.keyboard.press("Home");
  await idle(page);
  for (let i = 0; i < 30; i++) {
    const selected = await page.$eval(dialog.id(list), (s) => [...s.selectedOptions].map((o) => o.value).join());
    if (selected === item) return;
    await page.keyboard.press("ArrowDown");
    await idle(page);
  }
  check(false, `the arrow keys never reached ${item}`);
}

// Kaplan-Meier without the mouse: the focus starts in the variables list, the arrow keys
// pick, Tab reaches the arrows and buttons, Space presses them, Enter presses the default.
async function keyboardOnly(page) {
  const km = new Dialog(page, 78);
  await page.focus("#open-78");
  await page.keyboard.press("Enter");
  await idle(page);
  await page.waitForSelector(km.id(1));
  check(await page.$eval(km.id(100), (l) => l === document.activeElement), "the variables list does not have the focus");
  await labelledControls(page, "Kaplan-Meier");
  const move = async (item, arrow) => {
    await page.focus(km.id(100));
    await arrowToItem(page, km, 100, item);
    await tabTo(page, km.id(arrow));
    await page.keyboard.press("Space");
    await idle(page);
  };
  await move("TIME", 111);
  await move("STATUS", 141);
  await tabTo(page, km.id(251));
  await page.keyboard.press("Space");
  await idle(page);
  check((await km.frontWindow()) === "w-5310", "Define Event did not open");
  await labelledControls(page, "Define Event");
  // Around the whole page once: the main window behind stays out of reach.
  await tabTo(page, km.id(21));
  await tabTo(page, km.id(260));
  await page.keyboard.type("2");
  await page.keyboard.press("Enter");
  await idle(page);
  check((await km.frontWindow()) === "w-78", "Enter did not close Define Event");
  await page.focus(km.id(100));
  const before = await runCount(page);
  await page.keyboard.press("Enter");
  await waitForRun(page, before);
  const command = await page.$eval("#output .run:last-child .command", (c) => c.textContent);
  check(/^KM TIME\s+\/STATUS=STATUS\(2\)/.test(command), "the command run: " + command);
  const medians = [...(await lastListing(page)).matchAll(/^\s*Median:\s+(\d+)/gm)].map((m) => Number(m[1]));
  check(medians.length === 1 && Math.abs(medians[0] - expected.km.median) <= 0.5, "the median of all cases: " + medians);
  await noProblems(page, "keyboard");
}

// Kaplan-Meier by sex with the log rank test.
async function kaplanMeier(page) {
  const km = new Dialog(page, 78);
  await kaplanMeierBySex(km);
  await km.press(220);
  await km.press(340);
  await labelledControls(page, "KM Compare Factor");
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
  await outputPane(page);
  await page.$eval("#output .run:last-child figure", (f) => f.scrollIntoView());
  await shot(page, "km-result");
  await noProblems(page, "KM");
}

// A run in the output pane: the command heads it once (no table of contents, no second heading
// for its one command), the chart takes the pane's width and opens alone at its own size.
async function outputPane(page) {
  const run = await page.$eval("#output .run:last-child", (r) => ({
    headings: r.querySelectorAll("h1, h2, h3, nav").length,
    contents: /Contents/.test(r.innerText),
    chart: r.querySelector("figure svg").getBoundingClientRect().width,
    pane: document.getElementById("output").clientWidth,
  }));
  check(run.headings === 0 && !run.contents, "the run repeats headings: " + JSON.stringify(run));
  check(run.chart >= 0.9 * run.pane, `the chart is ${run.chart} px wide in a pane of ${run.pane} px`);
  const opened = page.browserContext().waitForTarget((t) => t.url().startsWith("blob:"), { timeout: 10000 });
  await page.click("#output .run:last-child figure .open-chart");
  const alone = await (await opened).asPage();
  await alone.waitForSelector("svg");
  const size = await alone.$eval("svg", (svg) => [svg.getAttribute("width"), svg.getAttribute("height"), svg.querySelector("title").textContent]);
  check(Number(size[0]) === 880 && Number(size[1]) === 500, "the chart opened alone is " + size.join(" x "));
  await alone.close();
}

// Logistic regression on birthwt with an interaction built by the a*b> button.
async function logistic(page) {
  const lr = new Dialog(page, 79);
  await lr.open();
  await onOneRow(page, [lr.id(131), lr.id(130), lr.id(132)], "logistic block control");
  await lr.select(100, ["LOW"]);
  await lr.press(121);
  await lr.select(100, ["SMOKE", "UI"]);
  await lr.press(133);
  await lr.select(100, ["SMOKE", "UI"]);
  await lr.press(134);
  check((await lr.items(135)).join() === "SMOKE,UI,SMOKE*UI", "covariates: " + (await lr.items(135)));
  await labelledControls(page, "logistic");
  await shot(page, "logistic-dialog");
  const before = await runCount(page);
  await lr.press(1);
  await waitForRun(page, before);
  const listing = await lastListing(page);
  for (const [row, want] of Object.entries(expected.logistic)) checkFigure(listing, row, want, "logistic");
  await noProblems(page, "logistic");
}

// The goodness-of-fit chi-squares of a loglinear listing and their degrees of freedom.
function checkChiSquares(listing, want, where) {
  for (const [name, value] of Object.entries(want)) {
    if (name === "DF") continue;
    const m = new RegExp(`${name} =\\s+(-?\\d+\\.(\\d+))\\s+DF =\\s*(\\d+)`).exec(listing);
    check(m, `${where}: no "${name}" in the listing:\n${listing}`);
    const tolerance = 0.5 * 10 ** -m[2].length + 1e-9;
    check(Math.abs(Number(m[1]) - value) <= tolerance, `${where}: ${name} is ${m[1]}, R gives ${value}`);
    check(Number(m[3]) === want.DF, `${where}: ${name} has ${m[3]} degrees of freedom, R ${want.DF}`);
  }
}

// A command typed into the syntax pane and run there.
async function runTyped(page, text) {
  await page.$eval("#syntax", (t, text) => (t.value = text), text);
  const before = await runCount(page);
  await page.click("#syntax-run");
  await waitForRun(page, before);
  await page.$eval("#syntax", (t) => (t.value = ""));
}

// Factors with their ranges given in the modal Define Range window, one pair at a time.
async function defineRanges(page, dialog, rangeWindow, ranges) {
  for (const [factor, low, high] of ranges) {
    await dialog.select(100, [factor]);
    await dialog.press(110);
    await dialog.select(140, [`${factor}(? ?)`]);
    await dialog.press(150);
    check((await dialog.frontWindow()) === `w-${rangeWindow}`, "Define Range did not open its window");
    await dialog.type(300, String(low));
    await dialog.type(301, String(high));
    await dialog.press(20);
  }
}

// Model selection loglinear on HairEyeColor: the counts weigh the cases (a command typed in
// the syntax pane), the factors' ranges, and the custom model's term builder.
async function hiloglinear(page) {
  await runTyped(page, "CASEWEIGHT FREQ.\n");
  check(/FREQ/.test(await lastListing(page)), "the typed command did not run:\n" + (await lastListing(page)));

  const hl = new Dialog(page, 44);
  await hl.open();
  await defineRanges(page, hl, 5280, [["HAIR", 1, 4], ["EYE", 1, 4], ["SEX", 1, 2]]);
  check((await hl.items(140)).join() === "HAIR(1 4),EYE(1 4),SEX(1 2)", "factors: " + (await hl.items(140)));
  await hl.press(180);
  await hl.press(206);
  check((await hl.items(210)).join() === "HAIR,EYE,SEX", "the term builder's factors: " + (await hl.items(210)));
  await hl.select(210, ["HAIR", "EYE"]);
  await hl.choose(270, "Interaction");
  await hl.press(230);
  await hl.select(210, ["SEX"]);
  await hl.choose(270, "Main effects");
  await hl.press(230);
  const terms = (await hl.items(250)).join();
  check(terms === "SEX,EYE*HAIR", "terms in the model: " + terms);
  await labelledControls(page, "loglinear Model");
  await shot(page, "hiloglinear-model");
  await hl.press(21);
  await hl.press(185);
  await hl.press(205);  // no backward elimination: the model as built
  await hl.press(23);
  await shot(page, "hiloglinear-dialog");

  await hl.press(6);
  const pasted = await page.$eval("#syntax", (t) => t.value);
  const want = "HILOGLINEAR HAIR(1 4) EYE(1 4) SEX(1 2)\n  /DESIGN SEX EYE*HAIR.\n";
  check(pasted === want, `the syntax pane holds ${JSON.stringify(pasted)}, not ${JSON.stringify(want)}`);
  await hl.open();
  const before = await runCount(page);
  await hl.press(1);
  await waitForRun(page, before);
  const listing = await lastListing(page);
  checkChiSquares(listing, expected.hiloglinear, "hiloglinear");
  await scrollToText(page, "Goodness-of-fit");
  await shot(page, "hiloglinear-result");
  await noProblems(page, "hiloglinear");
}

// General loglinear on UCBAdmissions: the model built from main effects and interactions.
async function loglinear(page) {
  await runTyped(page, "CASEWEIGHT FREQ.\n");
  const ll = new Dialog(page, 43);
  await ll.open();
  await defineRanges(page, ll, 5210, [["ADMIT", 1, 2], ["GENDER", 1, 2], ["DEPT", 1, 6]]);
  await ll.press(190);
  await ll.press(206);
  await ll.select(210, ["ADMIT", "GENDER", "DEPT"]);
  await ll.choose(240, "Main effects");
  await ll.press(230);
  await ll.choose(240, "Interaction");
  for (const pair of [["ADMIT", "DEPT"], ["GENDER", "DEPT"]]) {
    await ll.select(210, pair);
    await ll.press(230);
  }
  check((await ll.items(250)).length === 5, "terms in the model: " + (await ll.items(250)));
  await labelledControls(page, "loglinear Model");
  await ll.press(21);
  await shot(page, "loglinear-dialog");
  const before = await runCount(page);
  await ll.press(1);
  await waitForRun(page, before);
  checkChiSquares(await lastListing(page), expected.loglinear, "loglinear");
  await noProblems(page, "loglinear");
}

// Cox with a time-dependent covariate on veteran: the expression in the compute window goes
// to the engine as a program of its own before the model runs.
async function coxTimeDependent(page) {
  const td = new Dialog(page, 22);
  await page.click("#open-22");
  await idle(page);
  check((await td.frontWindow()) === "w-5303", "the compute window is not in front");
  await labelledControls(page, "Compute Time-Dependent Covariate");
  await td.type(704, "KARNO * LN(T_)");
  await shot(page, "cox-timedep-compute");
  await td.press(790);
  check((await td.frontWindow()) === "w-22", "Model... did not bring the model window");
  await td.select(100, ["TIME"]);
  await td.press(131);
  await td.select(100, ["STATUS"]);
  await td.press(141);
  await td.press(241);
  await td.type(250, "1");
  await td.press(21);
  await td.select(100, ["T_COV_", "TRT", "KARNO"]);
  await td.press(163);
  await labelledControls(page, "Cox time-dependent");
  await shot(page, "cox-timedep-dialog");
  const before = await runCount(page);
  await td.press(1);
  await waitForRun(page, before);
  const commands = await page.$$eval("#output .run .command", (c) => c.map((e) => e.textContent).join("\n"));
  check(/TIMEVARS/.test(commands) && /T_COV_\s*=\s*KARNO \* LN\(T_\)/i.test(commands), "no program for T_COV_ ran:\n" + commands);
  const listing = await lastListing(page);
  for (const [row, want] of Object.entries(expected.coxTimeDependent)) checkFigure(listing, row, want, "time-dependent Cox");
  await noProblems(page, "time-dependent Cox");
}

// Repeated measures, a procedure velk does not have: Define Factors hands over to the main
// dialog, whose OK is refused in a message box that leaves it open; Paste composes.
async function repeatedMeasures(page) {
  const factors = new Dialog(page, 30);
  await page.click("#open-30");
  await idle(page);
  check((await factors.frontWindow()) === "w-30", "Define Factors is not in front");
  await factors.type(101, "visit");
  await factors.type(103, "2");
  await factors.press(104);
  await factors.press(113);
  await factors.type(105, "karno");
  await factors.press(107);
  await labelledControls(page, "Repeated Measures Define Factors");
  await shot(page, "repeated-factors");
  await factors.press(25);
  const rm = new Dialog(page, 181);
  check((await rm.frontWindow()) === "w-181", "Define did not hand over to the main dialog");
  await rm.select(100, ["PH.KARNO", "PAT.KARN"]);
  await rm.press(110);
  await rm.select(100, ["SEX"]);
  await rm.press(120);
  await rm.press(160);
  await rm.type(300, "1");
  await rm.type(301, "2");
  await rm.press(20);
  await labelledControls(page, "Repeated Measures");
  await shot(page, "repeated-dialog");
  const before = await runCount(page);
  await rm.press(1);
  await page.waitForSelector("dialog#box[open]");
  await page.click("#box-ok");
  await idle(page);
  check((await rm.frontWindow()) === "w-181", "the refused OK closed the dialog");
  check((await runCount(page)) === before, "a refused OK ran something");
  await page.$eval("#syntax", (t) => (t.value = ""));
  await rm.press(6);
  const pasted = await page.$eval("#syntax", (t) => t.value);
  const want = "REPEATED PH.KARNO PAT.KARN BY SEX(1 2)\n  /WITHIN visit(2)\n  /MEASURES karno.\n";
  check(pasted === want, `the syntax pane holds ${JSON.stringify(pasted)}, not ${JSON.stringify(want)}`);
  check((await page.$$("#desk .window")).length === 0, "Paste left a dialog on screen");
  await noProblems(page, "repeated measures");
}

// The repeated-measures dialog is reached only through Define Factors: it has no menu entry
// and a request to open it alone is refused. Define Factors... shows Define Factors over it,
// and Cancel there uncovers it as it was.
async function repeatedNavigation(page) {
  const refused = await page.evaluate(async () => {
    const r = await fetch("/api/open", {
      method: "POST", credentials: "same-origin",
      headers: { "Content-Type": "application/json", "X-Velk-Token": token, "X-Velk-Seat": seat },
      body: JSON.stringify({ dialog: 181 }),
    });
    return { status: r.status, error: (await r.json()).error };
  });
  check(refused.status === 409 && /Define Factors/.test(refused.error), "opening 181 alone: " + JSON.stringify(refused));
  check((await page.$$("#desk .window")).length === 0, "a refused opening left a dialog on screen");
  const factors = new Dialog(page, 30);
  await page.click("#open-30");
  await idle(page);
  await factors.type(101, "visit");
  await factors.type(103, "2");
  await factors.press(104);
  await factors.press(25);
  const rm = new Dialog(page, 181);
  check((await rm.frontWindow()) === "w-181", "Define did not hand over");
  check(await page.$eval(rm.id(1), (b) => b.disabled), "OK is enabled while the slots are free");
  await besideList(page, rm.id(120), rm.id(150), "between-subjects factors");
  await besideList(page, rm.id(110), rm.id(140), "within-subjects variables");
  await rm.select(100, ["PH.KARNO"]);
  await rm.press(110);
  await rm.press(190);
  const emptyBoxes = await page.$$eval("#w-5465 output", (os) => os.filter((o) => o.offsetParent && !o.textContent).length);
  check(emptyBoxes === 0, `the model sub-dialog shows ${emptyBoxes} empty display box(es)`);
  await rm.press(42);
  await rm.press(210);
  const desk = await page.$$eval("#desk .window", (ws) => ws.map((w) => {
    const r = w.getBoundingClientRect();
    return { id: w.id, front: w.classList.contains("front"), inert: w.inert, top: r.top, left: r.left, z: Number(getComputedStyle(w).zIndex) || 0 };
  }));
  check(desk.map((w) => `${w.id}${w.front ? "*" : ""}${w.inert ? "(inert)" : ""}`).join() === "w-181(inert),w-30*",
    "the desk shows " + JSON.stringify(desk));
  check(desk[1].top > desk[0].top && desk[1].left > desk[0].left && desk[1].z > desk[0].z, "Define Factors is not drawn over the main dialog: " + JSON.stringify(desk));
  check((await factors.items(102)).join() === "visit(2)", "Define Factors lost its factor: " + (await factors.items(102)));
  await labelledControls(page, "Define Factors over Repeated Measures");
  await shot(page, "repeated-define-factors-over");
  await factors.press(2);
  check((await rm.frontWindow()) === "w-181", "Cancel of Define Factors did not uncover the main dialog");
  check((await page.$$("#desk .window")).length === 1, "Define Factors stayed on screen");
  check((await rm.items(140)).join() === "PH.KARNO(1),_(2)", "the slots changed: " + (await rm.items(140)));
  // It starts from Define Factors: the page offers no Reset, and one asked for changes nothing.
  check((await page.$("#reset-181")) === null, "the main dialog shows a Reset of the page's");
  const reset = await page.evaluate(async () => {
    const r = await call("reset", { dialog: 181 });
    return { ok: r.ok, error: r.json.error };
  });
  check(!reset.ok && /Define Factors/.test(reset.error), "a reset of the main dialog: " + JSON.stringify(reset));
  await page.evaluate(() => send("state"));  // the page drawn afresh from the server's state
  await idle(page);
  check((await rm.frontWindow()) === "w-181", "a refused reset closed the main dialog");
  check((await rm.items(140)).join() === "PH.KARNO(1),_(2)", "a refused reset changed the slots: " + (await rm.items(140)));
  await noProblems(page, "repeated navigation");
}

// Nonlinear regression: Loss..., Constraints... and a constraint's Add have the engine check the
// model. A sound one goes on without a word and leaves nothing in the output pane; one the engine
// refuses is said in the dialog's box with the engine's reason, and the constraint is not added.
async function nonlinearChecks(page) {
  const nlr = new Dialog(page, 36);
  await nlr.open();
  await nonlinearModel(nlr, "a*exp(b*TIME)", [["a", "50"], ["b", "0.001"]]);
  const boxOpen = () => page.$eval("#box", (b) => b.open);
  await nlr.press(215);
  check(!(await boxOpen()), "Loss... showed a box: " + (await page.$eval("#box-text", (t) => t.textContent)));
  check((await nlr.frontWindow()) === "w-5510", "Loss... did not open its window");
  await nlr.press(26);
  await nlr.press(216);
  check(!(await boxOpen()) && (await nlr.frontWindow()) === "w-5500", "Constraints... did not open its window alone");
  await nlr.press(241);
  await nlr.type(250, "b");
  await nlr.choose(260, ">=");
  await nlr.type(230, "0");
  await nlr.press(285);
  check(!(await boxOpen()), "a sound constraint showed a box: " + (await page.$eval("#box-text", (t) => t.textContent)));
  check((await nlr.items(280)).join() === "b >= 0", "constraints: " + (await nlr.items(280)));
  await nlr.type(250, "a + nosuch(b)");
  await nlr.type(230, "1");
  await page.click(nlr.id(285));
  await page.waitForSelector("dialog#box[open]");
  const box = await page.$eval("#box", () => ({ text: document.getElementById("box-text").textContent, detail: document.getElementById("box-detail").textContent }));
  check(/refused/.test(box.text) && /NOSUCH/i.test(box.detail), "the refused check's box: " + JSON.stringify(box));
  await shot(page, "nlr-refused-check");
  await page.click("#box-ok");
  await idle(page);
  check((await nlr.items(280)).join() === "b >= 0", "a refused constraint was added: " + (await nlr.items(280)));
  check((await runCount(page)) === 0, "the engine's checks are in the output pane");
  await nlr.press(22);
  await page.waitForSelector("dialog#box[open]");  // constraints want the other method
  await page.click("#box-cancel");
  await idle(page);
  await nlr.press(6);
  const pasted = await page.$eval("#syntax", (t) => t.value);
  check(/\/CONSTRAINT b >= 0\n/.test(pasted) && /METHOD = SQP/.test(pasted), "pasted: " + pasted);
  check((await runCount(page)) === 0, "the engine's checks are in the output pane");
  await noProblems(page, "nonlinear regression");
}

const cases = [
  ["cox", "examples/lung.csv", [coxDialog, pasteAndRun, messageBox]],
  ["km", "examples/lung.csv", [kaplanMeier]],
  ["keyboard", "examples/lung.csv", [keyboardOnly]],
  ["logistic", "tests/data/logistic/birthwt.csv", [logistic]],
  ["hiloglinear", "examples/haireye.csv", [hiloglinear]],
  ["loglinear", "examples/ucbadmissions.csv", [loglinear]],
  ["cox-timedep", "tests/data/veteran.csv", [coxTimeDependent]],
  ["repeated", "examples/lung.csv", [repeatedMeasures]],
  ["repeated-navigation", "examples/lung.csv", [repeatedNavigation]],
  ["nlr", "examples/lung.csv", [nonlinearChecks]],
];

process.exit((await runCases(cases, options)) ? 1 : 0);
