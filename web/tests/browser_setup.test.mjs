// How the browser tests find chromium and which switches they start it with.
import assert from "node:assert/strict";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import test from "node:test";
import { chromiumArgs, findChromium } from "./browser.mjs";

const folders = [];
test.after(() => folders.forEach((dir) => fs.rmSync(dir, { recursive: true, force: true })));

function folderWith(files) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "velk-chromium-"));
  folders.push(dir);
  for (const [name, mode] of Object.entries(files)) {
    fs.writeFileSync(path.join(dir, name), "#!/bin/sh\n");
    fs.chmodSync(path.join(dir, name), mode);
  }
  return dir;
}

test("chromium is looked up along PATH, skipping what cannot run", () => {
  const notRunnable = folderWith({ chromium: 0o644 });
  const runnable = folderWith({ "chromium-browser": 0o755 });
  const found = findChromium({ PATH: [notRunnable, "", runnable].join(path.delimiter) });
  assert.equal(found, path.join(runnable, "chromium-browser"));
});

test("the CHROMIUM setting wins over PATH, and a wrong one is said", () => {
  const onPath = folderWith({ chromium: 0o755 });
  const chosen = path.join(folderWith({ "my-chromium": 0o755 }), "my-chromium");
  assert.equal(findChromium({ PATH: onPath, CHROMIUM: chosen }), chosen);
  assert.throws(() => findChromium({ PATH: onPath, CHROMIUM: path.join(onPath, "none") }), /CHROMIUM names .* not a program/);
  assert.throws(() => findChromium({ PATH: onPath, CHROMIUM: onPath }), /not a program/);
});

test("no chromium anywhere is said plainly", () => {
  assert.throws(() => findChromium({ PATH: folderWith({}) }), /no chromium on PATH/);
});

test("the sandbox is given up only by root", () => {
  for (const [isRoot, sandboxOff] of [[true, true], [false, false]])
    assert.equal(chromiumArgs(isRoot).includes("--no-sandbox"), sandboxOff, `root: ${isRoot}`);
});
