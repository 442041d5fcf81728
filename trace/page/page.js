// The page's script: reads the trace embedded above as JSON (docs/trace-format.md) and
// shows one step at a time. Nothing is fetched; everything drawn comes from the two
// JSON elements of this page.
"use strict";

const hex = (b) => "\\x" + b.toString(16).padStart(2, "0");

// A string of the record holds one byte per character (U+0000 to U+00FF). Shown as the
// terminal view shows it: printable ASCII and whole UTF-8 characters as they are, a NUL
// as a middle dot, and every other byte as \xNN, so that no byte goes unseen. The
// playground draws what a program wrote with it too, so that a byte looks the same in
// every pane.
function shown(bytes, keepLineEnds) {
  let out = "";
  for (let i = 0; i < bytes.length; ) {
    const b = bytes.charCodeAt(i);
    if (b >= 0x20 && b < 0x7f) { out += bytes[i]; i += 1; continue; }
    if (b === 0) { out += "\u00b7"; i += 1; continue; }
    if (b === 0x0a && keepLineEnds) { out += "\n"; i += 1; continue; }
    const character = utf8At(bytes, i);
    if (character !== null) { out += character.text; i += character.length; continue; }
    out += hex(b);
    i += 1;
  }
  return out;
}

// The UTF-8 character that starts at bytes[i], if a well-formed one that is no control
// character does; otherwise null.
function utf8At(bytes, i) {
  const b = bytes.charCodeAt(i);
  const length = b >= 0xc2 && b <= 0xdf ? 2 : b >= 0xe0 && b <= 0xef ? 3 : b >= 0xf0 && b <= 0xf4 ? 4 : 0;
  if (length === 0 || i + length > bytes.length) return null;
  let code = b & (0xff >> (length + 1));
  for (let k = 1; k < length; ++k) {
    const c = bytes.charCodeAt(i + k);
    if ((c & 0xc0) !== 0x80) return null;
    code = (code << 6) | (c & 0x3f);
  }
  const lowest = [0, 0, 0xa0, 0x800, 0x10000][length];
  if (code < lowest || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) return null;
  return { text: String.fromCodePoint(code), length: length };
}

