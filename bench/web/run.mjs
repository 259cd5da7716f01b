// The heaviest phase-one frame, native and in the browser, side by side in one run: the native
// driver benchmark (Google Benchmark) and bench_web in Debian's headless Chromium, then the ratio of
// their costs and the frames a second the page shows when every animation frame draws it; then the
// size of the site, as it is and as a server would send it compressed (gzip -9, brotli -11).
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

async function browser() {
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
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), "ombix-bench-"));
  const chromium = await puppeteer.launch({
    executablePath: process.env.OMBIX_CHROMIUM || "/usr/bin/chromium",
    userDataDir: profile,
    headless: true,
    args: ["--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
           "--disable-background-networking", "--disable-component-update", "--disable-sync"],
  });
  try {
    const page = await chromium.newPage();
    await page.goto(`http://127.0.0.1:${server.address().port}/bench/bench.html`);
    await page.waitForFunction(() => window.results && (window.results.presentedFps || window.results.error),
                               { timeout: 180000, polling: 500 });
    const results = await page.evaluate(() => window.results);
    if (results.error) throw new Error(results.error);
    return results;
  } finally {
    await chromium.close();
    server.close();
    fs.rmSync(profile, { recursive: true, force: true });
  }
}

const n = native();
const b = await browser();
const line = (what, x, y) => console.log(`${what.padEnd(34)} ${x.toFixed(3).padStart(9)} ms ${y.toFixed(3).padStart(9)} ms  ${(y / x).toFixed(2)}x`);
console.log(`${"".padEnd(34)} ${"native".padStart(12)} ${"browser".padStart(12)}  ratio`);
line("heaviest phase-one frame (scene 19)", n.heaviestFrameMs, b.heaviestFrameMs);
line("four copies of the frame", n.fourFrameCopiesMs, b.fourFrameCopiesMs);
console.log(`frames a second the page shows of it: ${b.presentedFps.toFixed(1)} (animation frames at ${b.refreshRate} Hz)`);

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
