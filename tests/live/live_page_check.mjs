// The live page in Debian's Chromium, driven by puppeteer-core, served from
// loopback by a small server that answers conditional requests:
//   node live_page_check.mjs SITE_DIR NEXT_JSON [SCREENSHOT_DIR]
// SITE_DIR holds live.html, live.css, live.js and ranking.json as the
// program published them; NEXT_JSON is a later ranking.json that the page
// must take in without a reload. Prints "ok" and exits 0, or says what failed.
import { createRequire } from "node:module";
import http from "node:http";
import fs from "node:fs";
import path from "node:path";
import crypto from "node:crypto";
import assert from "node:assert/strict";

const require = createRequire(path.join(process.cwd(), "noop.js"));
const puppeteer = require("puppeteer-core");
const axe = require("axe-core");

const [site, nextJson, shots] = process.argv.slice(2);
const types = { ".html": "text/html; charset=utf-8", ".css": "text/css", ".js": "text/javascript",
  ".json": "application/json", ".htm": "text/html; charset=utf-8" };
const served = { conditional: 0, notModified: 0 };

const server = http.createServer((req, res) => {
  const name = path.join(site, decodeURIComponent(new URL(req.url, "http://x").pathname));
  if (!name.startsWith(path.resolve(site)) || !fs.existsSync(name)) { res.writeHead(404); return res.end(); }
  const body = fs.readFileSync(name);
  const tag = '"' + crypto.createHash("sha1").update(body).digest("hex") + '"';
  if (req.headers["if-none-match"] || req.headers["if-modified-since"]) served.conditional++;
  if (req.headers["if-none-match"] === tag) { served.notModified++; res.writeHead(304, { ETag: tag }); return res.end(); }
  res.writeHead(200, { "Content-Type": types[path.extname(name)] || "application/octet-stream", ETag: tag,
    "Cache-Control": "no-cache" });
  res.end(body);
});
await new Promise((r) => server.listen(0, "127.0.0.1", r));
const origin = "http://127.0.0.1:" + server.address().port;

