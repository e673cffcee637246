// The frame of the dialogs page's browser tests: the command line, and the run of a list of
// cases, each over a velk of its own (its data file) in a fresh browser context; a failing case
// leaves a screenshot of the page in the output folder.
import fs from "node:fs";
import path from "node:path";
import { launchBrowser } from "./browser.mjs";
import { idle, startVelk, stopVelk } from "./velk.mjs";

//   --velk PATH --root REPO --out DIR [--only NAME]
export function testOptions(argv, outName) {
  const args = Object.fromEntries(
    argv.reduce((pairs, a, i, all) => (a.startsWith("--") ? [...pairs, [a.slice(2), all[i + 1]]] : pairs), []));
  const root = path.resolve(args.root || "..");
  const velk = path.resolve(args.velk || path.join(root, "build-debug/app/velk"));
  const outDir = path.resolve(args.out || path.join(root, "out", outName));
  fs.mkdirSync(outDir, { recursive: true });
  return { root, velk, outDir, only: args.only };
}

export function check(condition, what) {
  if (!condition) throw new Error(what);
}

// Runs [name, data file, [steps...]] cases; resolves with the number of failures.
export async function runCases(cases, { root, velk, outDir, only }) {
  const browser = await launchBrowser();
  let failed = 0;
  try {
    for (const [name, data, steps] of cases) {
      if (only && only !== name) continue;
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
        await page.screenshot({ path: path.join(outDir, `${name}-failure.png`) }).catch(() => {});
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
  return failed;
}
