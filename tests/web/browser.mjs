// The site in a real browser: Debian's Chromium (over the DevTools protocol) or Firefox ESR (over
// WebDriver BiDi), headless, driven by puppeteer-core, the site served from this machine's loopback.
// One case per run:
//
//   node browser.mjs --site DIR --modules DIR [--browser chromium|firefox] CASE
//                    [--native-harness PROGRAM] [--step BYTES]
//
//   selector  the page loads the show, which opens its selector: the two buttons, the countdown in
//             the page title, the text that the show waits for the click, and it does
//   show      "Windowed mode" starts the show: the canvas shows the black first scene and then
//             pictures; a key prints the music time in the console panel, which hides and shows
//   fullscreen "Fullscreen mode", F11 and Alt+Enter switch fullscreen, and Escape reaches the show
//   failure   a bad address, a media block that is not the program's, a page opened as a file and a
//             show that stops on the way each end on the failure card, with the reason in one line
//   layout    on wide, 4:3 and upright pages, and in fullscreen, the console lies beside or below the
//             picture, never over it, with its newest line in sight
//   touch     without a keyboard: a tap on the picture prints the time, Skip skips to the closing
//             part, where a tap ends the show
//   silent    with an audio context that never starts, the music runs on the wall clock
//   escape    Escape runs the closing phases to the end message; "Play again" plays again, and a
//             key in the closing part ends it
//   stepped   the test mode twice: the stepped clock gives the same frame hashes both times; with
//             --native-harness, the native show harness's frames at the same music positions: at
//             least 99% must agree (the two builds' decoders differ in the last bit of a few samples,
//             which moves a scanline bar now and then); --step BYTES sets the clock's step
//   screenshot FILE  the page during the show, as a PNG
//
// Exits 77 when the browser is not installed (scripts/install-web-deps.sh installs both).
import { spawnSync } from "node:child_process";
import fs from "node:fs";
import http from "node:http";
import path from "node:path";
import { createRequire } from "node:module";

import { browsers, launchBrowser } from "./browsers.mjs";

function parseArgs(argv) {
  const options = { site: null, modules: null, browser: "chromium", harness: null, step: 17640, width: 1280, height: 800,
                    positional: [] };
  for (let i = 0; i < argv.length; ++i) {
    const a = argv[i];
    if (a === "--site") options.site = argv[++i];
    else if (a === "--browser") options.browser = argv[++i];
    else if (a === "--modules") options.modules = argv[++i];
    else if (a === "--native-harness") options.harness = argv[++i];
    else if (a === "--step") options.step = Number(argv[++i]);
    else if (a === "--width") options.width = Number(argv[++i]);
    else if (a === "--height") options.height = Number(argv[++i]);
    else options.positional.push(a);
  }
  return options;
}

const types = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".css": "text/css; charset=utf-8",
  ".wasm": "application/wasm",
  ".bin": "application/octet-stream",
  ".png": "image/png",
};

// Media blocks that are not the program's, served under /flipped/ (one byte changed) and /short/
// (the last byte missing) beside the site as it is.
const spoiled = {
  flipped(block) {
    const copy = Buffer.from(block);
    copy[copy.length >> 1] ^= 1;
    return copy;
  },
  short: (block) => block.subarray(0, block.length - 1),
};

