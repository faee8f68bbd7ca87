// The live page: reads ranking.json about every 10 s (a conditional request,
// so an unchanged file costs a 304) and updates the page in place. update()
// is the one way the page changes, so a pushed document can be handed to it.
"use strict";
(function () {
  const POLL_MS = 10000;
  let current = null; // the document shown
  let opened = null; // what the dialog shows: {kind: "pair"|"board", section, key}
  const $ = (id) => document.getElementById(id);

  function el(tag, attrs, ...children) {
    const node = document.createElement(tag);
    for (const [k, v] of Object.entries(attrs || {})) {
      if (v === undefined || v === null || v === false) continue;
      if (k === "text") node.textContent = v;
      else if (k === "className") node.className = v;
      else if (k.startsWith("on")) node.addEventListener(k.slice(2), v);
      else node.setAttribute(k, v === true ? "" : v);
    }
    for (const c of children) if (c !== null && c !== undefined) node.append(c);
    return node;
  }
  const fixed2 = (x) => (typeof x === "number" ? x.toFixed(2) : "");
  const points = (x) => (typeof x === "number" ? String(Math.round(x * 100) / 100) : "");
  const fieldName = (f) => ({ NS: "North-South", EW: "East-West", all: "Ranking" }[f] || f);
  const dirName = (d) => ({ NS: "North-South", EW: "East-West" }[d] || "");

  function sectionKey(section, i) {
    return section.letter || String(i);
  }

  // One ranking table per section and field, made once and refilled, so a
  // reader's place (and a screen reader's) survives an update.
  function rankingTable(container, id, caption) {
    let table = document.getElementById(id);
    if (!table) {
      table = el("table", { id, className: "ranking" },
        el("caption", { text: caption }),
        el("thead", {}, el("tr", {},
          el("th", { scope: "col", className: "num", text: "Pos" }),
          el("th", { scope: "col", className: "num", text: "Pair" }),
          el("th", { scope: "col", text: "Names" }),
          el("th", { scope: "col", className: "num", text: "%" }))),
        el("tbody"));
    }
    table.querySelector("caption").textContent = caption;
    container.append(table);
    return table;
  }

  function pairButton(sectionIndex, direction, pair, label) {
    return el("button", {
      type: "button", className: "link",
      "data-pair": pair, "data-direction": direction,
      "aria-label": "Scorecard of pair " + pair + (direction === "all" ? "" : " " + dirName(direction)),
      onclick: () => openPair(sectionIndex, direction, pair),
      text: label,
    });
  }

  function fillRanking(table, sectionIndex, ranking) {
    const body = el("tbody");
    for (const row of ranking.rows) {
      body.append(el("tr", { "data-names": (row.names || "").toLowerCase() },
        el("td", { className: "num", text: row.position }),
        el("td", { className: "num" }, pairButton(sectionIndex, ranking.field, row.pair, String(row.pair))),
        el("td", { text: row.names }),
        el("td", { className: "num", text: fixed2(row.percent) })));
    }
    table.querySelector("tbody").replaceWith(body);
  }

  function seatingTable(section) {
    const body = el("tbody");
    for (const s of section.seated) {
      body.append(el("tr", { "data-names": (s.nsNames + " " + s.ewNames).toLowerCase() },
        el("td", { className: "num", text: String(s.table) }),
        el("td", { text: s.ns ? s.ns + " " + s.nsNames : "" }),
        el("td", { text: s.ew ? s.ew + " " + s.ewNames : "" })));
    }
    return el("table", { className: "seated" },
      el("caption", { text: "Seated at round 1" }),
      el("thead", {}, el("tr", {},
        el("th", { scope: "col", className: "num", text: "Table" }),
        el("th", { scope: "col", text: "North-South" }),
        el("th", { scope: "col", text: "East-West" }))),
      body);
  }

  function renderSections(doc) {
    const main = $("live");
    const several = doc.sections.length > 1;
    const keep = new Set();
    doc.sections.forEach((section, i) => {
      const key = sectionKey(section, i);
      const id = "section-" + key;
      keep.add(id);
      let box = document.getElementById(id);
      if (!box) {
        box = el("section", { id, "aria-labelledby": id + "-h" },
          el("h2", { id: id + "-h" }), el("p", { className: "status" }), el("div", { className: "fields" }));
        main.append(box);
      }
      box.querySelector("h2").textContent = several ? "Section " + section.letter + ": " + section.title
        : "Ranking";
      const status = box.querySelector(".status");
      const fields = box.querySelector(".fields");
      // The scorer holds the standings back: the page says so, as the screen does.
      const held = section.held ? section.held.text.charAt(0).toUpperCase() + section.held.text.slice(1) + "." : "";
      if (section.waiting || section.rankings.length === 0) {
        status.className = "status waiting";
        status.textContent = held || "Play has started: waiting for the first results.";
        fields.replaceChildren(seatingTable(section));
        fields.className = "fields";
        return;
      }
      status.className = "status note";
      status.textContent = held ? held + " Tap a pair for its scorecard, a board for its results."
        : section.final ? "Every result is in." : "After round " + section.round +
        ". Tap a pair for its scorecard, a board for its results.";
      fields.className = "fields" + (section.rankings.length > 1 ? " two" : "");
      const tables = section.rankings.map((ranking) => {
        const table = rankingTable(fields, id + "-" + ranking.field, fieldName(ranking.field));
        fillRanking(table, i, ranking);
        return table;
      });
      for (const child of [...fields.children]) if (!tables.includes(child)) child.remove();
    });
    for (const box of [...main.querySelectorAll("section")]) if (!keep.has(box.id)) box.remove();
  }

  function findPair(sectionIndex, direction, pair) {
    const section = current && current.sections[sectionIndex];
    if (!section) return null;
    return section.pairs.find((p) => p.pair === pair &&
      (direction === "all" || p.direction === "all" || p.direction === direction)) || null;
  }

  function boardButton(sectionIndex, board) {
    return el("button", {
      type: "button", className: "link", "aria-label": "Results of board " + board,
      onclick: () => openBoard(sectionIndex, board), text: String(board),
    });
  }

  function scorecardBody(sectionIndex, p) {
    const rows = el("tbody");
    for (const r of p.scorecard) {
      const tr = el("tr", {},
        el("td", { className: "num" }, boardButton(sectionIndex, r.board)),
        el("td", { className: "num wide-only", text: String(r.round) }),
        el("td", { className: "num wide-only", text: String(r.table) }),
        el("td", { className: "wide-only", text: r.direction }),
        el("td", { text: r.opponents + " " + (r.opponentNames || "") }));
      if (r.complete && r.played) {
        const contract = [r.contract, r.declarer, r.result].filter((x) => x).join(" ");
        tr.append(el("td", { text: r.remarks && !r.contract ? r.remarks : contract }),
          el("td", { className: "num", text: r.score === null || r.score === undefined ? "" : String(r.score) }),
          el("td", { className: "num", text: points(r.matchpoints) }));
      } else {
        tr.append(el("td", { className: "inplay", colspan: "3", text: r.complete ? "not played" : "in play" }));
      }
      rows.append(tr);
    }
    return el("div", {},
      el("p", { text: p.names + ": " + fixed2(p.percent) + "% (" + points(p.won) + " of " + points(p.available) + ")" }),
      el("div", { className: "scroll" }, el("table", { className: "scorecard" },
        el("caption", { text: "Scorecard of pair " + p.pair }),
        el("thead", {}, el("tr", {},
          el("th", { scope: "col", className: "num", text: "Board" }),
          el("th", { scope: "col", className: "num wide-only", text: "Round" }),
          el("th", { scope: "col", className: "num wide-only", text: "Table" }),
          el("th", { scope: "col", className: "wide-only", text: "Dir" }),
          el("th", { scope: "col", text: "Against" }),
          el("th", { scope: "col", text: "Contract" }),
          el("th", { scope: "col", className: "num", text: "Score" }),
          el("th", { scope: "col", className: "num", text: "MP" }))),
        rows)));
  }

  function travellerBody(sectionIndex, b) {
    if (!b.results) {
      return el("p", { className: "note", text: b.played + " of " + b.tables +
        " tables have played this board. Its results show once every table has." });
    }
    const rows = el("tbody");
    for (const r of b.results) {
      rows.append(el("tr", {},
        el("td", { className: "num wide-only", text: String(r.table) }),
        el("td", { className: "num" }, pairButton(sectionIndex, "NS", r.ns, String(r.ns))),
        el("td", { className: "num" }, pairButton(sectionIndex, "EW", r.ew, String(r.ew))),
        el("td", { text: r.remarks && !r.contract ? r.remarks : [r.contract, r.declarer, r.result].filter((x) => x).join(" ") }),
        el("td", { className: "num", text: r.score === null || r.score === undefined ? "" : String(r.score) }),
        el("td", { className: "num", text: points(r.nsMatchpoints) }),
        el("td", { className: "num", text: points(r.ewMatchpoints) })));
    }
    return el("div", { className: "scroll" }, el("table", { className: "traveller" },
      el("caption", { text: "Board " + b.board + ", " + b.played + " tables" }),
      el("thead", {}, el("tr", {},
        el("th", { scope: "col", className: "num wide-only", text: "Table" }),
        el("th", { scope: "col", className: "num", text: "NS" }),
        el("th", { scope: "col", className: "num", text: "EW" }),
        el("th", { scope: "col", text: "Contract" }),
        el("th", { scope: "col", className: "num", text: "NS score" }),
        el("th", { scope: "col", className: "num", text: "NS MP" }),
        el("th", { scope: "col", className: "num", text: "EW MP" }))),
      rows));
  }

  function showDialog(title, body) {
    $("detail-title").textContent = title;
    $("detail-body").replaceChildren(body);
    const dialog = $("detail");
    if (!dialog.open) dialog.showModal();
  }

  function openPair(sectionIndex, direction, pair) {
    const p = findPair(sectionIndex, direction, pair);
    if (!p) return;
    opened = { kind: "pair", sectionIndex, direction, pair };
    showDialog("Pair " + p.pair + (p.direction === "all" ? "" : " " + dirName(p.direction)),
      scorecardBody(sectionIndex, p));
  }

  function openBoard(sectionIndex, board) {
    const section = current && current.sections[sectionIndex];
    const b = section && section.boards.find((x) => x.board === board);
    if (!b) return;
    opened = { kind: "board", sectionIndex, board };
    showDialog("Board " + board, travellerBody(sectionIndex, b));
  }

  function refreshDialog() {
    if (!opened || !$("detail").open) return;
    if (opened.kind === "pair") openPair(opened.sectionIndex, opened.direction, opened.pair);
    else openBoard(opened.sectionIndex, opened.board);
  }

  function applySearch() {
    const text = $("find").value.trim().toLowerCase();
    for (const tr of document.querySelectorAll("main tr[data-names]")) {
      const hit = text !== "" && tr.dataset.names.includes(text);
      tr.classList.toggle("found", hit);
      tr.classList.toggle("hidden", text !== "" && !hit);
    }
  }

  function timeOf(written) {
    const t = (written || "").split("T")[1];
    return t ? t.slice(0, 5) : written || "";
  }

  // What changed, said once to a screen reader.
  function changes(before, after) {
    const said = [];
    const played = (doc) => doc.sections.reduce((n, s) => n + s.boards.reduce((m, b) => m + b.played, 0), 0);
    if (!before) return "";
    const more = played(after) - played(before);
    if (more > 0) said.push(more + (more === 1 ? " new result" : " new results"));
    if (after.round !== before.round) said.push("now after round " + after.round);
    after.sections.forEach((s, i) => {
      const old = before.sections[i];
      s.rankings.forEach((r, k) => {
        const top = r.rows[0];
        const was = old && old.rankings[k] && old.rankings[k].rows[0];
        if (top && (!was || was.pair !== top.pair)) {
          said.push(fieldName(r.field) + " leader: pair " + top.pair + " " + top.names);
        }
      });
    });
    if (after.final && !before.final) said.push("every result is in");
    return said.length ? "Updated: " + said.join("; ") + "." : "";
  }

  function update(doc) {
    if (!doc || doc.version !== 1 || !Array.isArray(doc.sections)) return;
    if (current && current.written === doc.written && JSON.stringify(current) === JSON.stringify(doc)) return;
    const before = current;
    current = doc;
    document.title = (doc.title || "Live results") + " - live results";
    $("title").textContent = doc.title || "Live results";
    const noscript = $("live").querySelector("noscript");
    if (noscript) noscript.remove();
    $("updated").textContent = doc.round > 0
      ? "Updated " + timeOf(doc.written) + ", after round " + doc.round + (doc.final ? " (final)" : "")
      : "Updated " + timeOf(doc.written) + ": no results yet";
    renderSections(doc);
    applySearch();
    refreshDialog();
    const said = changes(before, doc);
    if (said) $("changes").textContent = said;
  }

  async function poll() {
    try {
      // "no-cache" revalidates: the browser sends If-None-Match or
      // If-Modified-Since and an unchanged file comes back as a 304.
      const answer = await fetch("ranking.json", { cache: "no-cache" });
      if (answer.ok) update(await answer.json());
    } catch (e) {
      // A network gap: the last ranking stays and the next poll tries again.
    }
  }

  // Served by the display itself, each new ranking is pushed down "events"
  // the moment it is made; elsewhere (or while the push is down) the page
  // fetches ranking.json on its own.
  let push = null;
  function listen() {
    if (!window.EventSource) return;
    push = new EventSource("events");
    push.onmessage = (event) => {
      try {
        update(JSON.parse(event.data));
      } catch (e) {
        // A broken message: the next one, or the fetch, mends it.
      }
    };
  }
  function pushing() {
    return push !== null && push.readyState === EventSource.OPEN;
  }

  window.tallixLive = { update, poll, pushing };
  document.addEventListener("DOMContentLoaded", () => {
    $("find").addEventListener("input", applySearch);
    $("close").addEventListener("click", () => $("detail").close());
    poll();
    listen();
    setInterval(() => {
      if (!pushing()) poll();
    }, POLL_MS);
  });
})();
