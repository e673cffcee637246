// The HTML report as a reader sees it in Debian's chromium (headless, puppeteer-core): the
// example analysis (KM and COXREG with plots) run with a paged text listing and no chart
// folder. Each chart is drawn inline right after its table, with one title; its character plot
// follows it, folded; no placeholder line, no page header; the contents' links lead to their
// sections; the page asks for nothing but itself. Screenshots are kept in the output folder.
//   node tests/report.mjs --velk PATH --root REPO --out DIR
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { launchBrowser } from "./browser.mjs";

const args = Object.fromEntries(
  process.argv.slice(2).reduce((pairs, a, i, all) => (a.startsWith("--") ? [...pairs, [a.slice(2), all[i + 1]]] : pairs), []));
const root = path.resolve(args.root || "..");
const velk = path.resolve(args.velk || path.join(root, "build-debug/app/velk"));
const outDir = path.resolve(args.out || path.join(root, "out/report"));
fs.rmSync(outDir, { recursive: true, force: true });
fs.mkdirSync(outDir, { recursive: true });
const report = path.join(outDir, "report.html");
const listing = path.join(outDir, "listing.txt");

execFileSync(velk, ["--data", "examples/lung.csv", "--length", "30", "-o", listing, "--html", report, "examples/lung.vlk"],
             { cwd: root, stdio: "inherit" });

const failures = [];
function check(ok, what) {
  if (!ok) failures.push(what);
  console.log(`${ok ? "ok  " : "FAIL"} ${what}`);
}
check(/Page 2$/m.test(fs.readFileSync(listing, "utf8")), "the text listing is paged (--length 30)");

// The charts expected, in order: the command, its section, and the table just above the chart.
const expected = [
  { command: "KM", section: "line6", table: /Median:/ },
  { command: "COXREG", section: "line10", table: /Survival Function at mean|Cum Hazard/ },
];

const browser = await launchBrowser();
try {
  const page = await browser.newPage();
  await page.setViewport({ width: 1200, height: 900 });
  const outside = [];
  page.on("request", (r) => {
    if (!/^(file|data|about):/.test(r.url())) outside.push(r.url());
  });
  const errors = [];
  page.on("pageerror", (e) => errors.push(String(e)));
  await page.goto("file://" + report, { waitUntil: "load" });

  const text = await page.evaluate(() => document.body.innerText);
  check(!text.includes("[chart"), "no chart placeholder line");
  check(!/^\S.*\s+Page \d+$/m.test(text), "no page header");

  const charts = await page.evaluate(() =>
    [...document.querySelectorAll("figure.chart")].map((f) => {
      const svg = f.querySelector("svg");
      const box = svg ? svg.getBoundingClientRect() : { width: 0, height: 0, top: 0 };
      const before = f.previousElementSibling;
      const section = f.closest("section");
      const next = f.nextElementSibling;
      return {
        section: section ? section.id : "",
        heading: section ? section.querySelector("h2").innerText : "",
        drawn: box.width > 100 && box.height > 100,
        paths: svg ? svg.querySelectorAll("path").length : 0,
        captions: f.querySelectorAll("figcaption").length,
        before: before && before.tagName === "PRE" ? before.innerText : "",
        plotAfter: !!(next && next.matches("details.charplot:not([open])") && /\+-+\+/.test(next.textContent)),
        gap: before ? box.top - before.getBoundingClientRect().bottom : 1e9,
      };
    }));
  check(charts.length === expected.length, `${expected.length} charts, KM's and COXREG's (found ${charts.length})`);
  expected.forEach((e, i) => {
    const c = charts[i];
    if (!c) return;
    check(c.section === e.section && c.heading.startsWith(e.command), `${e.command}'s chart is in its section (${c.section}: ${c.heading})`);
    check(c.drawn && c.paths > 0, `${e.command}'s chart is drawn`);
    check(c.captions === 0, `${e.command}'s chart has one title, its own`);
    check(e.table.test(c.before) && c.gap >= 0 && c.gap < 40, `${e.command}'s chart follows its table (gap ${Math.round(c.gap)} px)`);
    check(c.plotAfter, `${e.command}'s character plot follows its chart, folded`);
  });

  // The contents: a link to every section, in the order run, and following one shows it.
  const links = await page.evaluate(() => [...document.querySelectorAll("nav#contents a")].map((a) => a.getAttribute("href")));
  const ids = await page.evaluate(() => [...document.querySelectorAll("section")].map((s) => "#" + s.id));
  check(links.length > 5 && JSON.stringify(links) === JSON.stringify(ids), `the contents list every section in order (${links.length} links)`);
  await page.screenshot({ path: path.join(outDir, "report-top.png") });
  await page.click('nav#contents a[href="#line10"]');
  await page.waitForFunction(() => location.hash === "#line10");
  const top = await page.evaluate(() => document.getElementById("line10").getBoundingClientRect().top);
  check(Math.abs(top) < 5, `a contents link shows its section (top ${Math.round(top)} px)`);

  // What a reader sees of the KM chart: the table's last lines above it, the chart itself.
  await page.evaluate(() => document.querySelector("figure.chart").scrollIntoView({ block: "end" }));
  await page.screenshot({ path: path.join(outDir, "report-km-chart.png") });
  check(outside.length === 0, `the report asks for nothing outside itself (${outside.join(" ") || "none"})`);
  check(errors.length === 0, `no errors in the page (${errors.join("; ") || "none"})`);
} finally {
  await browser.close();
}
console.log(failures.length === 0 ? `all passed; screenshots in ${outDir}` : `${failures.length} check(s) failed; screenshots in ${outDir}`);
process.exit(failures.length === 0 ? 0 : 1);
