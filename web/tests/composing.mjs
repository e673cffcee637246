// Browser tests of what the dialogs compose and when they let a person compose it (Debian's
// chromium, headless, puppeteer-core, against `velk --dialogs`): a field refuses a text that
// would carry a second command, OK and Paste wait until the command is complete, Define Event
// shows the event in the status list, the logistic dialog marks its categorical covariates,
// the logit dialog's Define Range serves the list picked last, and the term builder's
// questions, where Yes, Escape, closing the box and Enter on the first focus leave the model as
// it was.
//   node tests/composing.mjs --velk PATH --root REPO --out DIR [--only NAME]
import path from "node:path";
import { check, runCases, testOptions } from "./cases.mjs";
import { Dialog, idle, runCount, waitForRun } from "./velk.mjs";

const options = testOptions(process.argv.slice(2), "web-composing");

async function shot(page, name) {
  await page.screenshot({ path: path.join(options.outDir, name + ".png") });
}

const disabled = (page, dialog, control) => page.$eval(dialog.id(control), (b) => b.disabled);
const syntax = (page) => page.$eval("#syntax", (t) => t.value);
const clearSyntax = (page) => page.$eval("#syntax", (t) => (t.value = ""));

// The message box's text once it is up; `button` (yes, no, ok) answers it.
async function answerBox(page, button) {
  await page.waitForSelector("dialog#box[open]");
  const text = await page.$eval("#box-text", (t) => t.textContent);
  await page.click(`#box-${button}`);
  await idle(page);
  check(!(await page.$eval("#box", (b) => b.open)), "the box is still open");
  return text;
}

// OK and Paste are both enabled, or both disabled, as `complete` says.
async function expectComplete(page, dialog, complete, where) {
  for (const button of [1, 6])
    check((await disabled(page, dialog, button)) === !complete,
          `${where}: ${button === 1 ? "OK" : "Paste"} is ${complete ? "disabled" : "enabled"}`);
}

// Cox on lung: OK and Paste wait for time, status with its event and a covariate; the event
// field refuses a text that would end the command, and a crafted request with a line end and
// a command of its own; Paste then shows the one command the dialog composed.
async function coxInjection(page) {
  const cox = new Dialog(page, 76);
  await cox.open();
  await expectComplete(page, cox, false, "the empty Cox dialog");
  await cox.moveIn(["TIME"], 131);
  await cox.moveIn(["STATUS"], 141);
  await expectComplete(page, cox, false, "no event yet");
  await cox.press(241);
  // What a person can type: a number and a command after it.
  await page.click(cox.id(250));
  await page.keyboard.type("2. STORE CSV '/tmp/velk-web-injected.csv'");
  await page.keyboard.press("Tab");
  const said = await answerBox(page, "ok");
  check(/takes one number/.test(said), "the box says: " + said);
  check((await page.$eval(cox.id(250), (f) => f.value)) === "", "the refused text stands in the field");
  // What a crafted request can send: a line end and a second command, through the page's own
  // event call.
  await page.evaluate(() => event(76, 250, "type", { text: "2).\nSTORE CSV '/tmp/velk-web-injected.csv'.\nCOXREG TIME WITH AGE /STATUS=STATUS(2" }));
  check(/one line/.test(await answerBox(page, "ok")), "a line end is not refused in so many words");
  await cox.type(250, "2");
  await cox.press(21);
  check((await cox.items(140)).join() === "STATUS(2)", "the status list shows " + (await cox.items(140)));
  await expectComplete(page, cox, false, "no covariate yet");
  await cox.moveIn(["AGE"], 163);
  await expectComplete(page, cox, true, "time, status(2) and a covariate");
  await shot(page, "composing-cox-complete");
  await clearSyntax(page);
  await cox.press(6);
  const pasted = await syntax(page);
  check(pasted === "COXREG TIME\n  /STATUS=STATUS(2)\n  /METHOD=ENTER AGE.\n", "the syntax pane holds " + JSON.stringify(pasted));
}

// The time-dependent Cox dialog's expression: a period and a blank would end the program's
// command, and the field refuses it before anything is submitted.
async function timeExpression(page) {
  const td = new Dialog(page, 22);
  await page.click("#open-22");
  await idle(page);
  await td.type(704, "PH.KARNO * LN(T_). STORE CSV '/tmp/velk-web-injected.csv'");
  const said = await answerBox(page, "ok");
  check(/would end the command/.test(said), "the box says: " + said);
  check((await page.$eval(td.id(704), (f) => f.value)) === "", "the refused text stands in the field");
  await td.press(27);
  check((await page.$$("#desk .window")).length === 0, "Cancel left the dialog on screen");
}

