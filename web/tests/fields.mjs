// Browser test of every value, number and expression field of every dialog (Debian's chromium,
// headless, puppeteer-core, against `velk --dialogs`): each payload of one table is typed into
// each field through the page (a line end through the page's own event call, as a crafted
// request would send it), and whatever the dialog does with it, the command it then pastes
// gains no subcommand, no second command and no parenthesis of its own: the dialog refuses the
// text (as it is typed, as its sub-dialog takes it, or at Paste) or composes a sound command.
//   node tests/fields.mjs --velk PATH --root REPO --out DIR [--only NAME]
import { check, runCases, testOptions } from "./cases.mjs";
import { Dialog, idle, nonlinearModel } from "./velk.mjs";

const options = testOptions(process.argv.slice(2), "web-fields");

// What each payload adds to a sound value `v` of the field. Every one that is not refused
// would carry OUTFILE out of the field's place in the command.
const PAYLOADS = [
  ["a slash", (v) => `${v} /OUTFILE='x.sav'`],
  ["a closing parenthesis and a subcommand", (v) => `${v}) /OUTFILE=TABLE('x.sav') /STATUS=status(${v}`],
  ["an opening parenthesis", (v) => `${v}(`],
  ["a period that ends the command", (v) => `${v}. SAVE OUTFILE='x.sav'`],
  ["a line end", (v) => `${v}\nSAVE OUTFILE='x.sav'.`],
  ["an open quote", (v) => `${v}' /OUTFILE='x.sav`],
  ["a quote that closes none", (v) => `'${v}'' /OUTFILE='x.sav'`],
];

// The command without its quoted texts; null when a quote is left open.
function unquoted(command) {
  let out = "";
  for (let i = 0; i < command.length; i++) {
    const c = command[i];
    if (c !== "'" && c !== '"') {
      out += c;
      continue;
    }
    const close = command.indexOf(c, i + 1);
    if (close < 0) return null;
    out += " ";
    i = close;  // a doubled quote closes and opens again
  }
  return out;
}

const subcommands = (bare) => new Set([...bare.matchAll(/\/\s*([A-Za-z]+)/g)].map((m) => m[1].toUpperCase()));

// Why the pasted command is not one sound command with no subcommand but those of the
// baseline; "" when it is.
function unsound(pasted, baseline) {
  const bare = unquoted(pasted.replace(/\n$/, ""));
  if (bare === null) return "a quoted text is left open";
  if (/OUTFILE/i.test(bare)) return "it carries OUTFILE";
  let depth = 0;
  for (const c of bare) {
    depth += c === "(" ? 1 : c === ")" ? -1 : 0;
    if (depth < 0) return "a ')' closes what the command opened";
  }
  if (depth !== 0) return "a '(' is left open";
  if (/\.(\s|$)/.test(bare.slice(0, -1))) return "a period ends the command before its end";
  if (bare.split("\n").slice(1).some((line) => !/^\s/.test(line))) return "a line starts a command of its own";
  // A refused value may leave an optional subcommand out, never add one.
  const offered = subcommands(unquoted(baseline));
  if ([...subcommands(bare)].some((s) => !offered.has(s))) return "it has a subcommand the dialog does not offer";
  return "";
}

const syntax = (page) => page.$eval("#syntax", (t) => t.value);
const boxOpen = (page) => page.$eval("#box", (b) => b.open);
const onScreen = (page) => page.$$eval("#desk .window", (w) => w.length);
const frontWindow = (page) => page.$eval("#desk .window.front", (w) => w.id).catch(() => "");
const enabled = (page, d, control) => page.$eval(d.id(control), (b) => !b.disabled).catch(() => false);

// Answers every box that is up with what leaves everything as it was; the texts they said.
async function drain(page) {
  const said = [];
  while (await boxOpen(page)) {
    said.push(await page.$eval("#box-text", (t) => t.textContent));
    await page.keyboard.press("Escape");
    await idle(page);
  }
  return said;
}

async function pressIfEnabled(page, d, control) {
  if (!(await enabled(page, d, control))) return [];
  await page.click(d.id(control));
  await idle(page);
  return drain(page);
}

// The items of a list by position: their texts change as the dialog marks them.
async function selectAt(d, list, positions) {
  const items = await d.items(list);
  await d.select(list, positions.map((i) => items[i]));
}

async function typeInto(page, d, field, text) {
  if (/\n/.test(text)) {
    // What a crafted request sends: a text input of the page never holds a line end.
    await page.evaluate(([dialog, control, t]) => event(dialog, control, "type", { text: t }), [d.number, field, text]);
    await idle(page);
  } else {
    await d.type(field, text);
  }
  return drain(page);
}

