// Starting and stopping `velk --dialogs` for the tests, and driving its page.
import { spawn } from "node:child_process";
import { once } from "node:events";

// Starts the server over a data file; resolves with its address once it prints it.
export async function startVelk(velk, root, data) {
  const proc = spawn(velk, ["--dialogs", "--data", data], { cwd: root, stdio: ["ignore", "pipe", "pipe"] });
  let out = "";
  proc.stderr.on("data", (d) => (out += d));
  const url = await new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error("velk printed no address:\n" + out)), 15000);
    proc.stdout.on("data", (d) => {
      out += d;
      const m = /(http:\/\/127\.0\.0\.1:\d+\/\?token=[0-9a-f]+)/.exec(out);
      if (m) {
        clearTimeout(timer);
        resolve(m[1]);
      }
    });
    proc.on("exit", (code) => reject(new Error(`velk ended (${code}) before it listened:\n${out}`)));
  });
  const base = url.slice(0, url.indexOf("/?"));
  return { proc, url, base, output: () => out };
}

// Ctrl-C: the server must stop cleanly, saying so, with exit status 0.
export async function stopVelk(v) {
  if (v.proc.exitCode !== null) throw new Error("velk ended by itself:\n" + v.output());
  const exited = once(v.proc, "exit");
  v.proc.kill("SIGINT");
  const timer = setTimeout(() => v.proc.kill("SIGKILL"), 10000);
  const [code, signal] = await exited;
  clearTimeout(timer);
  if (code !== 0 || !/velk dialogs: stopped/.test(v.output()))
    throw new Error(`velk did not stop cleanly on SIGINT (code ${code}, signal ${signal}):\n${v.output()}`);
}

// The page has answered everything it sent.
export async function idle(page) {
  await page.waitForFunction(
    () => document.body.dataset.pending === "0" && !document.body.dataset.waiting, { timeout: 20000 });
}

export class Dialog {
  constructor(page, number) {
    this.page = page;
    this.number = number;
  }
  id(control) {
    return `#c-${this.number}-${control}`;
  }
  async open() {
    await this.page.click(`#open-${this.number}`);
    await idle(this.page);
    await this.page.waitForSelector(this.id(1));
  }
  async select(list, items) {
    await this.page.select(this.id(list), ...items);
    await idle(this.page);
  }
  // Selects variables of the source list (100) and moves them with an arrow.
  async moveIn(items, arrow) {
    await this.select(100, items);
    await this.press(arrow);
  }
  async press(control) {
    await this.page.click(this.id(control));
    await idle(this.page);
  }
  // Types into an edit field and leaves it with Tab (the change reaches the manager).
  async type(control, text) {
    await this.page.click(this.id(control), { clickCount: 3 });
    await this.page.keyboard.type(text);
    await this.page.keyboard.press("Tab");
    await idle(this.page);
  }
  async choose(listButton, item) {
    await this.page.select(this.id(listButton), item);
    await idle(this.page);
  }
  async items(list) {
    return this.page.$eval(this.id(list), (s) => [...s.options].map((o) => o.value));
  }
  async frontWindow() {
    return this.page.$eval("#desk .window.front", (w) => w.id);
  }
}

// Kaplan-Meier on lung: time, status with its event 2 and sex as the factor, from the mouse.
export async function kaplanMeierBySex(km) {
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
}

// Nonlinear regression (36) on lung, its window open: AGE as the dependent, the model
// `expression`, and each [name, starting value] of `parameters` added in Parameters....
export async function nonlinearModel(nlr, expression, parameters) {
  await nlr.moveIn(["AGE"], 161);
  await nlr.type(150, expression);
  await nlr.press(130);
  for (const [name, value] of parameters) {
    await nlr.type(440, name);
    await nlr.type(401, value);
    await nlr.press(410);
  }
  await nlr.press(20);
}

// The text of the last run's listing in the output pane.
export async function lastListing(page) {
  return page.$eval("#output", (o) => {
    const runs = o.querySelectorAll(".run .listing");
    return runs.length ? runs[runs.length - 1].innerText : "";
  });
}

export async function runCount(page) {
  return page.$$eval("#output .run", (r) => r.length);
}

// Waits for a new run in the output pane after `before` runs.
export async function waitForRun(page, before) {
  await page.waitForFunction((n) => document.querySelectorAll("#output .run").length > n, { timeout: 60000 }, before);
  await idle(page);
}