// A static server for the site on 127.0.0.1, as `python3 -m http.server` would serve it.
function serve(root) {
  const server = http.createServer((request, response) => {
    const url = new URL(request.url, "http://localhost");
    let pathname = decodeURIComponent(url.pathname);
    const spoil = /^\/(flipped|short)\//.exec(pathname);
    if (spoil) pathname = pathname.slice(spoil[1].length + 1);
    const file = path.join(root, path.normalize(pathname).replace(/^(\.\.[/\\])+/, ""));
    const target = file.endsWith(path.sep) ? path.join(file, "index.html") : file;
    if (spoil && path.basename(target) === "media.bin") {
      const block = spoiled[spoil[1]](fs.readFileSync(target));
      response.writeHead(200, { "Content-Type": types[".bin"], "Content-Length": block.length });
      response.end(block);
      return;
    }
    fs.stat(target, (error, stat) => {
      if (error || !stat.isFile()) {
        response.writeHead(404);
        response.end("not found");
        return;
      }
      response.writeHead(200, {
        "Content-Type": types[path.extname(target)] || "application/octet-stream",
        "Content-Length": stat.size,
      });
      fs.createReadStream(target).pipe(response);
    });
  });
  return new Promise((resolve) => server.listen(0, "127.0.0.1", () => resolve(server)));
}

function fail(message) {
  throw new Error(message);
}

async function openPage(browser, url, beforeLoad, viewport = { width: 1280, height: 800 }) {
  const page = await browser.newPage();
  if (beforeLoad) await page.evaluateOnNewDocument(beforeLoad);
  await page.setViewport(viewport);
  const errors = [];
  page.on("pageerror", (e) => errors.push(String(e)));
  await page.goto(url, { waitUntil: "load" });
  page.errors = errors;
  return page;
}

const state = (page) => page.evaluate(() => window.ombix.state);

async function waitFor(page, what, fn, arg, timeout = 60000) {
  try {
    await page.waitForFunction(fn, { timeout, polling: 100 }, arg);
  } catch (e) {
    const lines = await page.evaluate(() => window.ombix && window.ombix.lines.join("\n")).catch(() => "");
    fail(`timed out waiting for ${what}; the console said:\n${lines}\n${page.errors.join("\n")}`);
  }
}

// The share of the canvas's pixels that are not black, on a grid of samples.
function litShare(page) {
  return page.evaluate(() => {
    const c = document.getElementById("screen");
    const data = c.getContext("2d").getImageData(0, 0, c.width, c.height).data;
    let lit = 0;
    let samples = 0;
    for (let y = 2; y < c.height; y += 8) {
      for (let x = 3; x < c.width; x += 8) {
        const i = (y * c.width + x) * 4;
        samples += 1;
        if (data[i] + data[i + 1] + data[i + 2] > 48) lit += 1;
      }
    }
    return lit / samples;
  });
}

async function startWindowed(page) {
  await waitFor(page, "the selector", () => window.ombix.state === "selector");
  await page.click("#windowed-mode");
  await waitFor(page, "the show to start", () => window.ombix.state === "playing");
}