// Kaplan-Meier on lung: without an event OK and Paste stay disabled (an emptied event takes
// the mark away again); with it, OK runs the command the list shows.
async function kmEvent(page) {
  const km = new Dialog(page, 78);
  await km.open();
  await km.moveIn(["TIME"], 111);
  await km.moveIn(["STATUS"], 141);
  await expectComplete(page, km, false, "no event value");
  await km.press(251);
  await km.press(21);
  check((await km.items(140)).join() === "STATUS", "an empty event marks the status: " + (await km.items(140)));
  await expectComplete(page, km, false, "an empty event value");
  await km.press(251);
  await km.type(260, "2");
  await km.press(21);
  check((await km.items(140)).join() === "STATUS(2)", "the status list shows " + (await km.items(140)));
  await expectComplete(page, km, true, "the event defined");
  const before = await runCount(page);
  await km.press(1);
  await waitForRun(page, before);
  const command = await page.$eval("#output .run:last-child .command", (c) => c.textContent);
  check(/^KM TIME\n {2}\/STATUS=STATUS\(2\)\n/.test(command), "the command run: " + command);
  check(await page.$eval("#output .run:last-child", (r) => !r.classList.contains("failed")), "the KM run failed");
}

// Logistic regression on birthwt: Continue of the categorical sub-dialog marks RACE "(Cat)"
// in the covariates list, and the command names it categorical.
async function logisticCategorical(page) {
  const lr = new Dialog(page, 79);
  await lr.open();
  await expectComplete(page, lr, false, "the empty logistic dialog");
  await lr.moveIn(["LOW"], 121);
  await lr.moveIn(["SMOKE", "RACE"], 133);
  await expectComplete(page, lr, true, "a dependent and covariates");
  await lr.press(150);
  await lr.select(210, ["RACE"]);
  await lr.press(220);
  await lr.press(21);
  const covariates = (await lr.items(135)).join();
  check(covariates === "RACE(Cat),SMOKE" || covariates === "SMOKE,RACE(Cat)", "covariates: " + covariates);
  await shot(page, "composing-logistic-cat");
  await clearSyntax(page);
  await lr.press(6);
  const pasted = await syntax(page);
  check(/\/CATEGORICAL=RACE\n/.test(pasted) && /\/CONTRAST \(RACE\)=INDICATOR/.test(pasted), "the syntax pane holds " + pasted);
}

// Defines the range of the selected items of `list` in the Define Range window.
async function defineRange(dialog, list, item, low, high) {
  await dialog.select(list, [item]);
  await dialog.press(150);
  await dialog.type(300, String(low));
  await dialog.type(301, String(high));
  await dialog.press(20);
}

// Logit loglinear on UCBAdmissions: a selection in the dependent list clears the factors'
// (a plain click, no Ctrl), Define Range then goes to the dependent; OK and Paste wait until
// every range is defined.
async function logitRanges(page) {
  const ll = new Dialog(page, 100);
  await ll.open();
  await ll.moveIn(["ADMIT"], 130);
  await ll.moveIn(["GENDER", "DEPT"], 110);
  await expectComplete(page, ll, false, "no range defined");
  await ll.select(140, ["GENDER(? ?)"]);
  await ll.select(135, ["ADMIT(? ?)"]);
  const factorsSelected = await page.$eval(ll.id(140), (s) => s.selectedOptions.length);
  check(factorsSelected === 0, "selecting the dependent left the factors selected");
  await ll.press(150);
  await ll.type(300, "1");
  await ll.type(301, "2");
  await ll.press(20);
  check((await ll.items(135)).join() === "ADMIT(1 2)", "the dependent: " + (await ll.items(135)));
  check((await ll.items(140)).join() === "GENDER(? ?),DEPT(? ?)", "the factors: " + (await ll.items(140)));
  await defineRange(ll, 140, "GENDER(? ?)", 1, 2);
  await expectComplete(page, ll, false, "DEPT without its range");
  await defineRange(ll, 140, "DEPT(? ?)", 1, 6);
  await expectComplete(page, ll, true, "every range defined");
  await clearSyntax(page);
  await ll.press(6);
  const pasted = await syntax(page);
  check(pasted === "LOGLINEAR ADMIT(1 2) BY GENDER(1 2) DEPT(1 6)\n  /DESIGN.\n", "the syntax pane holds " + JSON.stringify(pasted));
}