// Shows the record that stands in #trace-data. The playground, which holds one run after
// another, calls it again for each: the listeners of the run before go with `signal`,
// which it aborts first.
function viewTrace(signal) {
  const trace = JSON.parse(document.getElementById("trace-data").textContent);
  const sources = JSON.parse(document.getElementById("source-data").textContent);
  const steps = trace.steps;
  const SVG = "http://www.w3.org/2000/svg";
  let current = 0;
  let drawnOnce = false; // whether a step has been shown, from which the next may move

  // ---- Text -------------------------------------------------------------------------

  const count = (n) => n.toLocaleString("en-US");

  // A long text of the record: whole, or its head and tail with the count between, as
  // the terminal view writes it.
  function longText(text) {
    if (text.text !== undefined) return { head: text.text, tail: "", left_out: 0 };
    return text;
  }

  function element(name, attributes, text) {
    const made = document.createElement(name);
    for (const [key, value] of Object.entries(attributes || {})) made.setAttribute(key, value);
    if (text !== undefined) made.textContent = text;
    return made;
  }

  function svgElement(name, attributes, text) {
    const made = document.createElementNS(SVG, name);
    for (const [key, value] of Object.entries(attributes || {})) made.setAttribute(key, value);
    if (text !== undefined) made.textContent = text;
    return made;
  }

  // ---- The code pane ----------------------------------------------------------------

  const listing = document.getElementById("listing");
  const fileTabs = document.getElementById("files");
  const files = new Map(); // base name -> { tab, lines: [line elements] , block }
  let highlighted = null;

  // The trace's own lines, drawn dimmed: its calls, which may run on over several lines,
  // and the watches.
  function traceOwnLines(texts) {
    const own = new Set();
    let open = 0;
    texts.forEach((text, k) => {
      const code = text.replace(/"(\\.|[^"\\])*"|'(\\.|[^'\\])*'/g, '""');
      if (open === 0 && !/^\s*(TRACE(_PHASE)?\(|const watched_)/.test(code)) return;
      own.add(k + 1);
      open += (code.match(/\(/g) || []).length - (code.match(/\)/g) || []).length;
      if (open < 0) open = 0;
    });
    return own;
  }

  sources.forEach((source, index) => {
    const block = element("div", { class: "file", role: "tabpanel", "aria-label": source.name,
                                   id: "file-" + index });
    const lines = [];
    const texts = shown(source.text, true).replace(/\n$/, "").split("\n");
    const own = traceOwnLines(texts);
    texts.forEach((line, k) => {
      const row = element("div", { class: own.has(k + 1) ? "line trace-own" : "line", "data-line": String(k + 1) });
      row.append(element("span", { class: "number", "aria-hidden": "true" }, String(k + 1)),
                 element("span", { class: "source" }, line === "" ? " " : line));
      block.append(row);
      lines.push(row);
    });
    const tab = element("button", { type: "button", role: "tab", "aria-selected": "false",
                                    "aria-controls": "file-" + index, tabindex: "-1" }, source.name);
    tab.addEventListener("click", () => showFile(source.name));
    fileTabs.append(tab);
    listing.append(block);
    files.set(source.name, { tab: tab, lines: lines, block: block });
  });

  // The selected tab alone is in the tab order; the arrows and Home and End go from tab to
  // tab, as in any tab list.
  function showFile(name) {
    for (const [fileName, file] of files) {
      const selected = fileName === name;
      file.block.hidden = !selected;
      file.tab.setAttribute("aria-selected", String(selected));
      file.tab.tabIndex = selected ? 0 : -1;
    }
  }

  fileTabs.addEventListener("keydown", (event) => {
    const tabs = [...files.values()].map((file) => file.tab);
    const at = tabs.indexOf(event.target);
    const to = { ArrowRight: at + 1, ArrowLeft: at - 1, Home: 0, End: tabs.length - 1 }[event.key];
    if (at < 0 || to === undefined) return;
    const tab = tabs[(to + tabs.length) % tabs.length];
    tab.click();
    tab.focus();
    event.preventDefault();
  }, { signal });

  // The statements that did the step's work, line to last_line: the first is the
  // current line, the rest marked with it.
  function highlightLine(step, again) {
    if (highlighted !== null) highlighted.removeAttribute("aria-current");
    for (const marked of listing.querySelectorAll(".line.work, .line.again")) marked.classList.remove("work", "again");
    highlighted = null;
    const file = files.get(step.file);
    if (file === undefined) return;
    showFile(step.file);
    const line = file.lines[step.line - 1];
    if (line === undefined) return;
    line.setAttribute("aria-current", "step");
    line.classList.toggle("again", again);
    for (let k = step.line; k < (step.last_line || step.line); ++k)
      if (file.lines[k] !== undefined) file.lines[k].classList.add("work");
    highlighted = line;
    showStrip(file.lines, step.line, step.last_line || step.line);
    // Into view inside the listing alone: the page itself does not move.
    const top = line.offsetTop - listing.offsetTop;
    if (top < listing.scrollTop || top + line.offsetHeight > listing.scrollTop + listing.clientHeight)
      listing.scrollTop = Math.max(0, top - listing.clientHeight / 3);
  }

  // The strip of code that a narrow window keeps fixed above the drawings: the line of the
  // step and a few on either side, so that code and drawing are seen together. The full
  // listing stays below, for reading and for the screen reader (the strip is a copy).
  const strip = document.getElementById("strip");
  const header = document.querySelector("header");
  const STRIP_AROUND = 3;

  function showStrip(lines, number, lastNumber) {
    strip.replaceChildren();
    const from = Math.max(1, number - STRIP_AROUND);
    const to = Math.min(lines.length, lastNumber + STRIP_AROUND);
    for (let k = from; k <= to; ++k) {
      const row = lines[k - 1].cloneNode(true);
      row.removeAttribute("aria-current");
      if (k === number) row.classList.add("current");
      if (k >= number - 1 && k <= lastNumber + 1) row.classList.add("near");
      strip.append(row);
    }
  }

  // ---- The structure pane -----------------------------------------------------------

  const CHAR = 8.6; // the width of a character of the drawing's monospace font
  const SMALL_CHAR = 6.8; // and of its small text
  const BOX_H = 30;
  const LABEL_H = 22;
  const SPACE = 40; // between two boxes of a row, room for the arrows
  const PAD = 10;

  const boxWidth = (text) => Math.max(44, Math.ceil(text.length * CHAR) + 18);

  // A gap of a text stands for bytes, of any other structure for nodes or cells.
  function nodeText(node, kind) {
    if (node.gap === undefined) return shown(node.value);
    return "\u2026 " + count(node.gap) + (kind === "text" ? " bytes" : " nodes") + " \u2026";
  }

  // What changed in the structure since the step shown before, as the record says.
  function changes(step, picture) {
    const found = (step.changes || []).find((c) => c.structure === picture.name) || {};
    return { changedNodes: new Set(found.nodes || []), movedPointers: new Set(found.pointers || []),
             changedVariables: new Set(found.variables || []), removed: found.removed || [] };
  }

  function arrowMarker(svg) {
    const defs = svgElement("defs");
    for (const id of ["head", "aim"]) {
      const marker = svgElement("marker", { id: id, viewBox: "0 0 10 10", refX: "9", refY: "5",
        markerWidth: "7", markerHeight: "7", orient: "auto-start-reverse" });
      marker.append(svgElement("path", { d: "M0,0 L10,5 L0,10 z", class: id }));
      defs.append(marker);
    }
    svg.append(defs);
  }

  // A box with its text; a changed one is outlined thick and dashed and carries a star,
  // so that the change shows without colour.
  function box(parent, x, y, width, text, classes, attributes) {
    const group = svgElement("g", Object.assign({ class: classes.join(" ") }, attributes));
    if (classes.includes("changed")) group.setAttribute("data-changed", "");
    group.append(svgElement("rect", { x: x, y: y, width: width, height: BOX_H, rx: 3 }));
    group.append(svgElement("text", { x: x + width / 2, y: y + BOX_H / 2 + 5, "text-anchor": "middle" }, text));
    if (classes.includes("changed"))
      group.append(svgElement("text", { x: x + width - 2, y: y + 11, "text-anchor": "end", class: "small" }, "\u2731"));
    parent.append(group);
    return group;
  }

  // Places the pointers' labels above their nodes: the labels of one node side by side,
  // and a group that would overlap another one row higher. Gives the height taken and
  // the right end of the labels.
  function pointerLabels(svg, picture, places, moved, baseY, nullX) {
    const groups = new Map(); // the place aimed at (or null) -> its labels
    for (const pointer of picture.pointers || []) {
      const place = pointer.target === null ? null : places.get(pointer.target) || null;
      let label = (moved.has(pointer.name) ? "\u2731 " : "") + pointer.name;
      if (pointer.target === null) label += " = null";
      else if (pointer.place !== undefined) label += " at " + pointer.place;
      if (!groups.has(place)) groups.set(place, []);
      groups.get(place).push({ pointer, label, width: Math.ceil(label.length * CHAR) + 14, place });
    }
    const placed = [...groups.entries()].map(([place, labels]) => {
      const width = labels.reduce((sum, label) => sum + label.width, 0) + 4 * (labels.length - 1);
      const centre = place ? place.x + place.width / 2 : nullX + width / 2;
      return { place, labels, width, left: Math.max(PAD, centre - width / 2) };
    });
    placed.sort((a, b) => a.left - b.left);
    const rows = []; // per row, the right end of the last group placed
    for (const group of placed) {
      let row = 0;
      while (row < rows.length && rows[row] > group.left - 3) ++row;
      rows[row] = group.left + group.width;
      group.row = row;
    }
    for (const group of placed) {
      const y = baseY - (group.row + 1) * (LABEL_H + 8) + 8;
      let left = group.left;
      group.labels.forEach(({ pointer, label, width, place }, k) => {
        const classes = ["pointer"];
        if (pointer.target === null) classes.push("null");
        if (moved.has(pointer.name)) classes.push("changed");
        const attributes = { "data-pointer": pointer.name };
        if (pointer.target !== null) attributes["data-target"] = pointer.target;
        if (moved.has(pointer.name)) attributes["data-changed"] = "";
        const drawn = svgElement("g", Object.assign({ class: classes.join(" ") }, attributes));
        drawn.append(svgElement("rect", { x: left, y: y, width: width, height: LABEL_H, rx: 10 }));
        drawn.append(svgElement("text", { x: left + width / 2, y: y + 15, "text-anchor": "middle" }, label));
        if (place) {
          // The arrows of one node's labels meet its top a little apart.
          const spread = Math.min(8, place.width / (2 * group.labels.length));
          const end = place.x + place.width / 2 + (k - (group.labels.length - 1) / 2) * spread;
          drawn.append(svgElement("line", { x1: left + width / 2, y1: y + LABEL_H, x2: end, y2: place.y - 2,
            class: "aim", "marker-end": "url(#aim)" }));
        }
        svg.append(drawn);
        left += width + 4;
      });
    }
    return { height: rows.length * (LABEL_H + 8), right: Math.max(0, ...rows) };
  }

  function nodeClasses(node, picture, changed) {
    const classes = [node.gap !== undefined ? "gap" : "node"];
    if (node.header) classes.push("header");
    if (node.id !== undefined && changed.changedNodes.has(node.id)) classes.push("changed");
    return classes;
  }

  function nodeAttributes(node) {
    return node.id !== undefined ? { "data-node": node.id } : { "data-gap": String(node.gap) };
  }

  // A chain, a ring or a buffer: one row of boxes, with the pointers above. A ring is
  // drawn going right from its first block, with the header last: what is appended just
  // left of the header is drawn just left of it, and the header's `right` goes round to
  // the first block.
  function drawRow(svg, picture, changed) {
    const kind = picture.kind;
    const nodes = picture.nodes;
    const places = new Map();
    const cells = kind === "buffer" || kind === "text"; // side by side, with no links
    if (cells && nodes.length === 0) {
      svg.append(svgElement("text", { x: PAD, y: PAD + 16, class: "small" }, "nothing yet"));
      return { width: 300, height: PAD + 30 };
    }
    if (kind === "ring" && nodes.length === 0) {
      svg.append(svgElement("text", { x: PAD, y: PAD + 16, class: "small" }, "no header yet: the ring is not made"));
      return { width: 300, height: PAD + 30 };
    }
    const order = nodes.map((node, k) => k);
    if (kind === "ring") order.push(order.shift());
    const layout = new Array(nodes.length);
    let x = kind === "ring" ? PAD + 14 : PAD;
    for (const k of order) {
      const text = nodeText(nodes[k], kind);
      const width = boxWidth(text);
      layout[k] = { x: x, width: width, text: text };
      x += width + (cells ? 0 : SPACE);
    }
    if (cells) x += SPACE;
    const nullX = kind === "chain" ? x : x - SPACE;
    // The labels first, to know how far down the row goes.
    const probe = svgElement("g");
    const labelsHeight = pointerLabels(probe, picture,
      new Map(nodes.map((n, k) => [n.id, { x: layout[k].x, width: layout[k].width, y: 0 }])), changed.movedPointers, 0, nullX).height;
    const rowY = PAD + labelsHeight + 16;
    nodes.forEach((node, k) => {
      box(svg, layout[k].x, rowY, layout[k].width, layout[k].text, nodeClasses(node, picture, changed), nodeAttributes(node));
      if (node.id !== undefined) places.set(node.id, { x: layout[k].x, width: layout[k].width, y: rowY });
      if (node.header)
        svg.append(svgElement("text", { x: layout[k].x + layout[k].width / 2, y: rowY + BOX_H + 14,
          "text-anchor": "middle", class: "small" }, "header"));
      if (kind === "buffer")
        svg.append(svgElement("text", { x: layout[k].x + layout[k].width / 2, y: rowY + BOX_H + 14,
          "text-anchor": "middle", class: "small" }, String(k)));
    });
    // The gap box stands for the nodes it leaves out, so a pointer into it aims at it.
    nodes.forEach((node, k) => {
      if (node.gap === undefined) return;
      for (const pointer of picture.pointers || [])
        if (pointer.place !== undefined && !places.has(pointer.target))
          places.set(pointer.target, { x: layout[k].x, width: layout[k].width, y: rowY });
    });
    const mid = rowY + BOX_H / 2;
    let bottom = rowY + BOX_H + (kind === "buffer" || kind === "ring" ? 18 : 6);
    if (kind === "chain") {
      for (let k = 0; k < nodes.length; ++k) {
        const from = layout[k].x + layout[k].width;
        svg.append(svgElement("line", { x1: from, y1: mid, x2: from + SPACE - 2, y2: mid,
          class: "link", "marker-end": "url(#head)" }));
      }
      if (nodes.length > 0)
        svg.append(svgElement("text", { x: layout[0].x + layout[0].width + 4, y: mid - 5, class: "small" }, "next"));
      svg.append(svgElement("text", { x: x, y: mid + 5, class: "mono" }, "null"));
      x += 40;
    } else if (kind === "ring") {
      for (let k = 0; k + 1 < order.length; ++k) {
        const from = layout[order[k]].x + layout[order[k]].width;
        const to = layout[order[k + 1]].x;
        svg.append(svgElement("line", { x1: from, y1: mid - 6, x2: to - 2, y2: mid - 6,
          class: "link", "marker-end": "url(#head)" }));
        svg.append(svgElement("line", { x1: to, y1: mid + 6, x2: from + 2, y2: mid + 6,
          class: "link", "marker-end": "url(#head)" }));
      }
      // Round from the header, drawn last, back to the first block, both ways.
      const last = layout[order[order.length - 1]];
      const first = layout[order[0]];
      const low = bottom + 4;
      const right = last.x + last.width;
      svg.append(svgElement("path", {
        d: `M${right},${mid} h14 V${low} H${first.x - 12} V${mid} h10`,
        class: "link", "marker-start": "url(#head)", "marker-end": "url(#head)" }));
      if (order.length > 1) {
        const between = first.x + first.width + SPACE / 2;
        svg.append(svgElement("text", { x: between, y: mid - 10, "text-anchor": "middle", class: "small" }, "right"));
        svg.append(svgElement("text", { x: between, y: mid + 22, "text-anchor": "middle", class: "small" }, "left"));
      }
      const round = order.length > 1
        ? "round the ring: the header's right is the first block, whose left is the header"
        : "the header alone: its left and its right are the header itself";
      // Written under the header, where the appending goes on.
      const roundWidth = round.length * SMALL_CHAR;
      const roundX = Math.max(first.x, right + 14 - roundWidth);
      svg.append(svgElement("text", { x: roundX, y: low + 15, class: "small" }, round));
      bottom = low + 22;
      x = Math.max(x, right + 24, roundX + roundWidth);
    }
    const labels = pointerLabels(svg, picture, places, changed.movedPointers, rowY - 16, nullX);
    return { width: Math.max(x, labels.right, 300) + PAD, height: bottom + variablesHeight(svg, picture, changed, bottom) + PAD };
  }

  // A stack: a column of cells, the bottom one lowest, `top` beside its cell. A cell the
  // step popped stands above for this step alone, as a dashed ghost.
  function drawColumn(svg, picture, changed) {
    const nodes = picture.nodes;
    const texts = nodes.map((node) => nodeText(node, picture.kind));
    const ghosts = changed.removed.map((cell) => "popped '" + shown(cell.value) + "'");
    const width = Math.max(60, ...texts.map(boxWidth), ...ghosts.map(boxWidth));
    const left = PAD + 44;
    const rows = Math.max(1, nodes.length) + ghosts.length;
    const height = rows * BOX_H;
    const places = new Map();
    changed.removed.forEach((cell, j) => {
      const y = PAD + height - (Math.max(1, nodes.length) + j + 1) * BOX_H;
      box(svg, left, y, width, ghosts[j], ["removed"], { "data-removed": cell.id });
    });
    nodes.forEach((node, k) => {
      const y = PAD + height - (k + 1) * BOX_H;
      box(svg, left, y, width, texts[k], nodeClasses(node, picture, changed), nodeAttributes(node));
      svg.append(svgElement("text", { x: left - 6, y: y + BOX_H / 2 + 4, "text-anchor": "end", class: "small" },
        "[" + k + "]"));
      if (node.id !== undefined) places.set(node.id, { y: y + BOX_H / 2 });
    });
    if (nodes.length === 0) {
      const y = PAD + height - BOX_H;
      svg.append(svgElement("rect", { x: left, y: y, width: width, height: BOX_H, class: "link",
        "stroke-dasharray": "4 3" }));
      svg.append(svgElement("text", { x: left + width / 2, y: y + BOX_H / 2 + 5, "text-anchor": "middle",
        class: "small" }, "empty"));
    }
    let y = PAD;
    for (const pointer of picture.pointers || []) {
      const place = pointer.target === null ? null : places.get(pointer.target);
      const label = (changed.movedPointers.has(pointer.name) ? "\u2731 " : "") + pointer.name +
        (pointer.target === null ? " = -1 (empty)" : pointer.place !== undefined ? " at " + pointer.place : "");
      const labelWidth = Math.ceil(label.length * CHAR) + 14;
      const x = left + width + 40;
      const labelY = place ? place.y - LABEL_H / 2 : y;
      const classes = ["pointer"];
      if (pointer.target === null) classes.push("null");
      if (changed.movedPointers.has(pointer.name)) classes.push("changed");
      const attributes = { "data-pointer": pointer.name };
      if (pointer.target !== null) attributes["data-target"] = pointer.target;
      if (changed.movedPointers.has(pointer.name)) attributes["data-changed"] = "";
      const group = svgElement("g", Object.assign({ class: classes.join(" ") }, attributes));
      group.append(svgElement("rect", { x: x, y: labelY, width: labelWidth, height: LABEL_H, rx: 10 }));
      group.append(svgElement("text", { x: x + labelWidth / 2, y: labelY + 15, "text-anchor": "middle" }, label));
      if (place)
        group.append(svgElement("line", { x1: x, y1: place.y, x2: left + width + 2, y2: place.y,
          class: "aim", "marker-end": "url(#aim)" }));
      svg.append(group);
      y += LABEL_H + 6;
    }
    const bottom = PAD + Math.max(height, y - PAD);
    return { width: left + width + 300, height: bottom + variablesHeight(svg, picture, changed, bottom + 8) + PAD + 8 };
  }

  // The other named values drawn with a structure, such as the tagged stack's flag.
  function variablesHeight(svg, picture, changed, top) {
    const variables = picture.variables || [];
    variables.forEach((variable, k) => {
      const mark = changed.changedVariables.has(variable.name);
      const attributes = { x: PAD, y: top + 16 + k * 20, class: mark ? "mono changed" : "mono",
        "font-weight": mark ? "700" : "400" };
      if (mark) attributes["data-changed"] = "";
      svg.append(svgElement("text", attributes,
        (mark ? "\u2731 " : "") + variable.name + " = " + shown(variable.value)));
    });
    return variables.length * 20 + (variables.length > 0 ? 8 : 0);
  }

  // A drawing's text alternative: its structure, and what changed in it, in words.
  function drawingName(picture, changed) {
    const nodes = picture.nodes.filter((node) => node.id !== undefined);
    const gaps = picture.nodes.reduce((sum, node) => sum + (node.gap || 0), 0);
    const size = nodes.length + gaps;
    const unit = picture.kind === "text" ? " byte" : picture.kind === "buffer" ? " cell" : " node";
    let name = picture.name + ", a " + picture.kind.replace("_", " ") + " of " + count(size) + unit +
      (size === 1 ? "" : "s");
    const told = [];
    const valueOf = new Map(nodes.map((node) => [node.id, shown(node.value)]));
    if (changed.changedNodes.size > 0)
      told.push("new or changed " + [...changed.changedNodes].map((id) => valueOf.get(id) || id).join(", "));
    for (const pointer of picture.pointers || [])
      if (changed.movedPointers.has(pointer.name))
        told.push(pointer.name + " moved to " + (pointer.target === null ? "null"
          : pointer.place !== undefined ? pointer.place : valueOf.get(pointer.target) || pointer.target));
    for (const variable of picture.variables || [])
      if (changed.changedVariables.has(variable.name)) told.push(variable.name + " now " + shown(variable.value));
    for (const cell of changed.removed) told.push("popped " + shown(cell.value));
    if (told.length > 0) name += ": " + told.join("; ");
    return name;
  }

  // The drawings keep one order, that in which the structures first appear in the run,
  // and each structure one figure for the whole run: a step redraws inside its figure, so
  // that a learner's scroll and focus stay where they were.
  const pane = document.getElementById("drawings");
  const structureOrder = [];
  for (const step of steps)
    for (const picture of step.structures || [])
      if (!structureOrder.includes(picture.name)) structureOrder.push(picture.name);
  const figures = new Map(); // name -> { figure, whether it has been shown, its place }
  structureOrder.forEach((name, k) => {
    const figure = element("figure", { tabindex: "0", "aria-labelledby": "drawing-caption-" + k });
    figure.hidden = true;
    pane.append(figure);
    figures.set(name, { figure: figure, seen: false, order: k });
  });
  const noDrawing = element("p", {}, "This step draws no structure.");
  pane.append(noDrawing);

  function drawStructures(index) {
    const step = steps[index];
    const pictures = new Map((step.structures || []).map((picture) => [picture.name, picture]));
    noDrawing.hidden = pictures.size > 0;
    const drawn = [];
    for (const [name, entry] of figures) {
      const picture = pictures.get(name);
      entry.figure.hidden = picture === undefined;
      if (picture === undefined) continue;
      const k = entry.order;
      const svg = svgElement("svg", { role: "img", "aria-labelledby": "drawing-title-" + k,
        "data-structure": picture.name, "data-kind": picture.kind });
      const changed = changes(step, picture);
      svg.append(svgElement("title", { id: "drawing-title-" + k }, drawingName(picture, changed)));
      arrowMarker(svg);
      const size = picture.kind === "stack" || picture.kind === "tagged_stack"
        ? drawColumn(svg, picture, changed) : drawRow(svg, picture, changed);
      svg.setAttribute("width", String(Math.ceil(size.width)));
      svg.setAttribute("height", String(Math.ceil(size.height)));
      entry.figure.replaceChildren(element("figcaption", { id: "drawing-caption-" + k },
        picture.name + " (" + picture.kind.replace("_", " ") + ")"), svg);
      drawn.push([entry, picture]);
    }
    for (const [entry, picture] of drawn) {
      intoView(entry.figure, picture, !entry.seen);
      entry.seen = true;
    }
    pageIntoView();
  }

  // The extent, from the left of the drawing, of the elements given.
  function extent(figure, marked) {
    const box = figure.getBoundingClientRect();
    const rects = marked.map((e) => e.getBoundingClientRect());
    return { left: Math.min(...rects.map((r) => r.left)) - box.left + figure.scrollLeft,
             right: Math.max(...rects.map((r) => r.right)) - box.left + figure.scrollLeft };
  }

  // Scrolls a drawing sideways as little as it takes to bring what changed into its box,
  // and with it, in a buffer, the cells in use after it: what a right-to-left fill has
  // written so far. Where that is wider than the box, the first change stands at its left.
  // Where nothing changed, the drawing stays as the learner left it, but a buffer seen for
  // the first time opens at its index, for a line being read, or else at its first cell
  // in use.
  function intoView(figure, picture, first) {
    const MARGIN = 12;
    const marked = [...figure.querySelectorAll("[data-changed], [data-removed]")];
    const cells = picture.kind === "buffer"
      ? [...figure.querySelectorAll("[data-node]")].filter((cell) => cell.textContent !== "\u00b7") : [];
    const index = picture.kind === "buffer" ? [...figure.querySelectorAll("[data-pointer][data-target]")] : [];
    if (marked.length === 0 && !(first && (cells.length > 0 || index.length > 0))) return;
    const changedAt = extent(figure, marked.length > 0 ? marked : index.length > 0 ? index : cells.slice(0, 1));
    let wanted = changedAt;
    if (cells.length > 0) {
      const used = extent(figure, cells);
      if (used.right > wanted.right) wanted = { left: wanted.left, right: used.right };
    }
    const width = figure.clientWidth;
    if (wanted.right - wanted.left + 2 * MARGIN > width) wanted = changedAt;
    let to = figure.scrollLeft;
    if (wanted.right - wanted.left + 2 * MARGIN > width || wanted.left - MARGIN < to) to = wanted.left - MARGIN;
    else if (wanted.right + MARGIN > to + width) to = wanted.right + MARGIN - width;
    figure.scrollLeft = Math.max(0, to);
  }

  // The window shows between the header and the step's words, which stand fixed at its
  // foot. The changes of the step are brought into that band, as many as fit, in the
  // order of what the step is about: new or changed nodes first, then moved pointers,
  // then variables. Where they are all in it already the page stays where the learner
  // has it; otherwise it scrolls as little as it takes.
  const words = document.getElementById("words");
  const CHANGE_ORDER = ["[data-node][data-changed], [data-removed]", "[data-pointer][data-changed]",
                        "text[data-changed]"];

  function pageIntoView() {
    const marked = CHANGE_ORDER.flatMap((kind) => [...pane.querySelectorAll(kind)]);
    if (marked.length === 0) return;
    const MARGIN = 6;
    // The header's foot once it sticks to the top of the window: in the playground it
    // stands lower until the page is scrolled to the run.
    const top = header.offsetHeight + MARGIN;
    // The words stick to the foot of the window or stand in the page below the drawings,
    // so what they leave above them bounds the band either way.
    const bottom = window.innerHeight - words.offsetHeight - MARGIN;
    const rects = marked.map((e) => e.getBoundingClientRect());
    let upper = Infinity, lower = -Infinity;
    let fit = 0; // how many of them, in that order, fit in the band together
    for (const r of rects) {
      if (Math.max(lower, r.bottom) - Math.min(upper, r.top) > bottom - top) break;
      upper = Math.min(upper, r.top);
      lower = Math.max(lower, r.bottom);
      ++fit;
    }
    if (fit === 0) { upper = rects[0].top; lower = upper; }
    if (upper >= top && lower <= bottom) return;
    window.scrollBy(0, upper < top ? upper - top : lower - bottom);
  }

  // ---- The step's words and the dialogue --------------------------------------------

  function showWords(step, again) {
    const phase = trace.phases[step.phase_index];
    document.getElementById("phase").textContent = shown(phase ? phase.title : step.phase);
    const elided = document.getElementById("elided");
    elided.hidden = !(step.left_out_before > 0);
    elided.textContent = "\u2026 " + count(step.left_out_before || 0) + " steps left out \u2026";
    document.getElementById("text").textContent = shown(step.text);
    const lines = step.last_line > step.line ? step.line + "-" + step.last_line : String(step.line);
    let where = step.file + ":" + lines + (again ? ", run again" : "") + ", in " + step.function;
    if (phase) where += "; step " + count(step.number_in_phase) + " of the phase's " + count(phase.steps_taken);
    document.getElementById("where").textContent = where;
    const table = document.getElementById("values");
    const body = table.tBodies[0];
    body.replaceChildren();
    if (step.operation) {
      const row = element("tr");
      row.append(element("td", {}, "operation"), element("td", {}, shown(step.operation)));
      body.append(row);
    }
    // A value that changed since the step shown last that named it is marked as a change
    // in a drawing is: outlined, and with a star.
    for (const value of step.values || []) {
      const row = element("tr", value.changed ? { "data-changed": "" } : {});
      row.append(element("td", {}, (value.changed ? "\u2731 " : "") + shown(value.name)),
                 element("td", {}, shown(value.value)));
      body.append(row);
    }
    table.classList.toggle("empty", body.rows.length === 0);
    // The card of the words scrolls inside itself where the values are many: it brings the
    // changed values into its box, as little as it takes, or the first of them to its top
    // where they are more than it holds.
    const changedRows = [...body.querySelectorAll("tr[data-changed]")].map((row) => row.getBoundingClientRect());
    if (changedRows.length > 0) {
      const card = words.getBoundingClientRect();
      const top = card.top + words.clientTop, bottom = top + words.clientHeight;
      const upper = changedRows[0].top, lower = changedRows[changedRows.length - 1].bottom;
      if (lower - upper > bottom - top || upper < top) words.scrollTop += upper - top;
      else if (lower > bottom) words.scrollTop += lower - bottom;
    }
  }

  // What a screen reader says at each step: where it is, the step's line, and the values
  // that changed.
  function tell(step) {
    const changedValues = (step.values || []).filter((value) => value.changed)
      .map((value) => shown(value.name) + " = " + shown(value.value));
    document.getElementById("told").textContent = position.textContent + ": " + shown(step.text) +
      (changedValues.length > 0 ? ". Changed: " + changedValues.join(", ") : "");
  }

  function showDialogue(index) {
    const screen = document.getElementById("screen");
    screen.replaceChildren();
    // At the last step, what the program wrote after it too: its result, as a rule.
    const last = index === steps.length - 1;
    let after = false;
    for (const entry of trace.dialogue || []) {
      if (entry.before_step > index) {
        if (!last) break;
        // On a line of its own, even after input that did not end its line.
        if (!after) screen.append(element("span", { class: "left-out" },
          (/\n$|^$/.test(screen.textContent) ? "" : "\n") + "\u2014 after the last step \u2014\n"));
        after = true;
      }
      // A marker of stretches left out has no line of its own.
      if (entry.left_out !== undefined) {
        screen.append(element("span", { class: "left-out" },
          "\u2026 " + count(entry.left_out) + " more stretches of the dialogue \u2026\n"));
        continue;
      }
      const text = longText(entry.line);
      const holder = entry.stream === "in" ? element("kbd") : element("span", { class: "out" });
      holder.append(shown(text.head, true));
      if (text.left_out > 0) {
        holder.append(element("span", { class: "left-out" }, "...(" + text.left_out + " bytes)..."));
        holder.append(shown(text.tail, true));
      }
      screen.append(holder);
    }
    if (screen.childNodes.length === 0)
      screen.append(element("span", { class: "left-out" }, "(nothing yet)"));
    screen.scrollTop = screen.scrollHeight;
  }

  // ---- Moving through the steps -----------------------------------------------------

  const slider = document.getElementById("slider");
  const position = document.getElementById("position");
  const buttons = ["first", "back", "next", "last"].map((id) => document.getElementById(id));
  const play = document.getElementById("play");
  const speed = document.getElementById("speed");
  // The slider counts the steps from 1, as the position does, so that a screen reader that
  // says its number says the step's; one that reads its value text hears the position.
  slider.max = String(Math.max(1, steps.length));

  function show(index) {
    if (steps.length === 0) {
      position.textContent = "no steps";
      document.getElementById("text").textContent = "The run took no step.";
      buttons.forEach((button) => { button.disabled = true; });
      slider.disabled = play.disabled = speed.disabled = true;
      showDialogue(0);
      return;
    }
    const before = drawnOnce ? current : null;
    drawnOnce = true;
    current = Math.min(Math.max(0, index), steps.length - 1);
    const step = steps[current];
    const previous = steps[current - 1];
    const again = previous !== undefined && previous.file === step.file && previous.line === step.line;
    slider.value = String(current + 1);
    position.textContent = "step " + (current + 1) + " of " + steps.length;
    slider.setAttribute("aria-valuetext", position.textContent);
    buttons[0].disabled = buttons[1].disabled = current === 0;
    buttons[2].disabled = buttons[3].disabled = current === steps.length - 1;
    // A button that has just been disabled would drop the focus to the page.
    if (document.activeElement instanceof HTMLButtonElement && document.activeElement.disabled) slider.focus();
    const drawnBefore = before !== null && current === before + 1 ? positionsOfChanges() : null;
    showWords(step, again);
    tell(step);
    highlightLine(step, again);
    showDialogue(current);
    drawStructures(current);
    if (drawnBefore !== null) animateChanges(drawnBefore);
    writeAddress();
  }

  // The step is one field of the address; the playground keeps the program and the input
  // beside it. The browser refuses a page more than some 200 changes of its address in
  // ten seconds, and a held key steps faster than that: the address is written at once
  // when it has not been for a while, and otherwise once the keys pause, so that it is
  // right a moment after the last step whatever the pace.
  const ADDRESS_EVERY = 250; // milliseconds
  let addressWritten = -Infinity;
  let addressLater = null;

  function writeAddress() {
    const wait = addressWritten + ADDRESS_EVERY - performance.now();
    if (wait > 0) {
      if (addressLater === null) addressLater = setTimeout(() => { addressLater = null; writeAddress(); }, wait);
      return;
    }
    const fields = new URLSearchParams(location.hash.slice(1));
    fields.set("step", String(current + 1));
    const fragment = "#" + fields.toString();
    if (location.hash === fragment) return;
    history.replaceState(null, "", fragment);
    addressWritten = performance.now();
  }
  if (signal) signal.addEventListener("abort", () => clearTimeout(addressLater));

  // ---- Motion between two steps -----------------------------------------------------

  // A step that follows the one shown is drawn moving from it: a pointer slides from
  // where it stood, a new node or cell grows in, a popped cell rises out. Only a step
  // forward by one, at a pace slower than the motion, and not for a reader who asks for
  // less motion. The step is drawn whole at once; the motion is on top of it, and
  // nothing waits for it.
  const MOTION = 250; // milliseconds
  const lessMotion = window.matchMedia("(prefers-reduced-motion: reduce)");

  function moving() {
    return !lessMotion.matches && (playing === null || Number(speed.value) >= MOTION);
  }

  // Where each pointer's label stands, by structure and name, before the step is drawn.
  function positionsOfChanges() {
    if (!moving()) return null;
    const places = new Map();
    for (const label of pane.querySelectorAll("svg [data-pointer]")) {
      const svg = label.closest("svg");
      places.set(svg.dataset.structure + "\n" + label.dataset.pointer, label.getBoundingClientRect());
    }
    return places;
  }

  function animateChanges(places) {
    const timing = { duration: MOTION, easing: "ease-out" };
    for (const label of pane.querySelectorAll("svg [data-pointer][data-changed]")) {
      const was = places.get(label.closest("svg").dataset.structure + "\n" + label.dataset.pointer);
      if (was === undefined) continue;
      const now = label.getBoundingClientRect();
      const dx = was.left - now.left, dy = was.top - now.top;
      if (dx !== 0 || dy !== 0)
        label.animate([{ transform: `translate(${dx}px, ${dy}px)` }, { transform: "none" }], timing);
    }
    for (const node of pane.querySelectorAll("svg [data-node][data-changed]"))
      node.animate([{ transform: "scale(0.6)", opacity: 0 }, { transform: "none", opacity: 1 }], timing);
    for (const ghost of pane.querySelectorAll("svg [data-removed]"))
      ghost.animate([{ transform: "translateY(12px)", opacity: 1 }, { transform: "none", opacity: 1 }], timing);
  }

  function fromFragment() {
    const step = new URLSearchParams(location.hash.slice(1)).get("step");
    return step !== null && /^\d+$/.test(step) ? Number(step) - 1 : 0;
  }

  // Playing shows the next step at the speed chosen, and stops at the last step or when
  // the learner moves by hand.
  let playing = null;

  function stopPlaying() {
    if (playing !== null) clearTimeout(playing);
    playing = null;
    play.setAttribute("aria-pressed", "false");
    play.textContent = "\u25B7 Play";
  }

  function playNext() {
    show(current + 1);
    if (current === steps.length - 1) stopPlaying();
    else playing = setTimeout(playNext, Number(speed.value));
  }

  play.addEventListener("click", () => {
    if (playing !== null) { stopPlaying(); return; }
    play.setAttribute("aria-pressed", "true");
    play.textContent = "\u275A\u275A Pause";
    if (current === steps.length - 1) show(0);
    playing = setTimeout(playNext, Number(speed.value));
  }, { signal });
  if (signal) signal.addEventListener("abort", stopPlaying);

  const moveBy = (to) => () => { stopPlaying(); show(to()); };
  buttons[0].addEventListener("click", moveBy(() => 0), { signal });
  buttons[1].addEventListener("click", moveBy(() => current - 1), { signal });
  buttons[2].addEventListener("click", moveBy(() => current + 1), { signal });
  buttons[3].addEventListener("click", moveBy(() => steps.length - 1), { signal });
  slider.addEventListener("input", moveBy(() => Number(slider.value) - 1), { signal });
  window.addEventListener("hashchange", moveBy(fromFragment), { signal });
  // The keys step the run, except where they scroll or move something of their own: the
  // listing, a drawing, the dialogue, the step's line, the slider and the speed, and the
  // playground's input box. A key with a modifier is the browser's.
  const keepsItsKeys = "#listing, #drawings figure, #screen, #text, #files, #words, input, select, textarea, " +
    "#output-shown, [data-help], [data-errors]";
  document.addEventListener("keydown", (event) => {
    if (event.altKey || event.ctrlKey || event.metaKey) return;
    if (event.target instanceof Element && event.target.closest(keepsItsKeys)) return;
    const moves = { ArrowRight: current + 1, ArrowLeft: current - 1, Home: 0, End: steps.length - 1 };
    if (!(event.key in moves)) return;
    event.preventDefault();
    stopPlaying();
    show(moves[event.key]);
  }, { signal });

  const keysButton = document.getElementById("keys-button");
  keysButton.addEventListener("click", () => {
    const keys = document.getElementById("keys");
    keys.hidden = !keys.hidden;
    keysButton.setAttribute("aria-expanded", String(!keys.hidden));
  }, { signal });

  document.title = trace.program + ": the run, step by step";
  show(fromFragment());
  // For the playground, which opens a step's address at the run: the step's changes
  // brought into the window once the run is.
  return { intoView: pageIntoView };
}

if (document.getElementById("trace-data").textContent.trim() !== "") viewTrace();