const cases = {
  async selector(browser, base) {
    const page = await openPage(browser, base + "/index.html");
    await waitFor(page, "the selector", () => window.ombix.state === "selector");
    await waitFor(page, "the countdown in the page title", () => /seconds left$/.test(document.title), null, 5000);
    const seen = await page.evaluate(() => ({
      buttons: [...document.querySelectorAll("#selector button")].filter((b) => b.offsetParent).map((b) => b.textContent),
      text: document.getElementById("selector").innerText,
      title: document.title,
      focused: document.activeElement && document.activeElement.textContent,
      loadingHidden: document.getElementById("loading").hidden,
      lines: window.ombix.lines,
    }));
    if (JSON.stringify(seen.buttons) !== JSON.stringify(["Fullscreen mode", "Windowed mode"])) {
      fail("the selector's buttons are " + JSON.stringify(seen.buttons));
    }
    if (!/waits for your choice/.test(seen.text)) fail("the selector does not say it waits: " + seen.text);
    if (!/^ombix : Select mode : [1-6] seconds left$/.test(seen.title)) fail("the page title counts no seconds: " + JSON.stringify(seen.title));
    if (seen.focused !== "Fullscreen mode") fail("the default button has no focus: " + seen.focused);
    if (!seen.loadingHidden) fail("the loading bar is still up");
    const expected = ["Init:", "\tBass Version Check...", "\tBass Init...", "\tBass Start...", "\tInit Font...", "\tInit TC..."];
    if (JSON.stringify(seen.lines) !== JSON.stringify(expected)) fail("the console says " + JSON.stringify(seen.lines));
    // Nothing moves on by itself: when the count is out the selector goes on asking.
    await new Promise((r) => setTimeout(r, 7000));
    if ((await state(page)) !== "selector") fail("the selector did not wait for a choice");
    const after = await page.evaluate(() => document.title);
    if (after !== "ombix : Select mode") fail("after the count the page title is " + JSON.stringify(after));
    if (page.errors.length) fail(page.errors.join("\n"));
  },

  async show(browser, base, options) {
    const page = await openPage(browser, base + "/index.html");
    await startWindowed(page);
    await waitFor(page, "the video to start", () => window.ombix.lines.includes("Starting Video..."));
    // The first scene is the title layer's black with a few bars; the background comes through
    // it, a strip at first, as the music goes on.
    const first = await litShare(page);
    if (first > 0.01) fail(`the first scene is not black: ${(first * 100).toFixed(1)}% of the canvas is lit`);
    const seen = [];
    let lit = first;
    const until = Date.now() + 45000;
    while (lit < 0.03 && Date.now() < until) {
      await new Promise((r) => setTimeout(r, 500));
      lit = await litShare(page);
      seen.push((lit * 100).toFixed(1));
    }
    if (lit < 0.03) fail(`the canvas stayed black: ${seen.join(" ")}% lit`);
    console.log(`lit: ${seen.join(" ")}%`);
    const timeLines = () => page.evaluate(() => window.ombix.lines.filter((l) => /^time : \d+\.\d{6}$/.test(l)));
    await page.keyboard.press("KeyA");
    await waitFor(page, "a time line", () => window.ombix.lines.some((l) => l.startsWith("time : ")), null, 5000);
    await new Promise((r) => setTimeout(r, 1000));
    // The space bar by the key it types: WebDriver BiDi knows no key named "Space".
    await page.keyboard.press(" ");
    await waitFor(page, "a second time line", () => window.ombix.lines.filter((l) => l.startsWith("time : ")).length >= 2,
                  null, 5000);
    const times = (await timeLines()).map((l) => Number(l.slice(7)));
    if (times.length !== 2 || !(times[0] > 0) || !(times[1] > times[0] + 0.5)) {
      fail("the time lines do not follow the music: " + JSON.stringify(times));
    }
    // The clock was the audio context's. Headless Firefox without a sound server never starts its
    // context, so there the music runs on the wall clock (the silent case holds that path).
    const audio = await page.evaluate(() => window.ombix.lines.filter((l) => l.startsWith("audio:")));
    if (audio.length && options.browser === "chromium") fail("the music did not play through Web Audio: " + audio.join("; "));
    if (audio.length) console.log("the music ran on the wall clock: " + audio.join("; "));
    const panel = await page.evaluate(() => document.getElementById("console").innerText);
    if (!panel.includes("time : ")) fail("the console panel does not show the time line");
    await page.click("#console-toggle");
    if (!(await page.evaluate(() => document.getElementById("console").hidden))) fail("the console does not hide");
    await page.click("#console-toggle");
    if (await page.evaluate(() => document.getElementById("console").hidden)) fail("the console does not show again");
    if ((await state(page)) !== "playing") fail("the show stopped after a key");
    if (page.errors.length) fail(page.errors.join("\n"));
  },

  // "Fullscreen mode" takes the whole screen; F11 and Alt+Enter switch, typing nothing; Escape
  // still reaches the show in fullscreen: at once where the browser lets the page keep the key
  // (Chromium), else the first Escape leaves fullscreen and the next reaches the show.
  async fullscreen(browser, base, options) {
    const page = await openPage(browser, base + "/index.html");
    await waitFor(page, "the selector", () => window.ombix.state === "selector");
    await page.click("#fullscreen-mode");
    await waitFor(page, "the show to start", () => window.ombix.state === "playing");
    const fullscreen = () => page.evaluate(() => document.fullscreenElement !== null);
    await waitFor(page, "fullscreen", () => document.fullscreenElement !== null, null, 5000);
    await page.keyboard.press("F11");
    await waitFor(page, "F11 to leave fullscreen", () => document.fullscreenElement === null, null, 5000);
    await page.keyboard.down("AltLeft");
    await page.keyboard.press("Enter");
    await page.keyboard.up("AltLeft");
    await waitFor(page, "Alt+Enter to enter fullscreen", () => document.fullscreenElement !== null, null, 5000);
    await new Promise((r) => setTimeout(r, 500));
    const typed = await page.evaluate(() => window.ombix.lines.filter((l) => l.startsWith("time : ")).length);
    if (typed !== 0) fail("the fullscreen keys typed into the show");
    await page.keyboard.press("Escape");
    if (options.browser === "chromium") {
      await waitFor(page, "Escape to reach the show", () => window.ombix.lines.some((l) => l.startsWith("time : ")),
                    null, 5000);
      if (!(await fullscreen())) fail("Escape left fullscreen instead of reaching the show");
    } else {
      await new Promise((r) => setTimeout(r, 500));
      if (!(await fullscreen())) await page.keyboard.press("Escape");
      await waitFor(page, "Escape to reach the show", () => window.ombix.lines.some((l) => l.startsWith("time : ")),
                    null, 5000);
    }
    if (page.errors.length) fail(page.errors.join("\n"));
  },

  // Whatever stops the show puts up the failure card in place of the others, with the reason in one
  // line, in the page's own terms.
  async failure(browser, base, options) {
    const notOurs = "media.bin is not the block this page was built for";
    const cases = [
      { address: "/index.html?start=abc", reason: "?start= takes a time in seconds, not 'abc'", plain: true },
      { address: "/index.html?start=99999", reason: /^\?start=99999 lies beyond the end of the music \(\d+\.\d s\)$/, plain: true },
      { address: "/index.html?windowed&depth=16", reason: "?depth= is the fullscreen depth; a window always shows 32-bit frames", plain: true },
      { address: "/index.html?bogus", reason: "unrecognised option '?bogus'", plain: true },
      { address: "/index.html?test&step=1", reason: "?step= takes a number of bytes", plain: true },
      { address: "/flipped/index.html", reason: notOurs, plain: false },
      { address: "/short/index.html", reason: notOurs, plain: false },
      { address: "file://" + path.resolve(options.site) + "/index.html", title: "The show needs a web server",
        reason: "The page was opened as a file; the show plays only from a web server.", more: "python3 -m http.server", plain: false },
      // A show that stops on the way (here its canvas fails after some frames) ends on the card too,
      // the picture frozen behind it.
      { address: "/index.html?windowed", reason: "the canvas went away", plain: true,
        beforeLoad: () => {
          const put = CanvasRenderingContext2D.prototype.putImageData;
          let frames = 0;
          CanvasRenderingContext2D.prototype.putImageData = function (...args) {
            if (++frames > 30) throw new Error("the canvas went away");
            return put.apply(this, args);
          };
        } },
    ];
    for (const c of cases) {
      const url = c.address.startsWith("file:") ? c.address : base + c.address;
      const page = await openPage(browser, url, c.beforeLoad);
      await waitFor(page, `the failure card of ${c.address}`, () => window.ombix.state === "failed", null, 90000);
      const seen = await page.evaluate(() => {
        const shown = (id) => { const e = document.getElementById(id); return !e.hidden && e.offsetParent !== null; };
        return {
          title: document.getElementById("failed-title").textContent,
          reason: document.getElementById("failed-text").textContent,
          more: shown("failed-more") ? document.getElementById("failed-more").textContent : "",
          plain: shown("failed-plain"),
          others: ["loading", "selector", "ended"].filter(shown),
          card: shown("failed"),
          lines: window.ombix.lines,
        };
      });
      const what = `${c.address}: ${JSON.stringify(seen)}`;
      const reasonOk = c.reason instanceof RegExp ? c.reason.test(seen.reason) : seen.reason === c.reason;
      if (!seen.card || !reasonOk) fail("the failure card does not give the reason: " + what);
      if (seen.title !== (c.title || "The show stopped")) fail("the failure card's title is wrong: " + what);
      if (seen.others.length) fail("the failure card does not replace the other cards: " + what);
      if (seen.plain !== c.plain) fail("the link to the page without options is " + (seen.plain ? "offered" : "missing") + ": " + what);
      if (c.more && !seen.more.includes(c.more)) fail("the failure card does not say how: " + what);
      if (seen.lines.some((l) => /usage:|--windowed|--depth/.test(l))) fail("the console shows the native usage: " + what);
      await page.close();
    }
  },

  // The console never covers the picture, and its newest line stays in sight, in a window of each
  // shape and in fullscreen.
  async layout(browser, base) {
    const viewports = [
      { width: 1280, height: 800 },  // wide: the console beside the picture
      { width: 1920, height: 1080 },
      { width: 1024, height: 768 },  // 4:3: below it, the picture smaller
      { width: 390, height: 844 },  // a phone upright
      { width: 844, height: 390 },  // and on its side
    ];
    const measure = (page) => page.evaluate(() => {
      const box = (e) => e.getBoundingClientRect();
      const canvas = box(document.getElementById("screen"));
      const panel = box(document.getElementById("panel"));
      const consoleBox = document.getElementById("console");
      const area = box(consoleBox);
      const last = box(consoleBox.lastElementChild);
      const overlapX = Math.min(canvas.right, panel.right) - Math.max(canvas.left, panel.left);
      const overlapY = Math.min(canvas.bottom, panel.bottom) - Math.max(canvas.top, panel.top);
      return {
        view: [innerWidth, innerHeight],
        canvas: [canvas.left, canvas.top, canvas.width, canvas.height].map(Math.round),
        overlap: overlapX > 0.5 && overlapY > 0.5,
        lastInSight: last.height > 0 && last.top >= area.top - 1 && last.bottom <= area.bottom + 1 &&
                     area.bottom <= innerHeight + 1 && area.right <= innerWidth + 1,
        aspect: canvas.width / canvas.height,
        // The share of the largest 4:3 picture the page could hold.
        share: canvas.width / Math.min(innerWidth, (innerHeight * 4) / 3),
      };
    });
    const check = (seen, what) => {
      const text = `${what}: ${JSON.stringify(seen)}`;
      if (seen.overlap) fail("the console covers the picture at " + text);
      if (!seen.lastInSight) fail("the console's newest line is out of sight at " + text);
      if (Math.abs(seen.aspect - 4 / 3) > 0.01) fail("the picture is not 4:3 at " + text);
      if (seen.share < 0.6) fail("the picture is small at " + text);
      console.log(text);
    };
    for (const viewport of viewports) {
      const page = await openPage(browser, base + "/index.html", null, viewport);
      await startWindowed(page);
      await waitFor(page, "the video to start", () => window.ombix.lines.includes("Starting Video..."));
      for (let k = 0; k < 20; ++k) await page.keyboard.press("KeyA");
      await waitFor(page, "twenty time lines", () => window.ombix.lines.filter((l) => l.startsWith("time : ")).length === 20,
                    null, 10000);
      await new Promise((r) => setTimeout(r, 200));
      check(await measure(page), `${viewport.width}x${viewport.height}`);
      await page.click("#fullscreen-toggle");
      await waitFor(page, "fullscreen", () => document.fullscreenElement !== null, null, 5000);
      await page.keyboard.press("KeyB");
      await waitFor(page, "a time line in fullscreen", () => window.ombix.lines.filter((l) => l.startsWith("time : ")).length === 21,
                    null, 5000);
      await new Promise((r) => setTimeout(r, 300));
      check(await measure(page), `${viewport.width}x${viewport.height} fullscreen`);
      await page.click("#fullscreen-toggle");
      await waitFor(page, "fullscreen to end", () => document.fullscreenElement === null, null, 5000);
      await new Promise((r) => setTimeout(r, 300));
      check(await measure(page), `${viewport.width}x${viewport.height} after fullscreen`);
      if (page.errors.length) fail(page.errors.join("\n"));
      await page.close();
    }
  },

  // A phone: taps only. A tap on the picture prints the time as a key does; Skip acts as Escape;
  // in the closing part a tap ends the show.
  async touch(browser, base, options) {
    const viewport = { width: 844, height: 390, hasTouch: true, isMobile: options.browser === "chromium" };
    const page = await openPage(browser, base + "/index.html", null, viewport);
    const tap = async (selector) => {
      const b = await page.evaluate((s) => {
        const r = document.querySelector(s).getBoundingClientRect();
        return { x: r.left + r.width / 2, y: r.top + r.height / 2 };
      }, selector);
      await page.touchscreen.tap(b.x, b.y);
    };
    const timeLines = () => page.evaluate(() => window.ombix.lines.filter((l) => l.startsWith("time : ")).length);
    await waitFor(page, "the selector", () => window.ombix.state === "selector");
    await tap("#windowed-mode");
    await waitFor(page, "the show to start", () => window.ombix.state === "playing");
    await waitFor(page, "the video to start", () => window.ombix.lines.includes("Starting Video..."));
    const skip = await page.evaluate(() => {
      const b = document.getElementById("skip");
      return !b.hidden && b.offsetParent !== null ? b.textContent : null;
    });
    if (skip !== "Skip") fail("there is no Skip button to tap: " + skip);
    await tap("#screen");
    await waitFor(page, "a tap to print the time", () => window.ombix.lines.some((l) => /^time : \d+\.\d{6}$/.test(l)), null, 5000);
    await new Promise((r) => setTimeout(r, 1000));
    if ((await timeLines()) !== 1) fail("one tap printed " + (await timeLines()) + " time lines");
    await tap("#skip");
    await waitFor(page, "Skip to reach the show", () => window.ombix.lines.filter((l) => l.startsWith("time : ")).length === 2,
                  null, 5000);
    await new Promise((r) => setTimeout(r, 1500));
    if ((await state(page)) !== "playing") fail("Skip ended the show instead of skipping to the closing part");
    await tap("#screen");
    await waitFor(page, "a tap in the closing part to end the show", () => window.ombix.state === "ended", null, 5000);
    if ((await page.evaluate(() => window.ombix.status)) !== 0) fail("the show ended by a tap did not end cleanly");
    if (page.errors.length) fail(page.errors.join("\n"));
  },

  // An audio context that never starts: the music runs silently on the wall clock, and says so.
  async silent(browser, base) {
    const page = await openPage(browser, base + "/index.html", () => {
      const Real = window.AudioContext;
      window.AudioContext = class extends Real {
        get state() { return "suspended"; }
        resume() { return new Promise(() => {}); }
      };
    });
    await startWindowed(page);
    await waitFor(page, "the video to start", () => window.ombix.lines.includes("Starting Video..."));
    const said = await page.evaluate(() => window.ombix.lines.filter((l) => l.startsWith("audio:")));
    if (said.length !== 1 || !said[0].includes("wall clock")) fail("no word of the wall clock: " + JSON.stringify(said));
    await new Promise((r) => setTimeout(r, 1000));
    await page.keyboard.press("KeyA");
    await new Promise((r) => setTimeout(r, 1500));
    await page.keyboard.press("KeyB");
    await waitFor(page, "two time lines", () => window.ombix.lines.filter((l) => l.startsWith("time : ")).length >= 2,
                  null, 5000);
    const times = await page.evaluate(() =>
      window.ombix.lines.filter((l) => l.startsWith("time : ")).map((l) => Number(l.slice(7))));
    if (!(times[0] > 0.5) || !(times[1] - times[0] > 1.0 && times[1] - times[0] < 2.5)) {
      fail("the wall clock does not run in real time: " + JSON.stringify(times));
    }
    if (page.errors.length) fail(page.errors.join("\n"));
  },

  async escape(browser, base) {
    const page = await openPage(browser, base + "/index.html");
    await startWindowed(page);
    await waitFor(page, "the video to start", () => window.ombix.lines.includes("Starting Video..."));
    await new Promise((r) => setTimeout(r, 1500));
    await page.keyboard.press("Escape");
    await waitFor(page, "the time line of Escape", () => window.ombix.lines.some((l) => l.startsWith("time : ")), null, 5000);
    // The closing phases run to the end of the music, half a minute after the seek.
    await waitFor(page, "the end of the show", () => window.ombix.state === "ended", null, 90000);
    const end = await page.evaluate(() => ({
      text: document.getElementById("ended").innerText,
      status: window.ombix.status,
      again: !document.getElementById("play-again").hidden && document.getElementById("play-again").offsetParent !== null,
    }));
    if (!end.text.includes("The show has ended.") || end.status !== 0 || !end.again) {
      fail("the end is not offered as it should be: " + JSON.stringify(end));
    }
    // Played again in the same mode, without the selector; there a key after Escape, in the
    // closing part, ends the show at once.
    await page.click("#play-again");
    await waitFor(page, "the show to play again", () => window.ombix.state === "playing" && window.ombix.runs === 2);
    await waitFor(page, "the second run's video",
                  () => window.ombix.lines.filter((l) => l === "Starting Video...").length === 2);
    await new Promise((r) => setTimeout(r, 1500));
    await page.keyboard.press("Escape");
    await new Promise((r) => setTimeout(r, 1500));
    if ((await state(page)) !== "playing") fail("Escape ended the show instead of skipping to the closing part");
    await page.keyboard.press("KeyQ");
    await waitFor(page, "a key in the closing part to end the show", () => window.ombix.state === "ended", null, 5000);
    if ((await page.evaluate(() => window.ombix.status)) !== 0) fail("the show ended by a key did not end cleanly");
    if (page.errors.length) fail(page.errors.join("\n"));
  },

  async stepped(browser, base, options) {
    const step = options.step;  // by default a tenth of a second of music per frame, as the golden frames
    const runs = [];
    for (let run = 0; run < 2; ++run) {
      const page = await openPage(browser, `${base}/index.html?test&step=${step}`);
      await waitFor(page, `stepped run ${run + 1} to end`, () => window.ombix.state === "ended", null, 600000);
      const result = await page.evaluate(() => ({ frames: window.ombix.frames, status: window.ombix.status }));
      if (result.status !== 0) fail(`stepped run ${run + 1} ended with status ${result.status}`);
      runs.push(result.frames);
      await page.close();
    }
    const [a, b] = runs;
    if (a.length * step < 550 * 176400) fail(`the stepped run showed only ${a.length} frames`);
    if (a.length !== b.length) fail(`the two stepped runs showed ${a.length} and ${b.length} frames`);
    const differing = a.filter((f, k) => f.hash !== b[k].hash || f.position !== b[k].position);
    if (differing.length) fail(`${differing.length} frames differ between two stepped runs, the first at frame ${differing[0].frame}`);
    if (a.some((f, k) => f.frame !== k || f.position !== Math.min(k * step, a[a.length - 1].position))) {
      fail("the stepped clock did not move one step per frame");
    }
    console.log(`${a.length} frames, the same in both runs`);
    if (options.harness) {
      const share = compareWithNative(a, runHarness(options.harness, step));
      if (share < 0.99) fail(`only ${(share * 100).toFixed(2)}% of the frames agree with the native build`);
    }
  },

  // The page at an address (by default a moment of the show) as a PNG, at --width x --height:
  //   screenshot FILE [ADDRESS]    an address with a query of its own is shown as it comes
  async screenshot(browser, base, options) {
    const file = options.positional[1] || fail("screenshot needs a file");
    const address = options.positional[2] || "/index.html?start=228";
    const url = address.startsWith("file:") ? address : base + address;
    const page = await openPage(browser, url, null, { width: options.width, height: options.height });
    if (!options.positional[2]) {
      await startWindowed(page);
      await waitFor(page, "the video to start", () => window.ombix.lines.includes("Starting Video..."));
      await new Promise((r) => setTimeout(r, 2500));
      await page.keyboard.press("KeyT");
    }
    await new Promise((r) => setTimeout(r, 3000));
    await page.screenshot({ path: file });
    console.log("wrote " + file);
  },
};

