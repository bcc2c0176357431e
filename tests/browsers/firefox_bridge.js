// Firefox ESR for run_browsers.py, driven by puppeteer-core over WebDriver BiDi: one JSON
// command a line on standard input, one JSON answer a line on standard output.
"use strict";
const puppeteer = require("puppeteer-core");
const readline = require("readline");

let browser = null;
let page = null;

const commands = {
  async start() {
    browser = await puppeteer.launch({
      browser: "firefox",
      executablePath: process.env.FIREFOX || "/usr/bin/firefox-esr",
      headless: true,
      protocol: "webDriverBiDi",
    });
    page = await browser.newPage();
    await page.setViewport({ width: 1000, height: 760, deviceScaleFactor: 1 });
  },
  async open({ url }) {
    await page.goto(url);
  },
  async js({ expression }) {
    return page.evaluate("(" + expression + ")");
  },
  async keys({ chords }) {
    for (const [modifiers, key] of chords) {
      for (const m of modifiers) await page.keyboard.down(m);
      await page.keyboard.press(key);
      for (const m of [...modifiers].reverse()) await page.keyboard.up(m);
    }
  },
  async canvas_png() {
    const canvas = await page.$("#screen");
    return canvas.screenshot({ encoding: "base64" });
  },
  async quit() {
    await browser.close();
    browser = null;
  },
};

const lines = readline.createInterface({ input: process.stdin });
let queue = Promise.resolve();
lines.on("line", (line) => {
  queue = queue.then(async () => {
    const command = JSON.parse(line);
    let answer;
    try {
      answer = { value: await commands[command.op](command) };
    } catch (error) {
      answer = { error: String(error && error.message ? error.message : error) };
    }
    process.stdout.write(JSON.stringify(answer === undefined ? {} : answer) + "\n");
    if (command.op === "quit") process.exit(0);
  });
});
lines.on("close", async () => {
  if (browser) await browser.close();
});