// One round: the field's window opened, a sound value typed and then `text`, what takes the
// field pressed (unless the field refused the text), its window accepted (or cancelled when it
// stays), then Paste (the dialog cancelled when it stays open). The syntax pasted, "" for none,
// and whether the field refused the text as it was typed.
async function round(page, d, f, text) {
  if ((await onScreen(page)) === 0) await d.open();
  for (const step of f.open || []) typeof step === "number" ? await d.press(step) : await step(d);
  check(await enabled(page, d, f.field), `field ${f.field} is not enabled in its window`);
  const window = await frontWindow(page);
  const sound = await typeInto(page, d, f.field, f.good);
  check(sound.length === 0, `field ${f.field} refuses its sound value ${f.good}: ${sound}`);
  const refused = text === f.good ? [] : await typeInto(page, d, f.field, text);
  if (!refused.length) for (const control of f.take || []) await pressIfEnabled(page, d, control);
  if (f.accept) {
    await pressIfEnabled(page, d, f.accept);
    if ((await frontWindow(page)) === window) await pressIfEnabled(page, d, f.cancel);
  }
  await page.$eval("#syntax", (t) => (t.value = ""));
  const said = await pressIfEnabled(page, d, 6);
  const pasted = await syntax(page);
  if ((await onScreen(page)) > 0) {
    check(pasted === "", "Paste left the dialog open and pasted " + pasted);
    await pressIfEnabled(page, d, 2);
  }
  return { pasted, refused: refused.length > 0, said };
}

// Every field of the dialog, each with every payload.
function fieldsOf(name, number, setup, fields) {
  const step = async (page) => {
    const d = new Dialog(page, number);
    await d.open();
    await setup(d, page);
    await drain(page);
    let rounds = 0;
    for (const f of fields) {
      const first = await round(page, d, f, f.good);
      const baseline = first.pasted;
      check(baseline !== "", `field ${f.field}: the sound value ${f.good} pastes nothing (boxes: ${first.said.join(" | ")})`);
      if (f.shows) check(f.shows.test(baseline), `field ${f.field}: the command does not show its value: ${baseline}`);
      for (const [what, payload] of PAYLOADS) {
        const { pasted, refused, said } = await round(page, d, f, payload(f.good));
        rounds++;
        if (!pasted) continue;  // refused in the dialog
        const fault = unsound(pasted, baseline);
        check(!fault, `field ${f.field}, ${what}: ${fault} (boxes: ${said.join(" | ")}):\n${pasted}`);
        if (refused) check(pasted === baseline, `field ${f.field}, ${what}: refused as typed, yet Paste changed:\n${pasted}`);
      }
    }
    return `(${fields.length} fields, ${rounds} payloads)`;
  };
  Object.defineProperty(step, "name", { value: name });
  return step;
}

// The Define Range window of the item at `position` of `list`: both edits typed, Continue.
async function range(d, list, position, button, low, high, accept = 20) {
  await selectAt(d, list, [position]);
  await d.press(button);
  await d.type(300, String(low));
  await d.type(301, String(high));
  await d.press(accept);
}

const opensRange = (list, button) => [async (d) => selectAt(d, list, [0]), button];

// The low and high fields of the Define Range window of the first item of `list` (opened by
// `button`, accepted by Continue, left by `cancel`), the range 1 to 2 showing as `shows`.
const rangeFields = (list, button, cancel, shows, [low, high] = [300, 301]) => [
  { field: low, good: "1", open: opensRange(list, button), accept: 20, cancel, shows },
  { field: high, good: "2", open: opensRange(list, button), accept: 20, cancel, shows },
];

const cox = fieldsOf("cox", 76, async (d) => {
  await d.moveIn(["TIME"], 131);
  await d.moveIn(["STATUS"], 141);
  await d.moveIn(["AGE"], 163);
  await d.press(241);
  await d.type(250, "1");
  await d.type(254, "2");
  await d.press(21);
  await d.press(300);
  await d.press(370);
  await d.press(25);
}, [
  { field: 250, good: "1", open: [241], accept: 21, cancel: 22, shows: /STATUS\(1 THRU 2\)/ },
  { field: 254, good: "2", open: [241], accept: 21, cancel: 22, shows: /STATUS\(1 THRU 2\)/ },
  { field: 430, good: "61", open: [300, async (d) => selectAt(d, 399, [0]), 411], take: [440], accept: 25, cancel: 26,
    shows: /PATTERN AGE\(61\)/ },
]);

const kaplanMeier = fieldsOf("kaplanMeier", 78, async (d) => {
  await d.moveIn(["TIME"], 111);
  await d.moveIn(["STATUS"], 141);
  await d.press(251);
  await d.type(260, "1");
  await d.type(264, "2");
  await d.press(21);
}, [
  { field: 260, good: "1", open: [251], accept: 21, cancel: 22, shows: /STATUS\(1 THRU 2\)/ },
  { field: 264, good: "2", open: [251], accept: 21, cancel: 22, shows: /STATUS\(1 THRU 2\)/ },
]);

