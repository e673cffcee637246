// The screenshots of the user documentation (docs/dialogs.md): every dialog of the menu as it
// opens, a few sub-dialogs and the output pane with a chart, taken in chromium headless.
//   node tests/dialog_shots.mjs --velk PATH --root REPO [--out DIR]   (default REPO/docs/images)
import fs from "node:fs";
import path from "node:path";
import { launchBrowser } from "./browser.mjs";
import { Dialog, idle, kaplanMeierBySex, runCount, startVelk, stopVelk, waitForRun } from "./velk.mjs";

const args = Object.fromEntries(
  process.argv.slice(2).reduce((pairs, a, i, all) => (a.startsWith("--") ? [...pairs, [a.slice(2), all[i + 1]]] : pairs), []));
const root = path.resolve(args.root || "..");
const velk = path.resolve(args.velk || path.join(root, "build-debug/app/velk"));
const outDir = path.resolve(args.out || path.join(root, "docs/images"));
fs.mkdirSync(outDir, { recursive: true });

// The dialogs on screen, cut to the windows they take.
async function deskShot(page, name) {
  const box = await page.$eval("#desk", (desk) => {
    const r = desk.getBoundingClientRect();
    let right = r.right, bottom = r.bottom;
    for (const w of desk.querySelectorAll(".window")) {
      const b = w.getBoundingClientRect();
      right = Math.max(right, b.right);
      bottom = Math.max(bottom, b.bottom);
    }
    return { x: r.left - 4, y: r.top - 4 + window.scrollY, width: right - r.left + 8, height: bottom - r.top + 8 };
  });
  await page.screenshot({ path: path.join(outDir, name + ".png"), clip: box });
}

async function openAndShoot(page, number) {
  await page.click(`#open-${number}`);
  await idle(page);
  await deskShot(page, `dialog-${number}`);
  await page.click("#desk .window.front .buttons button[data-action=cancel]");
  await idle(page);
}

const browser = await launchBrowser();
const v = await startVelk(velk, root, "examples/lung.csv");
try {
  const page = await (await browser.createBrowserContext()).newPage();
  await page.setViewport({ width: 1280, height: 900 });
  await page.goto(v.url);
  await idle(page);
  const numbers = await page.$$eval("#menu button", (bs) => bs.map((b) => Number(b.id.slice(5))));
  for (const n of numbers) await openAndShoot(page, n);
  await page.screenshot({ path: path.join(outDir, "menu.png"), clip: await page.$eval("#sidebar", (n) => {
    const r = n.querySelector("#variables-title").getBoundingClientRect();
    return { x: 0, y: 30, width: n.getBoundingClientRect().right + 8, height: r.top - 30 };
  }) });

  // Repeated measures: Define Factors hands over to the main dialog, which shows it again in front.
  const factors = new Dialog(page, 30);
  await page.click("#open-30");
  await idle(page);
  await factors.press(8);  // afresh: the menu's round above opened it once
  await factors.type(101, "visit");
  await factors.type(103, "2");
  await factors.press(104);
  await factors.press(25);
  const rm = new Dialog(page, 181);
  await rm.select(100, ["PH.KARNO", "PAT.KARN"]);
  await rm.press(110);
  await deskShot(page, "dialog-181");
  await rm.press(190);
  await deskShot(page, "dialog-181-model");
  await rm.press(42);
  await rm.press(210);
  await deskShot(page, "dialog-181-define-factors");
  await factors.press(2);
  await rm.press(2);

  // Kaplan-Meier by sex: the survival chart in the output pane.
  const km = new Dialog(page, 78);
  await kaplanMeierBySex(km);
  await km.press(230);
  await km.press(420);
  await km.press(25);
  await deskShot(page, "dialog-78-filled");
  const before = await runCount(page);
  await km.press(1);
  await waitForRun(page, before);
  await page.setViewport({ width: 1280, height: 1400 });
  const chart = await page.$eval("#output .run:last-child figure", (f) => {
    f.scrollIntoView();
    const pane = document.getElementById("output").getBoundingClientRect();
    const r = f.getBoundingClientRect();
    return { x: pane.left, y: r.top + window.scrollY - 40, width: pane.width, height: r.height + 80 };
  });
  await page.screenshot({ path: path.join(outDir, "output-chart.png"), clip: chart });
  const head = await page.$eval("#output .run:last-child", (run) => {
    run.scrollIntoView();
    const r = run.getBoundingClientRect();
    return { x: r.left, y: r.top + window.scrollY - 30, width: r.width, height: 260 };
  });
  await page.screenshot({ path: path.join(outDir, "output-run.png"), clip: head });
} finally {
  await browser.close();
  await stopVelk(v);
}
console.log(`screenshots in ${outDir}`);
