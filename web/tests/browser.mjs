// Starting Debian's chromium (headless) for a browser test, through puppeteer-core.
import fs from "node:fs";
import path from "node:path";
import puppeteer from "puppeteer-core";

// The chromium to drive: the CHROMIUM setting, else the first chromium on PATH.
export function findChromium(env = process.env) {
  if (env.CHROMIUM) {
    if (!isExecutable(env.CHROMIUM)) throw new Error(`CHROMIUM names ${env.CHROMIUM}, which is not a program`);
    return env.CHROMIUM;
  }
  for (const dir of (env.PATH || "").split(path.delimiter).filter(Boolean))
    for (const name of ["chromium", "chromium-browser"]) {
      const candidate = path.join(dir, name);
      if (isExecutable(candidate)) return candidate;
    }
  throw new Error("no chromium on PATH: install it (sh scripts/setup.sh) or name it in CHROMIUM");
}

function isExecutable(file) {
  try {
    fs.accessSync(file, fs.constants.X_OK);
    return fs.statSync(file).isFile();
  } catch {
    return false;
  }
}

// Chromium refuses to start its sandbox as root (containers, CI); elsewhere it keeps it.
export function chromiumArgs(isRoot = process.getuid?.() === 0) {
  const args = ["--disable-gpu", "--disable-dev-shm-usage"];
  if (isRoot) args.unshift("--no-sandbox");
  return args;
}

export function launchBrowser() {
  return puppeteer.launch({ executablePath: findChromium(), headless: true, args: chromiumArgs() });
}