const browser = await puppeteer.launch({
  executablePath: "/usr/bin/chromium",
  headless: true,
  args: ["--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
    "--disable-component-update", "--disable-sync", "--disable-dev-shm-usage"],
});
const failures = [];
try {
  const doc = JSON.parse(fs.readFileSync(path.join(site, "ranking.json"), "utf8"));
  for (const width of [360, 1280]) {
    for (const scheme of ["light", "dark"]) {
      const page = await browser.newPage();
      const outside = [];
      page.on("request", (r) => { if (!r.url().startsWith(origin)) outside.push(r.url()); });
      await page.emulateMediaFeatures([{ name: "prefers-color-scheme", value: scheme }]);
      await page.setViewport({ width, height: width < 500 ? 740 : 900 });
      await page.goto(origin + "/live.html", { waitUntil: "networkidle0" });
      await page.waitForSelector("table.ranking tbody tr");
      const where = `${width} px, ${scheme}`;

      // The rankings as the state made them.
      const shown = await page.$$eval("table.ranking", (tables) => tables.map((t) => [...t.tBodies[0].rows]
        .map((r) => [...r.cells].map((c) => c.textContent.trim()))));
      const expected = doc.sections.flatMap((s) => s.rankings.map((r) => r.rows.map((x) =>
        [x.position, String(x.pair), x.names, x.percent.toFixed(2)])));
      assert.deepEqual(shown, expected, "rankings at " + where);
      assert.match(await page.$eval("#updated", (e) => e.textContent), new RegExp("after round " + doc.round));

      // Horizontal scrolling would hide columns on a phone.
      const overflow = await page.evaluate(() => document.documentElement.scrollWidth - window.innerWidth);
      assert.ok(overflow <= 0, `the page is ${overflow} px wider than the screen at ${where}`);

      await page.addScriptTag({ content: axe.source });
      const violations = async (what) => {
        const v = await page.evaluate(async () => (await window.axe.run(document)).violations
          .map((x) => x.id + ": " + x.nodes.map((n) => n.target.join(" ")).join(", ")));
        if (v.length) failures.push(`axe at ${where}, ${what}: ${v.join("; ")}`);
      };
      await violations("ranking");

      // A pair's scorecard: the first pair of the first ranking.
      const section = doc.sections[0];
      const first = section.rankings[0].rows[0];
      const field = section.rankings[0].field;
      const pair = section.pairs.find((p) => p.pair === first.pair && (field === "all" || p.direction === field));
      await page.click("table.ranking tbody tr button");
      await page.waitForSelector("dialog[open] table.scorecard");
      const card = await page.$$eval("dialog table.scorecard tbody tr", (rows) => rows.map((r) =>
        [...r.cells].map((c) => c.textContent.trim())));
      assert.equal(card.length, pair.scorecard.length, "scorecard rows at " + where);
      pair.scorecard.forEach((r, i) => {
        assert.equal(card[i][0], String(r.board));
        if (r.complete && r.played) {
          assert.equal(card[i][card[i].length - 2], r.score === null ? "" : String(r.score), "score of board " + r.board);
          assert.equal(card[i][card[i].length - 1], String(Math.round(r.matchpoints * 100) / 100));
        } else {
          assert.match(card[i][card[i].length - 1], /in play|not played/);
        }
      });
      await violations("scorecard");
      if (shots && scheme === "light") {
        await page.screenshot({ path: path.join(shots, width < 500 ? "live-phone-scorecard.png" : "live-wide-scorecard.png") });
      }

      // A board's traveller from the scorecard: the first complete board.
      const done = pair.scorecard.find((r) => r.complete);
      if (done) {
        const index = pair.scorecard.indexOf(done);
        const buttons = await page.$$("dialog table.scorecard tbody tr td:first-child button");
        await buttons[index].click();
        await page.waitForSelector("dialog[open] table.traveller");
        const board = section.boards.find((b) => b.board === done.board);
        const rows = await page.$$eval("dialog table.traveller tbody tr", (rs) => rs.map((r) =>
          [...r.cells].map((c) => c.textContent.trim())));
        assert.equal(rows.length, board.results.length, "traveller rows");
        board.results.forEach((r, i) => {
          assert.equal(rows[i][1], String(r.ns));
          assert.equal(rows[i][4], r.score === null ? "" : String(r.score));
          assert.equal(rows[i][5], String(Math.round(r.nsMatchpoints * 100) / 100));
        });
        await violations("traveller");
      }
      await page.click("#close");

      // The search box marks a name.
      const someone = first.names.split(" ")[0];
      if (someone) {
        await page.type("#find", someone.toLowerCase());
        const found = await page.$$eval("tr.found", (rs) => rs.length);
        assert.ok(found >= 1, "the search finds " + someone);
        await page.$eval("#find", (e) => { e.value = ""; e.dispatchEvent(new Event("input")); });
      }
      if (shots && scheme === "light") {
        await page.screenshot({ path: path.join(shots, width < 500 ? "live-phone.png" : "live-wide.png"), fullPage: width < 500 });
      }

      // An update without a reload: the table's node stays, its rows change.
      if (nextJson && width === 360 && scheme === "light") {
        await page.evaluate(() => { window.__stayed = true; document.querySelector("table.ranking").__mark = 1; });
        const backup = fs.readFileSync(path.join(site, "ranking.json"));
        const next = JSON.parse(fs.readFileSync(nextJson, "utf8"));
        fs.writeFileSync(path.join(site, "ranking.json"), JSON.stringify(next));
        await page.evaluate(() => window.tallixLive.poll());
        const lead = next.sections[0].rankings[0].rows[0];
        await page.waitForFunction((names) => document.querySelector("table.ranking tbody tr").cells[2].textContent === names,
          { timeout: 5000 }, lead.names);
        assert.ok(await page.evaluate(() => window.__stayed === true && document.querySelector("table.ranking").__mark === 1),
          "the page was reloaded or the table replaced");
        const top = await page.$eval("table.ranking tbody tr", (r) => r.cells[1].textContent.trim());
        assert.equal(top, String(next.sections[0].rankings[0].rows[0].pair));
        assert.notEqual(await page.$eval("#changes", (e) => e.textContent), "", "the change was not told");
        // Unchanged: the next poll is answered 304.
        const before = served.notModified;
        await page.evaluate(() => window.tallixLive.poll());
        assert.ok(served.notModified > before, "an unchanged file was fetched again in full");
        fs.writeFileSync(path.join(site, "ranking.json"), backup);
      }
      assert.deepEqual(outside, [], "requests outside the page's own server");
      await page.close();
    }
  }
} catch (e) {
  failures.push(e.stack || String(e));
} finally {
  await browser.close();
  server.close();
}
if (failures.length) {
  console.log(failures.join("\n"));
  process.exit(1);
}
console.log("ok");
