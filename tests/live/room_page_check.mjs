// A phone's page on the display's own server (--serve), in Debian's Chromium:
// while a simulated session plays, each new ranking arrives by the push
// within a second of the pass that wrote it, with no reload and no fetch.
//   node room_page_check.mjs URL RANKING_JSON_ON_DISK UPDATES
// Prints "ok ..." and exits 0, or says what failed.
import { createRequire } from "node:module";
import fs from "node:fs";
import path from "node:path";

const require = createRequire(path.join(process.cwd(), "noop.js"));
const puppeteer = require("puppeteer-core");
const [url, onDisk, wanted] = process.argv.slice(2);

const browser = await puppeteer.launch({
  executablePath: "/usr/bin/chromium",
  headless: true,
  args: ["--no-sandbox", "--disable-gpu", "--no-first-run", "--disable-background-networking",
    "--disable-component-update", "--disable-sync", "--disable-dev-shm-usage"],
});
let failed = "";
try {
  const page = await browser.newPage();
  const fetched = [];
  const outside = [];
  page.on("request", (r) => {
    if (!r.url().startsWith(url)) outside.push(r.url());
    if (r.url().includes("ranking.json")) fetched.push(r.url());
  });
  const arrivals = [];
  await page.exposeFunction("arrived", (said) => {
    // The pass renamed ranking.json into place just before handing it over.
    arrivals.push({ said, late: Date.now() - fs.statSync(onDisk).mtimeMs });
  });
  await page.goto(url, { waitUntil: "domcontentloaded" });
  await page.waitForSelector("table.ranking tbody tr, #updated", { timeout: 10000 });
  await page.evaluate(() => { window.sameDocument = true; });
  await page.waitForFunction(() => window.tallixLive.pushing(), { timeout: 5000 });
  // Each update rewrites the line that says when and after which round.
  await page.evaluate(() => {
    let last = document.getElementById("updated").textContent;
    new MutationObserver(() => {
      const now = document.getElementById("updated").textContent;
      if (now !== last) { last = now; window.arrived(now); }
    }).observe(document.getElementById("updated"), { childList: true, characterData: true, subtree: true });
  });
  const fetchedBefore = fetched.length;
  const deadline = Date.now() + 60000;
  while (arrivals.length < Number(wanted) && Date.now() < deadline) {
    await new Promise((r) => setTimeout(r, 100));
  }
  if (arrivals.length < Number(wanted)) failed = `only ${arrivals.length} updates in 60 s`;
  for (const a of arrivals) {
    if (a.late > 1000) failed ||= `an update came ${a.late} ms after its pass`;
  }
  if (!(await page.evaluate(() => window.sameDocument === true))) failed ||= "the page was reloaded";
  if (fetched.length !== fetchedBefore) failed ||= "the page fetched ranking.json while the push was open";
  if (outside.length) failed ||= "asked elsewhere: " + outside.join(" ");
  const lates = arrivals.map((a) => Math.round(a.late));
  if (!failed) console.log(`ok: ${arrivals.length} pushed updates, ms after the pass: ${lates.join(" ")}`);
} catch (e) {
  failed = String(e);
} finally {
  await browser.close();
}
if (failed) {
  console.log("FAIL: " + failed);
  process.exit(1);
}
