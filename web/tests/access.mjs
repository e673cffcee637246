// Browser tests of who may use the dialogs (Debian's chromium, headless, puppeteer-core): a
// window opened later takes the dialogs at once and the one it replaced says so, and a page of
// another site on this machine, whose requests carry the dialogs' cookie, changes nothing.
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

async function crossSiteChangesNothing(browser, v, page) {
  const work = fs.mkdtempSync(path.join(os.tmpdir(), "velk-access-"));
  const target = path.join(work, "stolen.csv");
  const command = `STORE CSV '${target}'.`;
  const attacker = http.createServer((req, res) => {
    res.writeHead(200, { "Content-Type": "text/html; charset=utf-8" });
    res.end(attackPage(v.base, command));
  });
  await new Promise((resolve) => attacker.listen(0, "127.0.0.1", resolve));
  try {
    const before = await runCount(page);
    // Opened in the dialogs' own browser session, so that its requests carry the cookie.
    const evil = await page.browserContext().newPage();
    await evil.goto(`http://127.0.0.1:${attacker.address().port}/`);
    await evil.waitForFunction(() => document.title === "sent", { timeout: 15000 });
    await evil.close();
    check(!fs.existsSync(target), "a page of another site ran a command that wrote " + target);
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