// The time-dependent Cox dialog's expression goes to the engine as its time program when
// Model... is pressed: a/b passes, every payload is refused there.
async function timeExpression(page) {
  const d = new Dialog(page, 22);
  const submit = async (text) => {
    await page.click("#open-22");
    await idle(page);
    await typeInto(page, d, 704, text);
    await pressIfEnabled(page, d, 790);
    const passed = (await frontWindow(page)) === "w-22";
    if (passed) await d.press(2);  // back to the compute window
    await d.press(27);
    check((await onScreen(page)) === 0, "the dialog is still open");
    return passed;
  };
  check(await submit("PH.KARNO/2*T_"), "the expression PH.KARNO/2*T_ is refused");
  for (const [what, payload] of PAYLOADS)
    check(!(await submit(payload("PH.KARNO*T_"))), `the time program took ${what}`);
  return `(${PAYLOADS.length} payloads)`;
}

const hiloglinear = fieldsOf("hiloglinear", 44, async (d) => {
  await d.moveIn(["STATUS", "SEX"], 110);
  await range(d, 140, 0, 150, 1, 2);
  await range(d, 140, 1, 150, 1, 2);
  await d.press(185);  // backward elimination is on
  await d.type(320, "10");
  await d.type(330, "0.05");
  await d.press(23);
}, [
  ...rangeFields(140, 150, 27, /STATUS\(1 2\)/),
  { field: 320, good: "10", open: [185], accept: 23, cancel: 24, shows: /MAXSTEPS\(10\)/ },
  { field: 330, good: "0.05", open: [185], accept: 23, cancel: 24, shows: /P\(0\.05\)/ },
]);

const loglinear = fieldsOf("loglinear", 43, async (d) => {
  await d.moveIn(["SEX"], 110);
  await range(d, 140, 0, 150, 1, 2);
}, [
  ...rangeFields(140, 150, 27, /SEX\(1 2\)/),
]);

const logit = fieldsOf("logit", 100, async (d) => {
  await d.moveIn(["STATUS"], 130);
  await d.moveIn(["SEX"], 110);
  await range(d, 135, 0, 150, 1, 2);
  await range(d, 140, 0, 150, 1, 2);
}, [
  ...rangeFields(140, 150, 27, /SEX\(1 2\)/),
]);

const probit = fieldsOf("probit", 37, async (d) => {
  await d.moveIn(["STATUS"], 110);
  await d.moveIn(["TIME"], 120);
  await d.moveIn(["SEX"], 130);
  await d.moveIn(["AGE"], 140);
  await selectAt(d, 170, [0]);
  await d.press(180);
  await d.type(330, "1");
  await d.type(331, "2");
  await d.press(20);
  await d.press(220);  // the fiducial intervals are on
  await d.press(272);
  await d.type(280, "0.1");
  await d.press(21);
}, [
  ...rangeFields(170, 180, 30, /SEX\(1 2\)/, [330, 331]),
  { field: 320, good: "95", open: [220], accept: 21, cancel: 31, shows: /CI\(95\)/ },
  { field: 280, good: "0.1", open: [220], accept: 21, cancel: 31, shows: /NATRES\(0\.1\)/ },
  { field: 290, good: "20", open: [220], accept: 21, cancel: 31, shows: /ITERATE\(20\)/ },
]);

// The factorial dialogs: a dependent (two in the multivariate one), SEX as the factor with its
// range, contrasts with their levels and the means' confidence level.
function anova(number, dependents, levels) {
  return fieldsOf(`anova${number}`, number, async (d) => {
    await d.moveIn(dependents, 110);
    await d.moveIn(["SEX"], 120);
    await range(d, 150, 0, 160, 1, 2);
    await d.press(180);
    await d.press(360);
    for (const [check] of levels) if (check) await d.press(check);
    await d.press(21);
    await d.press(200);
    await d.press(770);
    await d.press(23);
  }, [
    ...rangeFields(150, 160, 30, /SEX\(1 2\)/),
    ...levels.map(([, field, good, shows]) => ({ field, good, open: [180], accept: 21, cancel: 31, shows })),
    { field: 780, good: "95", open: [200], accept: 23, cancel: 33, shows: /CILEVEL=95/ },
  ]);
}

