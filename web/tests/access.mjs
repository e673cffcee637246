// Browser tests of who may use the dialogs (Debian's chromium, headless, puppeteer-core): a
// window opened later takes the dialogs at once and the one it replaced says so, a reload keeps
// them while a bare address takes nothing, and a page of another site on this machine, in the
// same browser, finds no secret and changes nothing, nor does a program that replays its cookies.
//   node tests/access.mjs --velk PATH --root REPO --out DIR
import fs from "node:fs";
import http from "node:http";
import os from "node:os";
import path from "node:path";
import { launchBrowser } from "./browser.mjs";
import { check, testOptions } from "./cases.mjs";
import { Dialog, idle, runCount, startVelk, stopVelk, waitForRun } from "./velk.mjs";

const { root, velk, outDir } = testOptions(process.argv.slice(2), "web");

async function openPage(context, url) {
  const page = await context.newPage();
  await page.setViewport({ width: 1400, height: 900 });
  await page.goto(url);
  await idle(page);
  return page;
}

const status = (page) => page.$eval("#status", (s) => s.textContent);

// A second window takes the dialogs; the first one learns it (without being touched) and stops.
// After its tab is closed, a new tab takes them at once, showing the dialog left open.
async function newWindowTakesTheSeat(browser, v) {
  const first = await openPage(await browser.createBrowserContext(), v.url);
  const secondContext = await browser.createBrowserContext();
  const second = await openPage(secondContext, v.url);
  const cox = new Dialog(second, 76);
  await cox.open();
  check((await cox.frontWindow()) === "w-76", "the second window could not open a dialog");
  await first.waitForFunction(() => document.body.dataset.seat === "replaced", { timeout: 15000 });
  check(/opened in another browser window/.test(await status(first)), `the first window says "${await status(first)}"`);
  check(await first.$eval("main", (m) => m.inert), "the replaced window can still be used");
  await first.screenshot({ path: path.join(outDir, "access-replaced.png") });

  await second.close();
  const third = await openPage(secondContext, v.url);
  check(await third.$("#desk .window#w-76"), `a new tab after a closed one shows no dialog: "${await status(third)}"`);
  check((await third.$eval("body", (b) => b.dataset.seat)) === undefined, "the new tab was refused");
  // The dialog left open goes on in the new tab.
  await third.focus(cox.id(100));
  await third.keyboard.press("Escape");
  await idle(third);
  check((await third.$$("#desk .window")).length === 0, "Escape did not cancel the dialog in the new tab");
  return third;
}

// The token leaves the address bar and is kept for the window alone: a reload goes on with the
// dialog left open, and a tab opened on the bare address of the same browser takes nothing.
async function reloadKeepsTheWindowsToken(v, page) {
  check(page.url() === v.base + "/", "the address bar still shows " + page.url());
  const km = new Dialog(page, 78);
  await km.open();
  await page.reload();
  await idle(page);
  check(page.url() === v.base + "/", "after a reload the address bar shows " + page.url());
  check((await page.$eval("body", (b) => b.dataset.seat)) === undefined, `the reloaded page was refused: "${await status(page)}"`);
  check(await page.$("#desk .window#w-78"), `the reloaded page lost the open dialog: "${await status(page)}"`);
  await page.focus(km.id(100));
  await page.keyboard.press("Escape");
  await idle(page);
  check((await page.$$("#desk .window")).length === 0, "Escape did not cancel the dialog after the reload");
  const cookies = await page.browserContext().cookies();
  check(cookies.length === 0, "the browser keeps cookies for the dialogs: " + JSON.stringify(cookies));

  const bare = await openPage(page.browserContext(), v.base + "/");
  check(/needs its access token/.test(await status(bare)), `a tab on the bare address says "${await status(bare)}"`);
  await bare.close();
  await page.evaluate(() => send("state"));
  await idle(page);
  check((await page.$eval("body", (b) => b.dataset.seat)) === undefined, "a tab on the bare address took the seat");
}

