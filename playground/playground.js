// The playground's script: runs the program chosen on the lines in the input box, in the
// worker (worker.js) that holds the module, and shows the run: its dialogue as the
// program wrote it, its exit status, and its steps in the trace page's viewer (page.js,
// viewTrace). Everything it needs stands in this page; nothing is fetched.
"use strict";

(function () {
  // What each program reads, to start from.
  const EXAMPLES = {
    numchain: "999999999\n1\n",
    numring: "1 999 999 -1\n1 -1\n",
    rpnsplit: "12+3*\n",
    pntoalg: "*+123\n",
    rpntoalg: "12+3*\n",
    flatrpn: "*+123\n",
    algtopn: "1+2*3\n",
    algtorpn: "2*(3+4)-5/6\n",
  };
  // An address longer than this is more than a link can be trusted to carry.
  const ADDRESS_LIMIT = 4000;
  const NO_LIMIT = 2 * 1024 * 1024 * 1024; // the most memory the module can have

  const form = document.getElementById("run-form");
  const choice = form.elements.program;
  const input = form.elements.input;
  const runButton = form.elements.run;
  const state = document.getElementById("run-state");
  const help = document.querySelector("[data-help]");
  const about = document.getElementById("about");
  const outputPane = document.querySelector("[data-output]");
  const outputShown = document.getElementById("output-shown");
  const errorsPane = document.querySelector("[data-errors]");
  const statusField = document.querySelector("[data-status]");
  const addressNote = document.getElementById("address-note");
  const programNote = document.getElementById("program-note");
  // The viewer as the page holds it before a run: each run is shown in a fresh copy.
  let viewer = document.getElementById("viewer");
  const untouchedViewer = viewer.cloneNode(true);
  const sources = JSON.parse(document.getElementById("program-sources").textContent);

  const text = (id) => document.getElementById(id).textContent;
  const worker = new Worker(URL.createObjectURL(
    new Blob([text("module-code"), "\n", text("worker-code")], { type: "text/javascript" })));
  const bytes = Uint8Array.from(atob(text("module-bytes").trim()), (c) => c.charCodeAt(0));
  worker.postMessage({ kind: "module", bytes }, [bytes.buffer]);

  // One run at a time: each request waits for the answer before the next is sent.
  let queue = Promise.resolve();
  function request(program, args, inputBytes) {
    const limit = Number(form.dataset.memoryLimit) || NO_LIMIT;
    const answer = queue.then(() => new Promise((resolve) => {
      worker.onmessage = (event) => resolve(event.data);
      worker.postMessage({ kind: "run", program, args, input: inputBytes, memoryLimit: limit }, [inputBytes.buffer]);
    }));
    queue = answer;
    return answer;
  }

  // The record keeps one byte per character; so does [data-output], the output whole. The
  // output shown reads its bytes as UTF-8, as a terminal would.
  const asText = (data) => {
    let characters = "";
    for (let at = 0; at < data.length; at += 8192)
      characters += String.fromCharCode.apply(null, data.subarray(at, at + 8192));
    return characters;
  };

  // A line of a million digits is more than a window can lay out at once, or a reader
  // take in: a long line is shown as its head and its tail, as the trace shows a long
  // text, and the output whole stands in [data-output], which is not drawn. Each byte is
  // drawn as the viewer draws it (page.js, shown).
  const LONG_LINE = 4000;
  const HEAD = 2000;
  const TAIL = 1000;
  function shownLines(text) {
    return text.split("\n").map((line) => line.length <= LONG_LINE ? shown(line)
      : shown(line.slice(0, HEAD)) + " \u2026 " + (line.length - HEAD - TAIL) + " bytes left out \u2026 " +
        shown(line.slice(line.length - TAIL))).join("\n");
  }

  // ---- Each program's --help, and the input typed for it -----------------------------

  const helps = {};
  const typed = {};
  async function showHelp(program) {
    if (!(program in helps))
      helps[program] = request(program, ["--help"], new Uint8Array(0)).then((run) => asText(run.output));
    const said = await helps[program];
    if (choice.value !== program) return;
    help.textContent = said;
    // What the program does: the lines under "Usage:", up to the first blank line.
    about.textContent = said.split("\n\n")[0].split("\n").slice(1).join(" ");
  }

  // A run shown is of the program chosen: choosing another takes it away, and a run still
  // going when it is chosen is not shown when it ends.
  let chosen = choice.value;
  choice.addEventListener("change", () => {
    typed[chosen] = input.value;
    chosen = choice.value;
    input.value = typed[chosen] !== undefined ? typed[chosen] : EXAMPLES[chosen];
    showHelp(chosen);
    ++runsAsked;
    programNote.hidden = true;
    clearRun();
    state.textContent = "Run shows " + chosen + " on the lines in the box.";
  });

  // ---- The address: #prog=numring&input=...&step=k -----------------------------------

  function addressOf(program, lines, step) {
    const fields = new URLSearchParams();
    fields.set("prog", program);
    const fits = lines.length <= ADDRESS_LIMIT;
    if (fits) fields.set("input", lines);
    fields.set("step", String(step));
    addressNote.hidden = fits;
    addressNote.textContent = fits ? "" : "The input, " + lines.length + " characters long, is too long " +
      "for the address: a link to this page opens the program without it.";
    return "#" + fields.toString();
  }

  // ---- A run -------------------------------------------------------------------------

  let listeners = null; // the viewer's, for the run shown
  let shownRun = null; // the program and input of the run shown
  let runsAsked = 0; // the last run asked for or taken away; only it is shown
  let running = false;
  let runAfter = false; // Run pressed during a run: the box and list as they are then, once it ends

  function clearRun() {
    shownRun = null;
    outputPane.textContent = outputShown.textContent = errorsPane.textContent = statusField.textContent = "";
    errorsPane.hidden = true;
    showRecord(chosen, null);
  }

  function showRecord(program, record) {
    if (listeners) listeners.abort();
    listeners = null;
    const fresh = untouchedViewer.cloneNode(true);
    viewer.replaceWith(fresh);
    viewer = fresh;
    viewer.hidden = record === null;
    // A run that wrote no record leaves none behind from the run before.
    document.getElementById("trace-data").textContent = record === null ? "" : record;
    document.getElementById("source-data").textContent = JSON.stringify(record === null ? [] : sources[program] || []);
    if (record === null) return null;
    listeners = new AbortController();
    const shownSteps = viewTrace(listeners.signal);
    document.title = program + " in the playground";
    return shownSteps;
  }

  // The Run button stays enabled, so that the focus stays on it; a Run while one is going
  // runs once it ends. `toTheStep`, for an address that names a step: the page opens at
  // the run, with the step in view.
  async function run(step, toTheStep) {
    if (running) {
      runAfter = true;
      return;
    }
    const program = choice.value;
    const lines = input.value;
    const asked = ++runsAsked;
    running = true;
    runButton.setAttribute("aria-disabled", "true");
    state.textContent = "Running " + program + "\u2026";
    const started = performance.now();
    const result = await request(program, ["--trace-json=/trace.json"], new TextEncoder().encode(lines));
    running = false;
    runButton.removeAttribute("aria-disabled");
    if (runAfter) {
      runAfter = false;
      run(1);
      return;
    }
    if (asked !== runsAsked) return;
    shownRun = { program, lines };
    outputPane.textContent = asText(result.output);
    outputShown.textContent = shownLines(asText(result.output));
    errorsPane.textContent = asText(result.errors) + (result.stopped ? result.stopped + "\n" : "");
    errorsPane.hidden = errorsPane.textContent === "";
    statusField.textContent = result.status === null ? "none: the module stopped" : String(result.status);
    history.replaceState(null, "", addressOf(program, lines, step));
    const shownSteps = showRecord(program, result.record);
    if (toTheStep && shownSteps !== null) {
      viewer.scrollIntoView({ block: "start" });
      shownSteps.intoView();
    }
    state.textContent = program + " ended with exit status " + statusField.textContent + ".";
    await new Promise((drawn) => requestAnimationFrame(() => setTimeout(drawn, 0)));
    // For the bench: how long the run took, from Run to its steps drawn, and when they
    // were, in milliseconds since the page was opened.
    form.dataset.took = String(performance.now() - started);
    form.dataset.shownAt = String(performance.now());
    form.dataset.runs = String(Number(form.dataset.runs || 0) + 1);
  }

  form.addEventListener("submit", (event) => {
    event.preventDefault();
    run(1);
  });

  // The program, input and step that the address names; the example where it names none.
  // Only the eight programs' own names count (not "toString", which every object has), and
  // a step is a count from 1 written in digits.
  function openAddress() {
    const fields = new URLSearchParams(location.hash.slice(1));
    const program = fields.get("prog");
    const known = program !== null && Object.hasOwn(EXAMPLES, program);
    choice.value = known ? program : choice.options[0].value;
    chosen = choice.value;
    programNote.hidden = known || program === null;
    programNote.textContent = programNote.hidden ? "" : "The address names no program of these eight (" +
      JSON.stringify(program.slice(0, 40)) + "): here is " + chosen + ".";
    const lines = known ? fields.get("input") : null;
    input.value = lines !== null ? lines : EXAMPLES[chosen];
    const step = fields.get("step");
    const asked = known && step !== null && /^[1-9][0-9]{0,8}$/.test(step);
    showHelp(chosen);
    run(asked ? Number(step) : 1, asked);
  }

  // A link pasted into the address of this page opens its run; a step alone is the viewer's.
  window.addEventListener("hashchange", () => {
    const fields = new URLSearchParams(location.hash.slice(1));
    const program = fields.get("prog");
    const lines = fields.get("input");
    if (shownRun !== null && program !== null &&
        (program !== shownRun.program || (lines !== null && lines !== shownRun.lines)))
      openAddress();
  });

  openAddress();
})();