// The native show harness's report of the same stepped run: one line per frame on standard error.
function runHarness(harness, step) {
  const run = spawnSync(harness, ["--step", String(step)], { encoding: "utf8", maxBuffer: 1 << 30 });
  if (run.status !== 0) fail(`${harness} ended with status ${run.status}: ${run.stderr.slice(-500)}`);
  return run.stderr;
}

// The share of the browser's frames whose hash is the native frame's at the same music position;
// the differing frames are listed.
function compareWithNative(frames, report) {
  const native = new Map();
  for (const line of report.split("\n")) {
    const m = /^frame (\d+) scene (-?\d+) time (\S+) pos (\d+) hash ([0-9a-f]{16})/.exec(line);
    if (m) native.set(Number(m[4]) + ":" + m[1], { hash: m[5], scene: Number(m[2]) });
  }
  let same = 0;
  const differing = [];
  for (const f of frames) {
    const n = native.get(f.position + ":" + f.frame);
    if (n && n.hash === f.hash) same += 1;
    else differing.push({ frame: f.frame, scene: f.scene, time: f.time.toFixed(3) });
  }
  console.log(`${same} of ${frames.length} frames (${((100 * same) / frames.length).toFixed(2)}%) agree with the native build`);
  if (differing.length) console.log("differing frames: " + JSON.stringify(differing));
  return same / frames.length;
}

