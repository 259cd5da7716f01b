// The heaviest phase-one frame, native and in the browsers, side by side in one run: the native
// driver benchmark (Google Benchmark) and bench_web in Debian's headless Chromium and Firefox ESR,
// then the ratio of their costs and the frames a second the page shows when every animation frame
// draws it; then the size of the site, as it is and as a server would send it compressed (gzip -9,
// brotli -11). A browser that is not installed is left out, with a line.
//
//   node bench/web/run.mjs [BUILD [WEB_BUILD]]      (defaults: build, build-web)
//
// Needs the default and the web builds, and the browser tests' npm packages (ctest --preset web
// installs them).
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import http from "node:http";
import os from "node:os";
import path from "node:path";
import zlib from "node:zlib";
import { createRequire } from "node:module";

import { browsers, launchBrowser } from "../../tests/web/browsers.mjs";

const root = path.resolve(path.dirname(new URL(import.meta.url).pathname), "../..");
const build = path.resolve(process.argv[2] || path.join(root, "build"));
const web = path.resolve(process.argv[3] || path.join(root, "build-web"));

function native() {
  const out = path.join(fs.mkdtempSync(path.join(os.tmpdir(), "ombix-bench-")), "driver.json");
  execFileSync(path.join(build, "bench/bench_driver"),
    ["--benchmark_filter=phaseOneFrameHeaviest|fourFrameCopies", `--benchmark_out=${out}`,
     "--benchmark_out_format=json"], { stdio: "ignore" });
  const json = JSON.parse(fs.readFileSync(out, "utf8"));
  fs.rmSync(path.dirname(out), { recursive: true, force: true });
  const ms = (name) => {
    const b = json.benchmarks.find((x) => x.name === name);
    const scale = { ns: 1e-6, us: 1e-3, ms: 1 }[b.time_unit];
    return b.real_time * scale;
  };
  return { heaviestFrameMs: ms("phaseOneFrameHeaviest"), fourFrameCopiesMs: ms("fourFrameCopies") };
}

async function browser(name) {
  const require = createRequire(path.join(web, "tests/web/npm/node_modules/noop.js"));
  const puppeteer = require("puppeteer-core");
  const server = http.createServer((request, response) => {
    const file = path.join(web, path.normalize(new URL(request.url, "http://x").pathname));
    fs.readFile(file, (error, data) => {
      if (error) {
        response.writeHead(404);
        response.end();
        return;
      }
      const type = { ".html": "text/html", ".js": "text/javascript", ".wasm": "application/wasm" }[path.extname(file)];
      response.writeHead(200, { "Content-Type": type || "application/octet-stream" });
      response.end(data);
    });
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  const { browser: running, close } = await launchBrowser(puppeteer, name);
  try {
    const page = await running.newPage();
    await page.goto(`http://127.0.0.1:${server.address().port}/bench/bench.html`);
    await page.waitForFunction(() => window.results && (window.results.presentedFps || window.results.error),
                               { timeout: 180000, polling: 500 });
    const results = await page.evaluate(() => window.results);
    if (results.error) throw new Error(results.error);
    return results;
  } finally {
    await close();
    server.close();
  }
}

const n = native();
const measured = [];
for (const name of Object.keys(browsers)) {
  if (!fs.existsSync(browsers[name].executable)) {
    console.log(`${name}: not installed at ${browsers[name].executable}, left out`);
    continue;
  }
  measured.push({ name, ...(await browser(name)) });
}
const cell = (ms) => `${ms.toFixed(3).padStart(9)} ms`;
const ratio = (ms, native) => `${(ms / native).toFixed(2)}x`.padStart(7);
const line = (what, nativeMs, key) =>
  console.log(`${what.padEnd(36)} ${cell(nativeMs)}` + measured.map((b) => ` ${cell(b[key])} ${ratio(b[key], nativeMs)}`).join(""));
console.log(`${"".padEnd(36)} ${"native".padStart(12)}` + measured.map((b) => ` ${b.name.padStart(12)}  ratio`).join(""));
line("heaviest phase-one frame (scene 19)", n.heaviestFrameMs, "heaviestFrameMs");
line("four copies of the frame", n.fourFrameCopiesMs, "fourFrameCopiesMs");
for (const b of measured) {
  console.log(`${b.name}: frames a second the page shows of it: ${b.presentedFps.toFixed(1)} (animation frames at ${b.refreshRate} Hz)`);
}

// Every file of the site, compressed alone, as a server compresses each response.
const site = path.join(web, "site");
const sizes = { raw: 0, gzip: 0, brotli: 0 };
for (const name of fs.readdirSync(site).sort()) {
  const data = fs.readFileSync(path.join(site, name));
  const gzip = zlib.gzipSync(data, { level: 9 }).length;
  const brotli = zlib.brotliCompressSync(data, {
    params: { [zlib.constants.BROTLI_PARAM_QUALITY]: 11, [zlib.constants.BROTLI_PARAM_SIZE_HINT]: data.length },
  }).length;
  sizes.raw += data.length;
  sizes.gzip += gzip;
  sizes.brotli += brotli;
  console.log(`site ${name.padEnd(12)} ${String(data.length).padStart(10)} bytes, gzip ${String(gzip).padStart(10)}, brotli ${String(brotli).padStart(10)}`);
}
console.log(`site in all        ${String(sizes.raw).padStart(10)} bytes, gzip ${String(sizes.gzip).padStart(10)}, brotli ${String(sizes.brotli).padStart(10)}`);
