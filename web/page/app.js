// The velk dialogs page. It draws what the server's dialog manager says is on screen and
// sends every user action back to it as an event; the dialogs' logic lives in the manager
// and its callbacks, never here.
"use strict";

const $ = (id) => document.getElementById(id);
const BUSY_POLL_MS = 250;
const HEARTBEAT_MS = 5000;

let state = null;        // the manager's last reply
let frontWindow = null;  // the window in front at the last drawing, to move focus when it changes
let pending = 0;         // requests on their way (tests wait for 0)
let chain = Promise.resolve();
let problemsSeen = 0;    // broken invariants the manager reported (tests read the count)
let token = "";          // the access token of the address velk printed, kept for this window
let seat = "";           // this window's seat: the server answers only the window that took it last
let heartbeat = null;

function setPending(delta) {
  pending += delta;
  document.body.dataset.pending = String(pending);
}

function say(text, problem = false) {
  const status = $("status");
  status.textContent = text;
  status.classList.toggle("problem", problem);
  if (problem) status.setAttribute("role", "alert");
  else status.setAttribute("role", "status");
}

async function call(op, body) {
  // The token and seat headers (and a JSON body) cannot come from a page of another origin
  // without the browser asking the server first, which it never allows.
  const init = {
    method: body === undefined ? "GET" : "POST", credentials: "same-origin",
    headers: { "X-Velk-Token": token, "X-Velk-Seat": seat },
  };
  if (body !== undefined) {
    init.headers["Content-Type"] = "application/json";
    init.body = JSON.stringify(body);
  }
  const res = await fetch("/api/" + op, init);
  let json = {};
  try {
    json = await res.json();
  } catch {
    json = { error: "the server's reply could not be read" };
  }
  return { ok: res.ok, json };
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Requests go one at a time and in order: each event sees the state the last one left.
function send(op, body) {
  if (document.body.dataset.seat === "replaced") return chain;
  setPending(1);
  chain = chain.then(() => deliver(op, body)).catch((e) => say(String(e), true)).finally(() => setPending(-1));
  return chain;
}

async function deliver(op, body) {
  for (;;) {
    const { ok, json } = await call(op, body);
    if (ok) return draw(json);
    if (json.seat === "replaced") return replaced(json.error);
    if (!json.busy) {
      say(json.error || "refused", true);
      // The page may show something the manager did not do (a box ticked): draw its state.
      const again = await call("state");
      if (again.ok) draw(again.json, true);
      return;
    }
    // The engine runs a command: the request waits until it has finished.
    say(json.error, false);
    document.body.dataset.waiting = "engine";
    while ((await call("ping")).json.busy) await sleep(BUSY_POLL_MS);
    delete document.body.dataset.waiting;
  }
}

function event(dialog, control, action, extra = {}) {
  return send("event", { dialog, control, action, ...extra });
}

// ---- drawing ----

function draw(s, keepStatus = false) {
  state = s;
  problemsSeen += (s.problems || []).length;
  document.body.dataset.problems = String(problemsSeen);
  if (!keepStatus) say(s.problems && s.problems.length ? s.problems.join("; ") : "", Boolean(s.problems && s.problems.length));
  drawMenu(s);
  drawVariables(s);
  drawDesk(s);
  for (const run of s.runs || []) showRun(run);
  for (const text of s.pasted || []) {
    const syntax = $("syntax");
    syntax.value += (syntax.value && !syntax.value.endsWith("\n") ? "\n" : "") + text + "\n";
    say("The command is in the syntax pane.");
  }
  drawBox(s.box);
}

// The menu: the procedures velk runs by family, then apart from them the dialogs of procedures
// outside velk, whose OK is refused (Paste composes their command). A dialog reached only
// through another (the repeated-measures main dialog, after Define Factors) has no entry: the
// one it is reached through stands for it, under its title.
const MENU_FAMILIES = [
  ["Survival", [76, 22, 78]],
  ["Regression", [79, 37, 36]],
  ["Loglinear", [44, 43, 100]],
  ["Analysis of variance", [28, 29, 30]],
];

function menuFamilies(dialogs) {
  const families = MENU_FAMILIES.map(([name, numbers]) => ({ name, numbers, entries: [] }));
  const other = { name: "Other", numbers: [], entries: [] };
  for (const d of dialogs) {
    if (d.through) continue;
    const leadsTo = dialogs.find((e) => e.through === d.dialog);
    const entry = { ...d, label: leadsTo ? leadsTo.title : d.title };
    (families.find((f) => f.numbers.includes(d.dialog)) || other).entries.push(entry);
  }
  for (const f of families) f.entries.sort((a, b) => f.numbers.indexOf(a.dialog) - f.numbers.indexOf(b.dialog));
  other.entries.sort((a, b) => a.label.localeCompare(b.label));
  return [...families, other];
}

function menuGroup(family, available, disabled) {
  const entries = family.entries.filter((d) => Boolean(d.available) === available);
  if (!entries.length) return null;
  const group = document.createElement("section");
  group.className = "family";
  const title = document.createElement("h3");
  title.textContent = family.name;
  const list = document.createElement("ul");
  for (const d of entries) {
    const li = document.createElement("li");
    const b = document.createElement("button");
    b.type = "button";
    b.id = "open-" + d.dialog;
    b.textContent = d.label + "…";
    b.disabled = disabled;
    b.addEventListener("click", () => send("open", { dialog: d.dialog }));
    li.append(b);
    list.append(li);
  }
  group.append(title, list);
  return group;
}

// Dialogs reached only through another: they start from that one, so they have no Reset.
let reachedThrough = new Set();

function drawMenu(s) {
  const menu = $("menu");
  reachedThrough = new Set(s.dialogs.filter((d) => d.through).map((d) => d.dialog));
  const key = JSON.stringify(s.dialogs);
  if (menu.dataset.key === key) {
    for (const b of menu.querySelectorAll("button")) b.disabled = Boolean(s.open);
    return;
  }
  menu.dataset.key = key;
  menu.replaceChildren();
  const families = menuFamilies(s.dialogs);
  for (const f of families) {
    const group = menuGroup(f, true, Boolean(s.open));
    if (group) menu.append(group);
  }
  const apart = document.createElement("section");
  apart.className = "paste-only";
  apart.setAttribute("aria-labelledby", "paste-only-title");
  const title = document.createElement("h3");
  title.id = "paste-only-title";
  title.textContent = "Paste only";
  const note = document.createElement("p");
  note.textContent = "Procedures outside velk: Paste composes the command; OK cannot run it.";
  apart.append(title, note);
  for (const f of families) {
    const group = menuGroup(f, false, Boolean(s.open));
    if (group) apart.append(group);
  }
  if (apart.querySelector("button")) menu.append(apart);
}

function drawVariables(s) {
  const list = $("variables");
  const key = JSON.stringify(s.variables);
  if (list.dataset.key === key) return;
  list.dataset.key = key;
  list.replaceChildren(...s.variables.map((v) => {
    const li = document.createElement("li");
    li.textContent = v.name + (v.type === "string" ? " (string)" : "");
    return li;
  }));
}

const BOTTOM_ACTIONS = new Set(["ok", "paste", "reset", "cancel", "continue"]);

function controlId(dialog, id) {
  return `c-${dialog}-${id}`;
}

// The dialogs on screen: those behind the front one first (a dialog shows another in front of
// itself: Define Factors over the repeated-measures dialog), each with its windows, the
// sub-dialogs over their main window. Only the front window takes input.
function drawDesk(s) {
  const desk = $("desk");
  const focused = document.activeElement && document.activeElement.id;
  desk.replaceChildren();
  const open = s.open;
  if (!open) {
    frontWindow = null;
    return;
  }
  const front = open.windows[open.windows.length - 1].number;
  let depth = 0;
  for (const dialog of [...(s.behind || []), open])
    dialog.windows.forEach((w, i) => desk.append(drawWindow(dialog, w, dialog === open && w.number === front, depth++, i === 0)));
  const target = front !== frontWindow ? null : focused && document.getElementById(focused);
  frontWindow = front;
  const frontEl = desk.querySelector(".window.front");
  if (target && frontEl.contains(target)) target.focus();
  else {
    const first = frontEl.querySelector("select:not([disabled]), input:not([disabled]), button:not([disabled])");
    if (first) first.focus();
  }
}

// Puts each arrow beside the list it fills (an arrow whose list is not drawn, such as the
// hidden list behind the repeated-measures slots, beside the list before it), and the block
// control's Previous and Next on one row with it.
function groupControls(open, controls, body) {
  const find = (id) => body.querySelector("#" + controlId(open.dialog, id));
  const drawn = (c) => c.kind === "list" && find(c.id);
  controls.forEach((c, at) => {
    if (c.kind !== "arrow") return;
    const arrow = find(c.id);
    let list = controls.find((l) => l.id === c.to && drawn(l));
    if (!list) list = controls.slice(0, at).reverse().find(drawn);
    if (!arrow || !list) return;
    const listEl = find(list.id).closest(".control");
    const pair = document.createElement("div");
    pair.className = "pair";
    const column = arrow.closest(".control");
    // A button between an arrow and its list (a*b>, which builds an interaction) goes with the arrow.
    const listAt = controls.indexOf(list);
    if (listAt > at)
      for (const c of controls.slice(at + 1, listAt)) {
        const el = find(c.id);
        if (c.kind === "button" && el && !el.closest(".pair")) column.append(el);
      }
    listEl.replaceWith(pair);
    pair.append(column, listEl);
  });
  for (const block of controls.filter((c) => c.kind === "block")) {
    const blockEl = find(block.id);
    if (!blockEl) continue;
    const bar = document.createElement("div");
    bar.className = "blockbar";
    bar.setAttribute("role", "group");
    bar.setAttribute("aria-label", block.label || "Block");
    blockEl.closest(".control").replaceWith(bar);
    const step = (action) => controls.find((c) => c.action === action);
    const previous = step("previous") && find(step("previous").id);
    const next = step("next") && find(step("next").id);
    bar.append(...[previous, blockEl.closest(".control") || blockEl, next].filter(Boolean));
  }
}

// Lays the controls out in rows: each list (with its arrow) and the block control start a row
// that holds what follows them; the buttons of sub-dialogs that follow no list of their own
// (Options..., Plots...) make a row of their own.
function inRows(elements) {
  const rows = [];
  let row = null;
  let afterList = false;
  const startsRow = (el) => el.matches(".pair, .blockbar") || Boolean(el.querySelector("select[multiple]"));
  // Define Event... and Define Range... act on the list before them; the other buttons that
  // open a sub-dialog act on the whole dialog.
  const opensAlone = (el) => el.tagName === "BUTTON" && el.textContent.endsWith("...") &&
    !(afterList && el.textContent.startsWith("Define "));
  const isField = (el) => el.matches(".control") && !startsRow(el) && Boolean(el.querySelector("input[type=text], output, select"));
  // The fields just above a list (the name and value an Add puts into it) head it on a row of
  // their own; a list button alone before a list (Method) stays with the list it follows.
  const headsList = (i) => {
    let j = i;
    while (j < elements.length && isField(elements[j])) j++;
    const run = elements.slice(i, j);
    return j < elements.length && startsRow(elements[j]) && run.some((el) => el.querySelector("input[type=text], output"));
  };
  let heading = false;
  elements.forEach((el, i) => {
    const head = !heading && isField(el) && headsList(i);
    heading = head || (heading && isField(el));
    if (!row || head || startsRow(el) || (opensAlone(el) && !row.classList.contains("openers"))) {
      row = document.createElement("div");
      row.className = "row" + (startsRow(el) ? "" : opensAlone(el) ? " openers" : "");
      rows.push(row);
    }
    afterList = startsRow(el) && !el.matches(".blockbar");
    row.append(el);
  });
  return rows;
}

function drawWindow(open, w, isFront, depth, isMain) {
  const win = document.createElement("section");
  win.className = "window" + (isFront ? " front" : "") + (depth > 0 ? " over" : "");
  if (depth > 0) {
    win.style.top = `${1.5 + 1.5 * depth}em`;
    win.style.left = `${2 * depth}em`;
    win.style.zIndex = String(depth + 1);
  }
  win.id = "w-" + w.number;
  win.dataset.dialog = String(open.dialog);
  win.setAttribute("role", "dialog");
  win.setAttribute("aria-labelledby", "t-" + w.number);
  if (!isFront) win.inert = true;
  const title = document.createElement("h2");
  title.id = "t-" + w.number;
  title.textContent = w.title;
  const body = document.createElement("div");
  body.className = "controls";
  const buttons = document.createElement("div");
  buttons.className = "buttons";
  const controls = open.controls.filter((c) => c.window === w.number);
  const labels = new Map(open.controls.map((c) => [c.id, c.label]));
  for (const c of controls) {
    const el = drawControl(open.dialog, c, labels);
    if (c.kind === "button" && BOTTOM_ACTIONS.has(c.action)) buttons.append(el);
    else body.append(el);
  }
  groupControls(open, controls, body);
  // The page's own Reset, unless the dialog has one of its own or starts from another.
  if (isMain && !reachedThrough.has(open.dialog) && ![...buttons.children].some((b) => b.dataset.action === "reset")) {
    const reset = document.createElement("button");
    reset.type = "button";
    reset.id = `reset-${open.dialog}`;
    reset.textContent = "Reset";
    reset.addEventListener("click", () => send("reset", { dialog: open.dialog }));
    const cancel = [...buttons.children].find((b) => b.dataset.action === "cancel");
    buttons.insertBefore(reset, cancel || null);
  }
  const wanted = isMain ? "ok" : "continue";
  const defaultButton = [...buttons.children].find((b) => b.dataset.action === wanted);
  if (defaultButton) defaultButton.classList.add("default");
  win.addEventListener("keydown", (e) => keys(e, open.dialog, win));
  // A window's first list (the variables) stands on the left of the rest.
  const first = body.firstElementChild;
  if (first && first.matches(".control") && first.querySelector("select[multiple]")) {
    const rest = document.createElement("div");
    rest.className = "rest";
    rest.append(...inRows([...body.children].slice(1)));
    first.classList.add("source");
    body.classList.add("split");
    body.append(rest);
  } else {
    body.classList.add("rows");
    body.append(...inRows([...body.children]));
  }
  win.append(title, body, buttons);
  return win;
}

// Enter presses the default button and Escape the Cancel button, as in any dialog box.
function keys(e, dialog, win) {
  if (e.defaultPrevented || state.box) return;
  if (e.key === "Escape") {
    const cancel = win.querySelector('.buttons button[data-action="cancel"]');
    if (cancel && !cancel.disabled) {
      e.preventDefault();
      cancel.click();
    }
    return;
  }
  if (e.key !== "Enter" || e.target.tagName === "BUTTON" || e.target.tagName === "TEXTAREA") return;
  const button = win.querySelector(".buttons button.default");
  if (!button || button.disabled) return;
  e.preventDefault();
  if (e.target.tagName === "INPUT" && e.target.type === "text") commitText(e.target, dialog);
  button.click();
}

function commitText(input, dialog) {
  if (input.value === input.dataset.sent) return;
  input.dataset.sent = input.value;
  event(dialog, Number(input.dataset.control), "type", { text: input.value });
}

function labelled(c, dialog, input, inline = false) {
  const wrap = document.createElement("div");
  wrap.className = "control" + (inline ? " inline" : "");
  const label = document.createElement("label");
  label.htmlFor = input.id;
  label.textContent = c.label || `control ${c.id}`;
  if (inline) wrap.append(input, label);
  else wrap.append(label, input);
  return wrap;
}

function drawControl(dialog, c, labels) {
  const id = controlId(dialog, c.id);
  const press = () => event(dialog, c.id, "press");
  switch (c.kind) {
    case "list": {
      const list = document.createElement("select");
      list.id = id;
      list.multiple = true;
      // A one-item list keeps two rows: one row would draw as a drop-down.
      list.size = c.max === 1 ? 2 : Math.max(4, Math.min(10, c.items.length));
      if (c.max === 1) list.classList.add("single");
      list.disabled = !c.enabled;
      c.items.forEach((text, i) => {
        const o = new Option(text, text, false, c.selected.includes(i));
        list.add(o);
      });
      list.addEventListener("change", () =>
        event(dialog, c.id, "select", { items: [...list.selectedOptions].map((o) => o.value) }));
      return labelled(c, dialog, list);
    }
    case "arrow": {
      const b = button(id, c.state === 2 ? "◀" : "▶", c.enabled, press);
      b.className = "arrow";
      const to = labels.get(c.to) || `list ${c.to}`;
      b.setAttribute("aria-label", (c.state === 2 ? "Move back from " : "Move to ") + to);
      const wrap = document.createElement("div");
      wrap.className = "control";
      wrap.append(b);
      return wrap;
    }
    case "check":
    case "option": {
      const input = document.createElement("input");
      input.type = c.kind === "check" ? "checkbox" : "radio";
      input.id = id;
      if (c.kind === "option") input.name = `g-${dialog}-${c.group}`;
      input.checked = c.state !== 0;
      input.disabled = !c.enabled;
      // The manager decides what the click does; the box shows its answer when it is drawn.
      input.addEventListener("click", (e) => {
        e.preventDefault();
        press();
      });
      return labelled(c, dialog, input, true);
    }
    case "edit": {
      const input = document.createElement("input");
      input.type = "text";
      input.id = id;
      input.value = c.text;
      input.dataset.sent = c.text;
      input.dataset.control = String(c.id);
      input.disabled = !c.enabled;
      input.maxLength = 4096;
      if (c.numbers) input.inputMode = "decimal";
      input.addEventListener("change", () => commitText(input, dialog));
      return labelled(c, dialog, input);
    }
    case "listbutton": {
      const select = document.createElement("select");
      select.id = id;
      select.disabled = !c.enabled;
      c.choices.forEach((text, i) => select.add(new Option(text, text, false, i === c.state)));
      select.addEventListener("change", () => event(dialog, c.id, "choose", { item: select.value }));
      return labelled(c, dialog, select);
    }
    case "display":
    case "block": {
      const out = document.createElement("output");
      out.id = id;
      out.className = "display";
      out.textContent = c.kind === "block" ? `${c.block} of ${c.blocks}` : c.text;
      const wrap = document.createElement("div");
      wrap.className = "control" + (c.label ? "" : " caption");
      if (c.label) {
        const label = document.createElement("label");
        label.htmlFor = id;
        label.textContent = c.label;
        wrap.append(label);
      }
      wrap.append(out);  // a display without a label is read as its text
      return wrap;
    }
    default: {
      const b = button(id, c.label || `button ${c.id}`, c.enabled, press);
      b.dataset.action = c.action;
      return b;
    }
  }
}

function button(id, text, enabled, onClick) {
  const b = document.createElement("button");
  b.type = "button";
  b.id = id;
  b.textContent = text;
  b.disabled = !enabled;
  b.addEventListener("click", onClick);
  return b;
}

// ---- message boxes ----

function boxButtons(box) {
  if (box.buttons !== 2) return [["OK", 1]];
  if (box.kind === "warning") return [["OK", 1], ["Cancel", 0]];
  return [["Yes", 1], ["No", 0]];
}

// The answer that leaves everything as it was, which Escape and closing the box give: the
// manager names it for each box (it need not be the last button).
let boxKeeps = null;
let boxShown = "";  // the box on screen, as the manager described it

function drawBox(box) {
  const dialog = $("box");
  if (!box) {
    boxKeeps = null;
    boxShown = "";
    if (dialog.open) dialog.close();
    return;
  }
  // A state that shows the same box again leaves it as it is: rebuilding its buttons would
  // move the focus the user gave one of them back to the first.
  const described = JSON.stringify(box);
  if (dialog.open && described === boxShown) return;
  boxShown = described;
  $("box-title").textContent = box.kind === "error" || box.kind === "internal" ? "velk: error" : "velk";
  $("box-text").textContent = box.text;
  // What the engine said about a dialog's check it refused.
  $("box-detail").textContent = box.detail || "";
  const row = $("box-buttons");
  boxKeeps = box.keeps ?? 1;
  row.replaceChildren(...boxButtons(box).map(([text, answer]) => {
    const b = document.createElement("button");
    b.type = "button";
    b.id = "box-" + text.toLowerCase();
    b.textContent = text;
    b.dataset.answer = String(answer);
    b.addEventListener("click", () => answerBox(answer));
    return b;
  }));
  // The focus starts on the answer that changes nothing; Enter presses the focused button.
  const keeping = [...row.children].find((b) => Number(b.dataset.answer) === boxKeeps) || row.firstChild;
  keeping.autofocus = true;
  if (!dialog.open) dialog.showModal();
  keeping.focus();
}

function answerBox(answer) {
  boxKeeps = null;  // answered: closing the box adds no second answer
  boxShown = "";
  $("box").close();
  send("answer", { button: answer });
}

$("box").addEventListener("cancel", (e) => {
  // Escape answers what leaves everything as it was, whichever button that is.
  e.preventDefault();
  if (boxKeeps !== null) answerBox(boxKeeps);
});
$("box").addEventListener("close", () => {
  // Closed without an answer (the browser closes a box that Escape asks to close again and
  // again): the same answer as Escape. A window that lost the dialogs answers nothing.
  if (boxKeeps !== null && !$("box").open && document.body.dataset.seat !== "replaced") answerBox(boxKeeps);
});

// ---- output and syntax ----

function showRun(run) {
  const section = document.createElement("article");
  section.className = "run" + (run.ok ? "" : " failed");
  const command = document.createElement("pre");
  command.className = "command";
  command.textContent = run.command;
  const listing = document.createElement("div");
  listing.className = "listing";
  listing.innerHTML = run.html;  // the engine's own HTML listing with its SVG charts
  // The command above the listing heads the run: the listing's own table of contents (made
  // for a report of many commands) would only repeat it.
  for (const contents of listing.querySelectorAll("nav#contents")) contents.remove();
  const sections = listing.querySelectorAll("section");
  if (sections.length === 1) sections[0].querySelector(":scope > h2")?.remove();
  for (const figure of listing.querySelectorAll("figure.chart")) addOpenChart(figure);
  section.append(command, listing);
  $("output").append(section);
  section.scrollIntoView({ block: "start" });
  say(run.ok ? "The command ran." : "The command reported an error; see the output.", !run.ok);
}

// A link under a chart opens it alone in a window of its own, at its full size.
function addOpenChart(figure) {
  const svg = figure.querySelector("svg");
  if (!svg) return;
  const url = URL.createObjectURL(new Blob([svg.outerHTML], { type: "image/svg+xml" }));
  const link = document.createElement("a");
  link.className = "open-chart";
  link.href = url;
  link.target = "_blank";
  const name = svg.querySelector("title");
  link.textContent = "Open the chart alone";
  if (name && name.textContent) link.setAttribute("aria-label", `Open the chart "${name.textContent}" alone`);
  const caption = figure.querySelector("figcaption");
  figure.insertBefore(link, caption || null);
}

$("syntax-run").addEventListener("click", () => {
  const text = $("syntax").value;
  if (text.trim()) send("run", { text });
});
$("syntax-copy").addEventListener("click", async () => {
  const syntax = $("syntax");
  try {
    await navigator.clipboard.writeText(syntax.value);
  } catch {
    syntax.select();
    document.execCommand("copy");
  }
  say("The syntax is copied.");
});
$("syntax-save").addEventListener("click", () => {
  const url = URL.createObjectURL(new Blob([$("syntax").value], { type: "text/plain" }));
  const a = document.createElement("a");
  a.href = url;
  a.download = "commands.vlk";
  document.body.append(a);
  a.click();
  a.remove();
  URL.revokeObjectURL(url);
});
$("syntax-clear").addEventListener("click", () => {
  $("syntax").value = "";
});

// ---- the session ----

// A window opened later has taken the dialogs: this one stops and says so.
function replaced(text) {
  clearInterval(heartbeat);
  document.body.dataset.seat = "replaced";
  const box = $("box");
  if (box.open) box.close();
  document.getElementById("layout").inert = true;
  say(text, true);
}

async function takeSeat() {
  const { ok, json } = await call("seat", {});
  if (!ok) throw new Error(json.error || "the dialogs cannot be used from this window");
  seat = json.seat;
}

// The token comes once, in the address velk printed. The window keeps it in its own storage, so
// that a reload finds it, and the address bar need not show it. It is never a cookie: a browser
// sends a host's cookies to all its ports, so to every other program's page on this machine.
function readToken() {
  const given = new URLSearchParams(location.search).get("token") || "";
  let kept = "";
  try {
    if (given) sessionStorage.setItem("velk-token", given);
    kept = sessionStorage.getItem("velk-token") || "";
  } catch {
    return given;  // a window without storage: its address keeps the token for a reload
  }
  history.replaceState(null, "", "/");
  return kept;
}

heartbeat = setInterval(async () => {
  try {
    const { json } = await call("ping");
    if (json.seat === "replaced") replaced(json.error);
  } catch {
    say("velk is not answering; has it stopped?", true);
  }
}, HEARTBEAT_MS);
document.body.dataset.pending = "0";
token = readToken();
chain = takeSeat();
send("state");
