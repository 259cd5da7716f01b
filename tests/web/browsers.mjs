// The browsers the site is tested and measured in, both Debian's: Chromium over the DevTools
// protocol and Firefox ESR over WebDriver BiDi, each headless, with a fresh profile and nothing that
// reaches out to the network. Shared by browser.mjs and bench/web/run.mjs.
import fs from "node:fs";
import os from "node:os";
import path from "node:path";

export const browsers = {
  chromium: { executable: process.env.OMBIX_CHROMIUM || "/usr/bin/chromium", package: "chromium" },
  firefox: { executable: process.env.OMBIX_FIREFOX || "/usr/bin/firefox-esr", package: "firefox-esr" },
};

// Starts the browser NAME; returns { browser, close } where close also removes the profile.
export async function launchBrowser(puppeteer, name, { width = 1280, height = 800 } = {}) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), `ombix-${name}-`));
  const executablePath = browsers[name].executable;
  let browser;
  if (name === "chromium") {
    // No sandbox (CI runs as root) and no GPU.
    browser = await puppeteer.launch({
      executablePath,
      userDataDir: profile,
      headless: true,
      args: [
        "--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
        "--disable-background-networking", "--disable-component-update", "--disable-sync",
        "--autoplay-policy=user-gesture-required", `--window-size=${width},${height}`,
      ],
    });
  } else {
    browser = await puppeteer.launch({
      browser: "firefox",
      protocol: "webDriverBiDi",
      executablePath,
      userDataDir: profile,
      headless: true,
      args: [`--width=${width}`, `--height=${height}`],
      extraPrefsFirefox: {
        // Sound only after a gesture of the user, as in Chromium above.
        "media.autoplay.default": 1,
        "app.update.enabled": false,
        "browser.shell.checkDefaultBrowser": false,
        "datareporting.policy.dataSubmissionEnabled": false,
        "network.captive-portal-service.enabled": false,
      },
    });
  }
  return {
    browser,
    async close() {
      await browser.close().catch(() => {});
      fs.rmSync(profile, { recursive: true, force: true });
    },
  };
}