// The ways a person answers a question box, and whether the answer leaves everything as it
// was: Yes here, whichever button it is, is what Escape and closing the box answer. The focus
// starts on it; Enter presses the focused button.
const ANSWERS = [
  ["Yes", true, (page) => page.click("#box-yes")],
  ["Escape", true, (page) => page.keyboard.press("Escape")],
  // The close event comes as a task of its own after close(): the answer waits for the page's
  // handler, or the test would read the model before the answer reached the manager.
  ["the box closed", true, (page) => page.$eval("#box", (b) => new Promise((resolve) => {
    b.addEventListener("close", () => setTimeout(resolve, 0), { once: true });
    b.close();
  }))],
  ["Enter", true, (page) => page.keyboard.press("Enter")],
  ["No", false, (page) => page.click("#box-no")],
  ["Tab to No, Enter", false, async (page) => {
    await page.keyboard.press("Tab");
    await page.keyboard.press("Enter");
  }],
];

// The question's text once it is up, answered the way `answer` does.
async function answerQuestion(page, answer) {
  await page.waitForSelector("dialog#box[open]");
  await idle(page);
  const text = await page.$eval("#box-text", (t) => t.textContent);
  await answer(page);
  await idle(page);
  check(!(await page.$eval("#box", (b) => b.open)), "the box is still open");
  return text;
}

// The model sub-dialog of dialog 44 on lung with SEX in the model: building STATUS*SEX, which
// contains it, asks 2114. What keeps the model leaves SEX alone; No puts STATUS*SEX in its place.
async function containedTermQuestion(page) {
  const hl = new Dialog(page, 44);
  await hl.open();
  await hl.moveIn(["STATUS", "SEX"], 110);
  await defineRange(hl, 140, "STATUS(? ?)", 1, 2);
  await defineRange(hl, 140, "SEX(? ?)", 1, 2);
  for (const [how, keeps, answer] of ANSWERS) {
    await hl.press(180);
    await hl.press(206);
    await hl.choose(270, "Main effects");
    await hl.select(210, ["SEX"]);
    await hl.press(230);
    await hl.choose(270, "Interaction");
    await hl.select(210, ["STATUS", "SEX"]);
    await page.click(hl.id(230));
    const text = await answerQuestion(page, answer);
    check(/Leave the model as it is, without the new term\?/.test(text), "question 2114 says: " + text);
    if (how === "Escape") await shot(page, "composing-2114");
    const terms = await hl.items(250);
    if (keeps) check(terms.join() === "SEX", `${how} should leave SEX in the model, which holds ${terms}`);
    else check(terms.length === 1 && terms[0].split("*").sort().join() === "SEX,STATUS",
               `${how} should put STATUS*SEX in the place of SEX: ${terms}`);
    await hl.press(22);
  }
  await hl.press(2);
}

// The model sub-dialog of dialog 43 on lung, two cell covariates and a factor selected, All
// 2-way, asks 2167: what keeps the model builds nothing, No builds the terms that hold one
// covariate.
async function covariateQuestion(page) {
  const ll = new Dialog(page, 43);
  await ll.open();
  await ll.moveIn(["SEX"], 110);
  await defineRange(ll, 140, "SEX(? ?)", 1, 2);
  await ll.moveIn(["AGE", "WT.LOSS"], 120);
  for (const [how, keeps, answer] of ANSWERS) {
    await ll.press(190);
    await ll.press(206);
    await ll.choose(240, "All 2-way");
    await ll.select(210, (await ll.items(210)).slice(0, 3));
    await page.click(ll.id(230));
    const text = await answerQuestion(page, answer);
    check(/Build nothing\?/.test(text), "question 2167 says: " + text);
    const terms = await ll.items(250);
    check(terms.length === (keeps ? 0 : 2), `${how}: the model holds ${terms}`);
    check(terms.every((t) => t.startsWith("SEX*") || t.endsWith("*SEX")), "a term joins two covariates: " + terms);
    await ll.press(22);
  }
}

const cases = [
  ["cox-fields", "examples/lung.csv", [timeExpression, coxInjection]],
  ["km-event", "examples/lung.csv", [kmEvent]],
  ["logistic-cat", "tests/data/logistic/birthwt.csv", [logisticCategorical]],
  ["logit-ranges", "examples/ucbadmissions.csv", [logitRanges]],
  ["questions", "examples/lung.csv", [containedTermQuestion, covariateQuestion]],
];

process.exit((await runCases(cases, options)) ? 1 : 0);