// The attacker's page: requests a page of another port may send with the browser's cookies
// (no-cors text, JSON that needs a preflight, a form, an image of the page), all aiming at a
// command that writes a file.
function attackPage(base, command) {
  const body = JSON.stringify({ text: command });
  const attribute = (text) => text.replace(/&/g, "&amp;").replace(/"/g, "&quot;").replace(/'/g, "&#39;");
  // A text/plain form sends name=value: the name opens the JSON, the value closes it.
  const formName = body.slice(0, -1) + ',"x":"';
  return `<!DOCTYPE html><html><body>
<iframe name="sink"></iframe>
<form id="form" method="post" action="${base}/api/run" enctype="text/plain" target="sink">
<input type="hidden" name="${attribute(formName)}" value="${attribute('"}')}"></form>
<img src="${base}/">
<script>
const tries = [
  fetch("${base}/api/run", { method: "POST", mode: "no-cors", credentials: "include", headers: { "Content-Type": "text/plain" }, body: ${JSON.stringify(body)} }),
  fetch("${base}/api/run", { method: "POST", credentials: "include", headers: { "Content-Type": "application/json" }, body: ${JSON.stringify(body)} }),
  fetch("${base}/api/seat", { method: "POST", mode: "no-cors", credentials: "include", body: "{}" }),
  fetch("${base}/api/state", { mode: "no-cors", credentials: "include" }),
];
document.getElementById("form").submit();
Promise.allSettled(tries).then(() => setTimeout(() => (document.title = "sent"), 500));
</script></body></html>`;
}

// A request as a program outside a browser sends it, with whatever headers it likes.
function post(url, headers, body) {
  return new Promise((resolve, reject) => {
    const req = http.request(url, { method: "POST", headers }, (res) => {
      let text = "";
      res.on("data", (d) => (text += d));
      res.on("end", () => {
        let json = {};
        try {
          json = JSON.parse(text);
        } catch {}
        resolve({ status: res.statusCode, json });
      });
    });
    req.on("error", reject);
    req.end(body);
  });
}

// What a program outside the browser does with the cookies its page received: it forges the
// page's Origin, takes the seat and runs the command.
async function replayCookies(v, cookie, command) {
  const headers = { Origin: v.base, "Content-Type": "application/json", Cookie: cookie };
  const seat = await post(v.base + "/api/seat", headers, "{}");
  const run = await post(v.base + "/api/run", { ...headers, "X-Velk-Seat": seat.json.seat || "" }, JSON.stringify({ text: command }));
  return [seat.status, run.status];
}

async function crossSiteChangesNothing(browser, v, page) {
  const work = fs.mkdtempSync(path.join(os.tmpdir(), "velk-access-"));
  const target = path.join(work, "stolen.csv");
  const command = `STORE CSV '${target}'.`;
  const cookies = [];  // the Cookie headers the other site's server received
  const attacker = http.createServer((req, res) => {
    cookies.push(req.headers.cookie || "");
    res.writeHead(200, { "Content-Type": "text/html; charset=utf-8" });
    res.end(attackPage(v.base, command));
  });
  await new Promise((resolve) => attacker.listen(0, "127.0.0.1", resolve));
  try {
    const before = await runCount(page);
    const token = new URL(v.url).searchParams.get("token");
    // Opened in the dialogs' own browser session, with the cookies it would send.
    const evil = await page.browserContext().newPage();
    await evil.goto(`http://127.0.0.1:${attacker.address().port}/`);
    await evil.waitForFunction(() => document.title === "sent", { timeout: 15000 });
    cookies.push(await evil.evaluate(() => document.cookie));
    await evil.close();
    check(!cookies.some((c) => c.includes(token) || /velk/i.test(c)),
      "the page of another port received the dialogs' secret: " + JSON.stringify(cookies));
    check(!fs.existsSync(target), "a page of another site ran a command that wrote " + target);
    // Its server replays them, as the page's own requests, from outside the browser.
    for (const cookie of new Set(cookies)) {
      const statuses = await replayCookies(v, cookie, command);
      check(statuses.every((s) => s === 403), `the browser's cookies ${JSON.stringify(cookie)} were answered ${statuses}`);
    }
    check(!fs.existsSync(target), "a program with the browser's cookies ran a command that wrote " + target);
    // The window still holds the dialogs, and the same command typed there runs.
    await page.$eval("#syntax", (t, text) => (t.value = text), command);
    await page.click("#syntax-run");
    await waitForRun(page, before);
    check((await runCount(page)) === before + 1, "the output pane holds a run the window did not make");
    check((await page.$eval("body", (b) => b.dataset.seat)) === undefined, "the other site's page took the seat");
    check(fs.existsSync(target), `the command typed in the window did not write ${target}: "${await status(page)}"`);
  } finally {
    attacker.close();
    fs.rmSync(work, { recursive: true, force: true });
  }
}

const browser = await launchBrowser();
let failed = 0;
const v = await startVelk(velk, root, "examples/lung.csv");
try {
  const page = await newWindowTakesTheSeat(browser, v);
  console.log("ok   access/newWindowTakesTheSeat");
  await reloadKeepsTheWindowsToken(v, page);
  console.log("ok   access/reloadKeepsTheWindowsToken");
  await crossSiteChangesNothing(browser, v, page);
  console.log("ok   access/crossSiteChangesNothing");
} catch (e) {
  failed++;
  console.log(`FAIL access: ${e.message}`);
} finally {
  await browser.close();
  try {
    await stopVelk(v);
  } catch (e) {
    failed++;
    console.log(`FAIL access: ${e.message}`);
  }
}
process.exit(failed ? 1 : 0);