// Nonlinear regression: the model expression in the main window, the parameters' name and
// starting value (Add), the loss function, a constraint and its value (Add), the options.
const nonlinear = fieldsOf("nonlinear", 36, async (d, page) => {
  await nonlinearModel(d, "a/(1+exp(b*TIME))", [["a", "50"], ["b", "0.01"]]);
  // Sequential quadratic programming, which constraints need.
  await d.press(217);
  await d.press(521);
  await d.press(23);
  await drain(page);
}, [
  { field: 150, good: "a/(1+exp(b*TIME))", shows: /AGE = a\/\(1\+exp\(b\*TIME\)\)/ },
  { field: 440, good: "c", open: [130, async (d) => d.type(401, "3")], take: [410], accept: 20, cancel: 25, shows: /c=3/ },
  { field: 401, good: "4", open: [130, async (d) => d.type(440, "e")], take: [410], accept: 20, cancel: 25, shows: /e=4/ },
  { field: 250, good: "b", open: [216, 241, async (d) => d.type(230, "0")], take: [285], accept: 22, cancel: 27, shows: /CONSTRAINT b <= 0/ },
  { field: 230, good: "1", open: [216, 241, async (d) => d.type(250, "a")], take: [285], accept: 22, cancel: 27,
    shows: /CONSTRAINT a <= 1/ },
  { field: 500, good: "50", open: [217], accept: 23, cancel: 28, shows: /ITERATE = 50/ },
  { field: 555, good: "2", open: [217], accept: 23, cancel: 28, shows: /STEPLIMIT = 2/ },
]);

// Repeated measures: the factor's name and levels and the measure's name of Define Factors, and
// the range of the between-subjects factor in the main dialog. Each round starts afresh (Reset),
// defines the factor and the measure, hands over with Define, fills the slots and pastes; a
// value that is refused leaves the dialogs cancelled.
async function repeated(page) {
  const factors = new Dialog(page, 30);
  const rm = new Dialog(page, 181);
  const paste = async (v) => {
    await page.click("#open-30");
    await idle(page);
    await factors.press(8);
    const said = [];
    for (const [field, text, add] of [[101, v.name], [103, v.levels, 104], [105, v.measure, 107]]) {
      if (field === 105) said.push(...(await pressIfEnabled(page, factors, 113)));
      said.push(...(await typeInto(page, factors, field, text)));
      if (add) said.push(...(await pressIfEnabled(page, factors, add)));
    }
    said.push(...(await pressIfEnabled(page, factors, 25)));
    let pasted = "";
    if ((await frontWindow(page)) === "w-181") {
      await rm.select(100, ["PH.KARNO", "PAT.KARN"]);
      await rm.press(110);
      await rm.select(100, ["SEX"]);
      await rm.press(120);
      await rm.press(160);
      said.push(...(await typeInto(page, rm, 300, v.low)));
      said.push(...(await typeInto(page, rm, 301, v.high)));
      said.push(...(await pressIfEnabled(page, rm, 20)));
      if ((await frontWindow(page)) === "w-5450") await rm.press(40);
      await page.$eval("#syntax", (t) => (t.value = ""));
      said.push(...(await pressIfEnabled(page, rm, 6)));
      pasted = await syntax(page);
      if ((await onScreen(page)) > 0) await rm.press(2);
    }
    while ((await onScreen(page)) > 0) await page.click("#desk .window.front .buttons button[data-action=cancel]").then(() => idle(page));
    return { pasted, said };
  };
  const sound = { name: "visit", levels: "2", measure: "karno", low: "1", high: "2" };
  const { pasted: baseline } = await paste(sound);
  check(/^REPEATED PH\.KARNO PAT\.KARN BY SEX\(1 2\)\n {2}\/WITHIN visit\(2\)\n {2}\/MEASURES karno\./.test(baseline), "the repeated measures command: " + baseline);
  let rounds = 0;
  for (const key of Object.keys(sound))
    for (const [what, payload] of PAYLOADS) {
      const { pasted, said } = await paste({ ...sound, [key]: payload(sound[key]) });
      rounds++;
      if (!pasted) continue;
      const fault = unsound(pasted, baseline);
      check(!fault, `${key}, ${what}: ${fault} (boxes: ${said.join(" | ")}):\n${pasted}`);
    }
  return `(${Object.keys(sound).length} fields, ${rounds} payloads)`;
}

const cases = [
  ["cox", "examples/lung.csv", [cox, timeExpression]],
  ["km", "examples/lung.csv", [kaplanMeier]],
  ["loglinear", "examples/lung.csv", [hiloglinear, loglinear, logit]],
  ["probit", "examples/lung.csv", [probit]],
  ["anova", "examples/lung.csv", [
    anova(28, ["TIME"], [[0, 380, "1", /LEVEL/], [385, 399, "95", /LEVEL\(95\)/]]),
    anova(29, ["TIME", "AGE"], [[391, 399, "95", /BONFERRONI\(95\)/], [392, 410, "95", /SCHEFFE\(95\)/],
                                [393, 420, "95", /INDIVIDUAL\(95\)/]]),
  ]],
  ["nlr", "examples/lung.csv", [nonlinear]],
  ["repeated", "examples/lung.csv", [repeated]],
];

process.exit((await runCases(cases, options)) ? 1 : 0);