async function main() {
  const options = parseArgs(process.argv.slice(2));
  const name = options.positional[0];
  if (!cases[name] || !options.site || !options.modules || !browsers[options.browser]) {
    console.error("usage: node browser.mjs --site DIR --modules DIR [--browser chromium|firefox] " +
                  "selector|show|fullscreen|failure|layout|touch|silent|escape|stepped|screenshot FILE [ADDRESS] " +
                  "[--native-harness PROGRAM] [--step BYTES] [--width W --height H]");
    return 2;
  }
  const { executable, package: debianPackage } = browsers[options.browser];
  if (!fs.existsSync(executable)) {
    console.error(`browser test skipped: there is no ${options.browser} at ${executable} ` +
                  `(scripts/install-web-deps.sh installs Debian's ${debianPackage})`);
    return 77;
  }
  const require = createRequire(path.join(path.resolve(options.modules), "node_modules", "noop.js"));
  const puppeteer = require("puppeteer-core");
  const server = await serve(path.resolve(options.site));
  const base = `http://127.0.0.1:${server.address().port}`;
  const { browser, close } = await launchBrowser(puppeteer, options.browser, options);
  try {
    await cases[name](browser, base, options);
    console.log(`web.${options.browser}.${name}: passed`);
    return 0;
  } catch (e) {
    console.error(`web.${options.browser}.${name}: ${e.message}`);
    return 1;
  } finally {
    await close();
    server.close();
  }
}

process.exitCode = await main();
