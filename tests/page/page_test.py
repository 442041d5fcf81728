"""The trace page of a program, stepped through in a real browser.

    /usr/bin/python3 tests/page/page_test.py BIN_DIR OUTPUT_DIR PROGRAM [--long]

For each row of PROGRAM below (with --long, the long runs instead), the program runs with
--trace, --trace-json and --trace-html. Its standard output and status must be those of a
run without them, and the JSON's steps the terminal view's, text for text. Then headless
Chromium, driven by Selenium, opens the page from disk and walks every step with the
right arrow key at 1280x800, and one back with the left: at each, the line highlighted,
the nodes drawn and each pointer's target must be those of that step's record, every
change must lie inside its drawing's visible box, the drawings must keep one order, the
structures' pane must not move, the page must not scroll sideways, no request may leave
it and the console must show no error. Walks by the same key at 800x600, at 390x844 and
at 640x400 CSS pixels twice as dense (1280x800 at 200%) check the same. At every size,
at every step, the step's line, its changed values and the changes drawn (as many as
fit, in the order the page gives them) must be in the window together, and after each
walk, a burst of keys faster than the browser lets a page change its address, the
address must name the last step. axe-core, where installed, must find no violation in
either colour scheme, and the slider's value in the accessibility tree must be the
position.

OUTPUT_DIR keeps each row's page and JSON, and screenshots of one row, for a person to
look at.
"""

import json
import os
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

# What is typed, for each program: rows chosen to show a carry, an empty pop, a refused
# block, an elided chain, a byte that is not printable, an input that would end the page's
# script, phases of more than 50 steps, and more stretches of the dialogue between two steps
# than the record keeps, so that a marker of those left out stands in the dialogue.
ROWS = {
    "numchain": [
        ("carry", b"999999\n1\n"),
        ("elided_chain", b"9" * 300 + b"\n1\n"),
        ("four_refused_lines", b"x\n" * 4 + b"1\n2\n"),
    ],
    "numring": [
        ("carry", b"1 999 -1\n1 -1\n"),
        ("refused_block", b"1000 5 -1\n7 -1\n"),
        ("elided_ring", b"999 " * 30 + b"-1\n1 -1\n"),
        ("forty_five_blocks", b"1 " * 45 + b"-1\n1 -1\n"),
    ],
    "rpnsplit": [("two_operators", b"12+3*\n"), ("empty_pop", b"+\n")],
    "pntoalg": [("waiting_operators", b"*+123\n"), ("empty_pop", b"1+2\n")],
    "rpntoalg": [("two_operators", b"12+3*\n"), ("empty_pop", b"+\n")],
    "flatrpn": [("two_operators", b"*+123\n"), ("empty_pop", b"12*\n")],
    "algtopn": [("priorities", b"1+2*3\n"), ("unprintable_byte", b"\x9b+1\n"),
                ("script_end_and_a_delete", b"</script><!--\x7f\n")],
    "algtorpn": [("parentheses", b"2*(3+4)-5/6\n"), ("close_on_empty_stack", b")1\n")],
}

# Long runs, each walked step by step in one build only (the browser test is the longest
# of the suite): many refused lines, numbers of thousands of digits, a ring of thousands
# of blocks, and lines longer than the converters' buffers.
LONG_ROWS = {
    "numchain": [
        ("four_refused_lines", b"12a\n-5\nx\n1 2\n999\n1\n"),
        ("two_2000_digit_numbers", b"9" * 2000 + b"\n" + b"1" * 2000 + b"\n"),
    ],
    "numring": [
        ("60_blocks", b"999 " * 60 + b"-1\n1 -1\n"),
        ("5000_blocks", b"999 " * 5000 + b"-1\n" + b"1 " * 5000 + b"-1\n"),
    ],
    "rpntoalg": [("a_line_longer_than_its_buffer", b"12+3*4-5+6*7/8$1+2*3-\n")],
    "algtorpn": [("a_line_longer_than_its_buffer", b"(1+2)*(3-4)/5+" * 8 + b"6\n")],
}

# The page's state as a test reads it: the hooks the page documents, and nothing else.
# `outside` names each change that lies outside its drawing's visible box (where the
# changes of a drawing are wider than its box, the first of them is enough); `not_in_view`
# names what is not in the window with the rest (below).
PAGE_STATE = """
const line = document.querySelector('[aria-current="step"]');
const tab = document.querySelector('#files [aria-selected="true"]');
const slider = document.getElementById('slider');
const root = document.documentElement;
const header = document.querySelector('header').getBoundingClientRect();
const within = (r, box) => r.left >= box.left - 1 && r.right <= box.right + 1;
const inWindow = (r) => r.top >= header.bottom - 1 && r.bottom <= innerHeight + 1 && r.left >= -1 &&
  r.right <= innerWidth + 1;
const outside = [];
for (const figure of document.querySelectorAll('#drawings figure:not([hidden])')) {
  const box = figure.getBoundingClientRect();
  const seen = { left: box.left + figure.clientLeft, right: box.left + figure.clientLeft + figure.clientWidth };
  const changed = [...figure.querySelectorAll('[data-changed]')].map((e) => [e, e.getBoundingClientRect()]);
  if (changed.length === 0) continue;
  const span = Math.max(...changed.map(([, r]) => r.right)) - Math.min(...changed.map(([, r]) => r.left));
  changed.sort((a, b) => a[1].left - b[1].left);
  for (const [e, r] of span <= seen.right - seen.left ? changed : changed.slice(0, 1)) {
    if (!within(r, seen)) outside.push(figure.querySelector('svg').dataset.structure + ' ' +
      (e.dataset.node || e.dataset.pointer || e.textContent));
  }
}
// In view together: the step's line (in the strip of code where it is shown, else in the
// listing), each changed value, and the changes drawn, new or changed nodes first, then
// moved pointers, then variables, as many of them as the band between the header and the
// step's words can hold at once.
const strip = document.querySelector('[data-code-strip]');
const stripShown = getComputedStyle(strip).display !== 'none';
const words = document.getElementById('words');
const wordsBox = words.getBoundingClientRect();
const bandTop = header.bottom, bandBottom = Math.min(innerHeight, wordsBox.top);
const notInView = [];
const codeLine = stripShown ? strip.querySelector('.current') : line;
if (codeLine === null) notInView.push('the line');
else {
  const r = codeLine.getBoundingClientRect();
  const box = (stripShown ? strip : document.getElementById('listing')).getBoundingClientRect();
  if (r.top < Math.max(0, box.top) - 1 || r.bottom > Math.min(innerHeight, box.bottom) + 1) notInView.push('the line');
}
for (const row of document.querySelectorAll('#values tr[data-changed]')) {
  const r = row.getBoundingClientRect();
  if (r.top < Math.max(wordsBox.top, 0) - 1 || r.bottom > Math.min(wordsBox.bottom, innerHeight) + 1)
    notInView.push('the value ' + row.cells[0].textContent);
}
const drawn = ['[data-node][data-changed], [data-removed]', '[data-pointer][data-changed]', 'text[data-changed]']
  .flatMap((kind) => [...document.querySelectorAll('#drawings figure:not([hidden]) ' + kind)]);
const room = innerHeight - words.offsetHeight - header.bottom - 12;
let upper = Infinity, lower = -Infinity;
for (const e of drawn) {
  const r = e.getBoundingClientRect();
  if (Math.max(lower, r.bottom) - Math.min(upper, r.top) > room) break;
  upper = Math.min(upper, r.top);
  lower = Math.max(lower, r.bottom);
  if (r.top < bandTop - 1 || r.bottom > bandBottom + 1)
    notInView.push(e.closest('svg').dataset.structure + ' ' + (e.dataset.node || e.dataset.pointer || e.textContent));
}
return {
  line: line === null ? null : Number(line.dataset.line),
  current: document.querySelectorAll('[aria-current="step"]').length,
  work: [...document.querySelectorAll('#listing .line.work')].map((e) => Number(e.dataset.line)),
  dimmed: line !== null && line.classList.contains('trace-own'),
  trace_own: document.querySelectorAll('#listing .line.trace-own').length,
  file: tab === null ? null : tab.textContent,
  position: document.getElementById('position').textContent,
  slider: Number(slider.value), max: Number(slider.max), hash: location.hash,
  text: document.getElementById('text').textContent,
  elided: document.getElementById('elided').hidden ? '' : document.getElementById('elided').textContent,
  sideways: root.scrollWidth - root.clientWidth,
  valuetext: slider.getAttribute('aria-valuetext'),
  drawings: [...document.querySelectorAll('#drawings figure:not([hidden]) svg')].map((svg) => ({
    name: svg.dataset.structure,
    label: svg.querySelector('title').textContent,
    nodes: [...svg.querySelectorAll('[data-node]')].map((e) => e.dataset.node),
    gaps: [...svg.querySelectorAll('[data-gap]')].map((e) => Number(e.dataset.gap)),
    gap_texts: [...svg.querySelectorAll('[data-gap]')].map((e) => e.textContent),
    pointers: [...svg.querySelectorAll('[data-pointer]')].map(
      (e) => [e.dataset.pointer, e.getAttribute('data-target')]),
    changed_nodes: [...svg.querySelectorAll('[data-node][data-changed]')].map((e) => e.dataset.node),
    moved_pointers: [...svg.querySelectorAll('[data-pointer][data-changed]')].map((e) => e.dataset.pointer),
    removed: [...svg.querySelectorAll('[data-removed]')].map((e) => [e.dataset.removed, e.textContent]),
  })),
  changed_values: [...document.querySelectorAll('#values tr[data-changed] td:first-child')].map(
    (e) => e.textContent),
  output: [...document.querySelectorAll('#screen .out')].map((e) => e.textContent).join(''),
  outside: outside,
  not_in_view: notInView,
  strip_line: stripShown ? Number(strip.querySelector('.current').dataset.line) : null,
  structures_top: document.getElementById('structures').getBoundingClientRect().top + scrollY,
};
"""

# Steps through the run by the right arrow, as fast as the page takes the keys, and gives
# the page's state at each step, from the first.
WALK_BY_KEY = (
    """
const [steps] = arguments;
function state() {"""
    + PAGE_STATE
    + """}
const states = [state()];
while (states.length < steps) {
  document.body.dispatchEvent(new KeyboardEvent('keydown', { key: 'ArrowRight', bubbles: true }));
  states.push(state());
}
return states;
"""
)

# The address, once the page has written it: waited for as its `step` field's naming the
# step shown.
ADDRESS_WRITTEN = """
const [done] = arguments;
const wanted = () => '#step=' + document.getElementById('slider').value;
if (location.hash === wanted()) { done(location.hash); return; }
const check = () => location.hash === wanted() ? done(location.hash) : requestAnimationFrame(check);
requestAnimationFrame(check);
"""


def shown(text):
    """A string of the record as the page shows it: each character is a byte; printable
    ASCII and whole UTF-8 characters stay, a NUL is a middle dot, the rest \\xNN."""
    data = text.encode("latin-1")
    out = []
    i = 0
    while i < len(data):
        byte = data[i]
        if 0x20 <= byte < 0x7F:
            out.append(chr(byte))
            i += 1
            continue
        if byte == 0:
            out.append("\u00b7")
            i += 1
            continue
        length = 2 if 0xC2 <= byte <= 0xDF else 3 if 0xE0 <= byte <= 0xEF else 4 if 0xF0 <= byte <= 0xF4 else 0
        if length and i + length <= len(data):
            try:
                character = data[i : i + length].decode("utf-8")
            except UnicodeDecodeError:
                character = None
            if character is not None and ord(character) >= 0xA0:
                out.append(character)
                i += length
                continue
        out.append("\\x%02x" % byte)
        i += 1
    return "".join(out)


def shown_output(data):
    """Standard output as the dialogue pane shows it: line ends kept."""
    return "\n".join(shown(part.decode("latin-1")) for part in data.split(b"\n"))


def index_at_cell_read(buffer):
    """Whether a step pictures the line `buffer` with its pointer i on the cell of the i
    that the step read."""
    def holds(step):
        read = [v["value"] for v in step["values"] if v["name"] == "i"]
        line = [p for p in step["structures"] if p["name"] == buffer and p["kind"] == "buffer"]
        return bool(read and line) and [p["target"] for p in line[0]["pointers"] if p["name"] == "i"] == \
            ["%s:%s" % (buffer, read[0])]
    return holds


def count(n):
    return format(n, ",")


def terminal_steps(trace):
    """The lines of the terminal view's steps, each as written, and its phase titles."""
    steps, phases, markers = [], [], []
    for line in trace.decode("latin-1").split("\n")[1:]:  # after the legend
        if line.startswith("  ... ") and line.endswith(" left out ..."):
            markers.append(line)
        elif line.startswith("  "):
            steps.append(line)
        elif line:
            phases.append(line)
    return steps, phases, markers


def start_browser(folder):
    options = webdriver.ChromeOptions()
    options.binary_location = CHROMIUM
    for argument in ("--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                     "--disable-background-networking", "--disable-component-update", "--disable-sync",
                     "--user-data-dir=" + os.path.join(folder, "profile")):
        options.add_argument(argument)
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")  # Chromium's sandbox refuses to run as root
    options.set_capability("goog:loggingPrefs", {"browser": "ALL", "performance": "ALL"})
    return webdriver.Chrome(service=Service(executable_path=CHROMEDRIVER), options=options)


def set_viewport(driver, width, height, scale=1):
    driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                           {"width": width, "height": height, "deviceScaleFactor": scale, "mobile": False})


def set_media(driver, scheme="light", motion="reduce"):
    """The colour scheme and the motion the reader's system asks for. The walks measure
    where things end, so they run with the motion between steps turned off."""
    driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {"features": [
        {"name": "prefers-color-scheme", "value": scheme}, {"name": "prefers-reduced-motion", "value": motion}]})


def axe_violations(driver):
    """What axe-core finds on the page open, each as "rule: the elements"; None where
    axe-core is not installed."""
    if AXE is None:
        return None
    driver.execute_script(AXE)
    found = driver.execute_async_script(
        "const done = arguments[0]; axe.run(document).then((r) => done(r.violations.map("
        "(v) => v.id + ': ' + v.nodes.map((n) => n.target.join(' ')).join(', '))), (e) => done(['axe: ' + e]));")
    return found


def slider_value(driver):
    """The slider's value as the accessibility tree gives it to a screen reader (this
    browser gives a native slider's number, not its aria-valuetext)."""
    tree = driver.execute_cdp_cmd("Accessibility.getFullAXTree", {})["nodes"]
    sliders = [node for node in tree if node.get("role", {}).get("value") == "slider"]
    return [node.get("value", {}).get("value") for node in sliders]


# The windows the page is walked in besides 1280x800, each by the address: (width, height,
# device pixels to a CSS pixel). The last is 1280x800 at a zoom of 200%.
NARROW_WINDOWS = [(800, 600, 1), (390, 844, 1), (640, 400, 2)]

# Every text of the page whose contrast with what stands behind it is below 4.5:1, as
# "colour on background ratio: text". Behind a text of a drawing stands the box it is in,
# or the drawing's pane; behind any other, the nearest element with a background.
CONTRAST_FAILURES = """
function rgb(colour) {
  const [r, g, b, a] = colour.match(/[0-9.]+/g).map(Number);
  return { r, g, b, a: a === undefined ? 1 : a };
}
function luminance({ r, g, b }) {
  const linear = (c) => (c /= 255) <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
  return 0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(b);
}
function background(element) {
  for (let e = element; e !== null; e = e.parentElement) {
    if (e instanceof SVGElement && e.tagName !== 'svg') {
      const rect = e.querySelector(':scope > rect');
      if (rect !== null && rgb(getComputedStyle(rect).fill).a > 0) return getComputedStyle(rect).fill;
      continue;
    }
    const colour = getComputedStyle(e).backgroundColor;
    if (rgb(colour).a > 0) return colour;
  }
  return 'rgb(255, 255, 255)';
}
const failures = [];
for (const element of document.body.querySelectorAll('*')) {
  const own = [...element.childNodes].some((n) => n.nodeType === 3 && n.textContent.trim() !== '');
  if (!own || element.closest('[hidden], script, style, title, option') || element.getClientRects().length === 0) continue;
  const style = getComputedStyle(element);
  if (style.visibility === 'hidden' || style.display === 'none') continue;
  const ink = element instanceof SVGElement ? style.fill : style.color;
  const back = background(element);
  const [l1, l2] = [luminance(rgb(ink)), luminance(rgb(back))].sort((a, b) => b - a);
  const ratio = (l1 + 0.05) / (l2 + 0.05);
  if (ratio < 4.5) failures.push(ink + ' on ' + back + ' ' + ratio.toFixed(2) + ': ' + element.textContent.slice(0, 40));
}
return failures;
"""


class trace_page(unittest.TestCase):
    axe_skip_told = False

    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.TemporaryDirectory()
        cls.driver = start_browser(cls.scratch.name)
        cls.driver.set_script_timeout(300)

    @classmethod
    def tearDownClass(cls):
        cls.driver.quit()
        cls.scratch.cleanup()

    def run_program(self, program, typed, *options):
        return subprocess.run([os.path.join(BIN, program), *options], input=typed, capture_output=True,
                              timeout=120, check=False)

    def expect_state_of(self, step, state, index, steps, order, where):
        """The page at `index` shows `step` of the record, its changes inside their boxes."""
        self.assertEqual(state["position"], "step %d of %d" % (index + 1, len(steps)), where)
        self.assertEqual((state["slider"], state["max"]), (index + 1, len(steps)), where + ": the slider")
        self.assertEqual(state["valuetext"], state["position"], where + ": the slider's value text")
        self.assertEqual(state["current"], 1, where + ": one line highlighted")
        self.assertEqual((state["file"], state["line"]), (step["file"], step["line"]), where)
        self.assertEqual(state["work"], list(range(step["line"] + 1, step["last_line"] + 1)),
                         where + ": the rest of the step's statements marked")
        self.assertFalse(state["dimmed"], where + ": the step names a line of the trace's own")
        self.assertGreater(state["trace_own"], 0, where + ": the trace's own lines dimmed")
        self.assertEqual(state["text"], shown(step["text"]), where)
        left_out = step["left_out_before"]
        self.assertEqual(state["elided"], "\u2026 %s steps left out \u2026" % count(left_out) if left_out else "",
                         where)
        self.assertLessEqual(state["sideways"], 0, where + ": the page scrolls sideways")
        pictures = sorted(step["structures"], key=lambda picture: order.index(picture["name"]))
        self.assertEqual([d["name"] for d in state["drawings"]], [s["name"] for s in pictures],
                         where + ": the drawings in their one order")
        for drawing, picture in zip(state["drawings"], pictures):
            at = "%s, %s" % (where, picture["name"])
            self.assertEqual(sorted(drawing["nodes"]), sorted(n["id"] for n in picture["nodes"] if "id" in n), at)
            gaps = [n["gap"] for n in picture["nodes"] if "gap" in n]
            self.assertEqual(drawing["gaps"], gaps, at)
            unit = "bytes" if picture["kind"] == "text" else "nodes"
            self.assertEqual(drawing["gap_texts"], ["\u2026 %s %s \u2026" % (count(g), unit) for g in gaps], at)
            self.assertEqual(sorted(drawing["pointers"], key=repr),
                             sorted(([p["name"], p["target"]] for p in picture["pointers"]), key=repr), at)
            # What changed, as the record says: marked, and what was taken away drawn as a ghost.
            change = next((c for c in step.get("changes", []) if c["structure"] == picture["name"]), {})
            self.assertEqual(sorted(drawing["changed_nodes"]), sorted(change.get("nodes", [])), at + ": nodes marked")
            self.assertEqual(sorted(drawing["moved_pointers"]), sorted(change.get("pointers", [])),
                             at + ": pointers marked")
            self.assertEqual(drawing["removed"], [[cell["id"], "popped '%s'" % shown(cell["value"])]
                                                  for cell in change.get("removed", [])], at + ": the ghosts")
            # The drawing's name: its structure, and what changed in it.
            label = drawing["label"]
            self.assertTrue(label.startswith("%s, a %s of " % (picture["name"], picture["kind"].replace("_", " "))),
                            at + ": the drawing's name " + label)
            told = label.partition(": ")[2]
            for pointer in change.get("pointers", []):
                self.assertIn(pointer + " moved to ", told, at + ": the drawing's name " + label)
            for cell in change.get("removed", []):
                self.assertIn("popped " + shown(cell["value"]), told, at + ": the drawing's name " + label)
            self.assertEqual("new or changed " in told, bool(change.get("nodes")), at + ": the drawing's name " + label)
        self.assertEqual(state["changed_values"], ["\u2731 " + shown(v["name"]) for v in step["values"] if v["changed"]],
                         where + ": the values marked")
        self.assertEqual(state["outside"], [], where + ": changes outside their drawing's box")
        self.assertEqual(state["not_in_view"], [], where + ": not in view with the rest")
        if state["strip_line"] is not None:
            self.assertEqual(state["strip_line"], step["line"], where + ": the strip's line")

    def expect_address(self, step, where):
        """The address names `step` once the page has written it."""
        self.assertEqual(self.driver.execute_async_script(ADDRESS_WRITTEN), "#step=%d" % step, where)

    def expect_no_axe_violation(self, where):
        found = axe_violations(self.driver)
        if found is None:
            if os.environ.get("CI") == "true":
                self.fail("axe-core is not installed (tools/setup test installs it)")
            if not trace_page.axe_skip_told:
                print("axe-core not installed: the accessibility checks skipped", file=sys.stderr)
                trace_page.axe_skip_told = True
            return
        self.assertEqual(found, [], where + ": axe-core")

    def expect_nothing_fetched_and_no_error(self, page, where):
        """Since the logs were last read, the page asked for nothing but itself, and the
        console holds no error."""
        url = "file://" + os.path.abspath(page)
        for entry in self.driver.get_log("performance"):
            message = json.loads(entry["message"])["message"]
            if message["method"] != "Network.requestWillBeSent":
                continue
            asked = message["params"]["request"]["url"].split("#")[0]
            # The browser's own pages ask for their resources too; only the page's count.
            if message["params"].get("documentURL", "").split("#")[0] == url or asked.startswith(("http", "ws")):
                self.assertEqual(asked, url, where + ": a request")
        self.assertEqual(self.driver.execute_script("return performance.getEntriesByType('resource').length"), 0,
                         where + ": resources fetched")
        errors = [entry for entry in self.driver.get_log("browser") if entry["level"] == "SEVERE"]
        self.assertEqual(errors, [], where + ": the console")

    def test_rows(self):
        rows = (LONG_ROWS if LONG else ROWS).get(PROGRAM, [])
        self.assertTrue(rows or LONG, "no rows for " + PROGRAM)
        for row, (name, typed) in enumerate(rows):
            with self.subTest(row=name):
                self.check_row(PROGRAM, name, typed, screenshots=row == len(rows) - 1)

    def test_each_kind_of_change_shown(self):
        """A row per kind of change the page marks: each must be in the record of its run,
        so that the walks above, which check the marks against the record at every step,
        see it. (The walks check the marks; this table makes sure there is one to check.)"""
        if LONG:
            self.skipTest("with the short rows")
        # (program, what is typed, the kind, whether a step of the record holds it)
        kinds = [
            ("rpntoalg", b"12+3*\n", "a ghost after a pop",
             lambda step: any(c.get("removed") for c in step.get("changes", []))),
            ("algtorpn", b"2*(3+4)\n", "a ghost after a pop",
             lambda step: any(c.get("removed") for c in step.get("changes", []))),
            ("numchain", b"999\n1\n", "a value marked", lambda step: any(v["changed"] for v in step["values"])),
            ("numchain", b"999\n1\n", "a value not marked", lambda step: any(not v["changed"] for v in step["values"])),
            ("numring", b"1 999 -1\n1 -1\n", "a node marked",
             lambda step: any(c.get("nodes") for c in step.get("changes", []))),
            ("rpnsplit", b"12+3*\n", "a pointer marked",
             lambda step: any(c.get("pointers") for c in step.get("changes", []))),
            ("algtorpn", b"2*(3+4)-5\n", "the input index", index_at_cell_read("i_f")),
            ("rpntoalg", b"12+3*\n", "the input index, scanning from the right", index_at_cell_read("t")),
        ]
        for program, typed, kind, holds in kinds:
            if program != PROGRAM:
                continue
            with self.subTest(kind=kind):
                _, record, _ = self.make_page(program, "kind", typed)
                self.assertTrue(any(holds(step) for step in record["steps"]), "%s %r: %s" % (program, typed, kind))
                self.check_row(program, "kind", typed, screenshots=False)

    def make_page(self, program, name, typed):
        """Runs the program with the trace's three views; gives the page and the record."""
        where = "%s %s" % (program, name)
        page = os.path.join(OUTPUT, "%s-%s.html" % (program, name))
        record_file = os.path.join(OUTPUT, "%s-%s.json" % (program, name))
        plain = self.run_program(program, typed)
        traced = self.run_program(program, typed, "--trace", "--trace-json=" + record_file, "--trace-html=" + page)
        self.assertEqual((traced.returncode, traced.stdout), (plain.returncode, plain.stdout), where)
        self.assertLess(os.path.getsize(page), 2 << 20, where + ": the page's size")

        # The JSON is the terminal view's record: the same phases and steps, the same texts.
        with open(record_file, encoding="utf-8") as file:
            record = json.load(file)
        self.assertEqual((record["format"], record["program"]), (2, program), where)
        steps = record["steps"]
        self.assertGreater(len(steps), 0, where)
        lines, phases, markers = terminal_steps(traced.stderr)
        self.assertEqual(lines, [("    " if s["kind"] == "event" else "  ") + s["text"] for s in steps], where)
        self.assertEqual(len(phases), len(record["phases"]), where)
        for line, phase in zip(phases, record["phases"]):
            self.assertTrue(line.endswith("  " + phase["title"]), "%s: %r" % (where, line))
        self.assertEqual(len(markers), sum(1 for s in steps if s["left_out_before"] > 0), where)
        with open(page, "rb") as file:
            written = file.read()
        self.assertIsNone(re.search(rb"[\x00-\x09\x0b-\x1f\x7f]", written), where + ": a control character")
        embedded = written.decode("utf-8").split('<script type="application/json" id="trace-data">')[1]
        embedded = embedded.split("</script>")[0]
        self.assertEqual(json.loads(embedded), record, where + ": the page's record is the JSON's")
        return page, record, plain

    def open_page(self, page, step=None, size=(1280, 800, 1)):
        driver = self.driver
        set_viewport(driver, *size)
        driver.get("about:blank")  # so that a page opened again loads afresh
        driver.get("file://" + os.path.abspath(page) + ("" if step is None else "#step=%d" % step))
        return driver.find_element(By.TAG_NAME, "body")

    def check_row(self, program, name, typed, screenshots):
        where = "%s %s" % (program, name)
        page, record, plain = self.make_page(program, name, typed)
        steps = record["steps"]
        order = []
        for step in steps:
            order += [s["name"] for s in step["structures"] if s["name"] not in order]

        driver = self.driver
        for log in ("performance", "browser"):
            driver.get_log(log)  # read, so that only this row's entries are looked at
        set_media(driver)
        body = self.open_page(page)
        structures_top = None
        for index, step in enumerate(steps):
            if index > 0:
                body.send_keys(Keys.ARROW_RIGHT)
            at = "%s, step %d" % (where, index + 1)
            state = driver.execute_script(PAGE_STATE)
            self.expect_state_of(step, state, index, steps, order, at)
            if structures_top is None:
                structures_top = state["structures_top"]
            self.assertEqual(state["structures_top"], structures_top, at + ": the structures' pane moved")
        self.expect_address(len(steps), where + ": the address after the walk")
        self.assertEqual(slider_value(driver), [len(steps)],
                         where + ": the slider's value in the accessibility tree")
        last = driver.execute_script(PAGE_STATE)
        kept = [entry["line"] for entry in record["dialogue"] if "line" in entry]
        if len(kept) == len(record["dialogue"]) and all("text" in line for line in kept):  # none left out
            self.assertEqual(last["output"], shown_output(plain.stdout), where + ": the dialogue at the end")
        else:  # the last stretch written, the result, stands at the end all the same
            line = [entry["line"] for entry in record["dialogue"] if entry.get("stream") == "out"][-1]
            result = shown(line["text"]) if "text" in line else "%s...(%d bytes)...%s" % (
                shown(line["head"]), line["left_out"], shown(line["tail"]))
            self.assertTrue(last["output"].endswith(result), "%s: the dialogue ends %r, not with %r"
                            % (where, last["output"][-80:], result))
        if len(steps) > 1:
            body.send_keys(Keys.ARROW_LEFT)
            self.expect_state_of(steps[-2], driver.execute_script(PAGE_STATE), len(steps) - 2, steps, order,
                                 where + ", one step back")
        body.send_keys(Keys.HOME)
        self.assertEqual(driver.execute_script(PAGE_STATE)["slider"], 1, where + ": Home")
        body.send_keys(Keys.END)
        self.assertEqual(driver.execute_script(PAGE_STATE)["slider"], len(steps), where + ": End")
        # A step that draws the most, in both schemes: every text legible.
        busiest = max(range(len(steps)), key=lambda k: sum(len(s["nodes"]) for s in steps[k]["structures"]))
        for scheme in ("light", "dark"):
            set_media(driver, scheme)
            for k in (busiest, len(steps) - 1):
                self.open_page(page, k + 1)
                self.assertEqual(driver.execute_script(CONTRAST_FAILURES), [],
                                 "%s, step %d, %s: contrast below 4.5:1" % (where, k + 1, scheme))
                self.expect_no_axe_violation("%s, step %d, %s" % (where, k + 1, scheme))
        set_media(driver)

        # The narrower windows, every step by the key, all in one script; then a step's
        # address opens that step.
        for width, height, scale in NARROW_WINDOWS:
            self.open_page(page, size=(width, height, scale))
            size = "%dx%d@%d" % (width, height, scale)
            states = driver.execute_script(WALK_BY_KEY, len(steps))
            for index, state in enumerate(states):
                self.expect_state_of(steps[index], state, index, steps, order, "%s at %s, step %d" % (where, size, index + 1))
            self.expect_address(len(steps), "%s at %s: the address after the walk" % (where, size))
        middle = len(steps) // 2 + 1
        self.open_page(page, middle)
        self.expect_state_of(steps[middle - 1], driver.execute_script(PAGE_STATE), middle - 1, steps, order,
                             "%s, opened at #step=%d" % (where, middle))
        self.expect_nothing_fetched_and_no_error(page, where)
        if screenshots:
            # The step that draws the most, for a person to look at, at each size.
            for size in [(1280, 800, 1)] + NARROW_WINDOWS:
                self.open_page(page, busiest + 1, size)
                shot = os.path.join(OUTPUT, "%s-%s-%dx%d@%d.png" % (program, name, *size))
                driver.save_screenshot(shot)
                print("screenshot:", shot, file=sys.stderr)

    def test_motion_between_steps(self):
        """A step forward by one moves from the step before, for a quarter of a second; under
        reduced motion, and on a jump, nothing moves. The step and its address are set at
        once either way: read in the same task as the key, before any motion could end."""
        if LONG or PROGRAM != "numchain":
            self.skipTest("on numchain's page alone")
        page, record, _ = self.make_page("numchain", "motion", b"999\n1\n")
        steps = record["steps"]
        # A step whose next one moves a pointer or adds a node: the motion starts from it.
        moving = next(k for k in range(len(steps) - 2) if any(
            c.get("nodes") or c.get("pointers") for c in steps[k + 1].get("changes", [])))
        driver = self.driver
        # (the motion asked for, the key, the step it goes to, whether anything moves)
        cases = [
            ("no-preference", "ArrowRight", moving + 2, True),
            ("reduce", "ArrowRight", moving + 2, False),
            ("no-preference", "End", len(steps), False),
        ]
        for motion, key, after, moves in cases:
            where = "%s, %s from step %d" % (motion, key, moving + 1)
            set_media(driver, motion=motion)
            self.open_page(page, moving + 1)
            state = driver.execute_script("""
const [key] = arguments;
document.body.dispatchEvent(new KeyboardEvent('keydown', { key: key, bubbles: true }));
return { running: document.getAnimations().filter((a) => a.playState === 'running').length,
         position: document.getElementById('position').textContent, hash: location.hash };""", key)
            self.assertEqual((state["position"], state["hash"]), ("step %d of %d" % (after, len(steps)), "#step=%d" % after),
                             where + ": the step and its address at once")
            self.assertEqual(state["running"] > 0, moves, where + ": %d animations" % state["running"])
        set_media(driver)

    def test_the_policy_runs_no_injected_handler(self):
        """The page's policy allows its own script and nothing inline besides: a handler in
        markup put into the page does not run."""
        if LONG or PROGRAM != "numchain":
            self.skipTest("on numchain's page alone")
        page, _, _ = self.make_page("numchain", "policy", b"1\n2\n")
        self.open_page(page)
        self.driver.get_log("browser")
        ran = self.driver.execute_script("""
document.getElementById('text').insertAdjacentHTML('beforeend', '<b id="injected" onclick="window.ran = true">x</b>');
document.getElementById('injected').click();
return window.ran === true;""")
        self.assertFalse(ran, "an injected inline handler ran")
        refused = [e["message"] for e in self.driver.get_log("browser") if "Content Security Policy" in e["message"]]
        self.assertEqual(len(refused), 1, refused)

    def test_keys_focus_and_play(self):
        """On one page: a button disabled under the focus hands it to the slider; the arrows
        scroll what is focused where it scrolls, and step the run elsewhere; Play goes up to
        the last step and stops there."""
        if LONG or PROGRAM != "numchain":
            self.skipTest("on numchain's page alone")
        page, record, _ = self.make_page("numchain", "keys", b"9" * 300 + b"\n1\n")
        last = len(record["steps"])
        driver = self.driver
        # (what is focused, at which step, the key, the step after it, what then has the
        # focus, what must have scrolled)
        cases = [
            ("#last", 1, Keys.ENTER, last, "#slider", None),
            ("#back", 2, Keys.ENTER, 1, "#slider", None),
            ("#next", 3, Keys.ARROW_RIGHT, 4, "#next", None),
            ("#first", 3, Keys.ARROW_LEFT, 2, "#first", None),
            ("#listing", last - 1, Keys.ARROW_DOWN, last - 1, "#listing", "#listing"),
            ("#listing", last - 1, Keys.ARROW_RIGHT, last - 1, "#listing", "#listing"),
            ("#drawings figure", last - 1, Keys.ARROW_RIGHT, last - 1, "#drawings figure", "#drawings figure"),
            # The file tabs: the arrows go from tab to tab, each showing its file.
            ("#files [role=tab]:nth-child(1)", 3, Keys.ARROW_RIGHT, 3, "#files [role=tab]:nth-child(2)[aria-selected=true]",
             None),
            ("#files [role=tab]:nth-child(2)", 3, Keys.ARROW_LEFT, 3, "#files [role=tab]:nth-child(1)[aria-selected=true]",
             None),
        ]
        for focused, step, key, after, focus_after, scrolled in cases:
            where = "%s at step %d, %r" % (focused, step, key)
            self.open_page(page, step)
            element = driver.find_element(By.CSS_SELECTOR, focused)
            if scrolled:
                # Scrolled back to its start, then the key must scroll it: waited for as
                # its scroll event.
                self.assertTrue(driver.execute_script(
                    "const e = document.querySelector(arguments[0]);"
                    "return arguments[1] ? e.scrollHeight > e.clientHeight : e.scrollWidth > e.clientWidth",
                    scrolled, key == Keys.ARROW_DOWN), where + ": nothing to scroll")
                driver.execute_script(
                    "const e = document.querySelector(arguments[0]); e.scrollLeft = e.scrollTop = 0;"
                    "window.scrolled = new Promise((done) => e.addEventListener('scroll', done, { once: true }));",
                    scrolled)
            driver.execute_script("arguments[0].focus()", element)
            element.send_keys(key)
            if scrolled:
                driver.execute_async_script("window.scrolled.then(arguments[0])")
            state = driver.execute_script(PAGE_STATE)
            self.assertEqual(state["position"], "step %d of %d" % (after, last), where)
            self.assertTrue(driver.execute_script("return document.activeElement.matches(arguments[0])", focus_after),
                            where + ": the focus is on " + driver.execute_script(
                                "return document.activeElement.outerHTML.slice(0, 60)"))

        # The keys, told behind the ? beside the controls.
        self.open_page(page, 1)
        keys = driver.find_element(By.ID, "keys")
        self.assertFalse(keys.is_displayed())
        driver.find_element(By.ID, "keys-button").click()
        self.assertIn("the next step", keys.text)
        self.assertEqual(driver.find_element(By.ID, "keys-button").get_attribute("aria-expanded"), "true")

        # Play, at the fastest speed, from the first step; waited for as the button's
        # coming back up.
        self.open_page(page, 1)
        driver.execute_script("document.getElementById('speed').value = '100'")
        driver.find_element(By.ID, "play").click()
        self.assertEqual(driver.find_element(By.ID, "play").get_attribute("aria-pressed"), "true")
        driver.execute_async_script("""
const [done] = arguments;
const play = document.getElementById('play');
if (play.getAttribute('aria-pressed') === 'false') done();
new MutationObserver(() => { if (play.getAttribute('aria-pressed') === 'false') done(); })
  .observe(play, { attributes: true });
""")
        self.assertEqual(driver.execute_script(PAGE_STATE)["position"], "step %d of %d" % (last, last),
                         "Play stops at the last step")
        self.expect_address(last, "Play stops at the last step")


if __name__ == "__main__":
    arguments = [a for a in sys.argv[1:] if a != "--long"]
    if len(arguments) != 3:
        sys.exit("usage: page_test.py BIN_DIR OUTPUT_DIR PROGRAM [--long]")
    BIN, OUTPUT, PROGRAM = arguments
    LONG = "--long" in sys.argv[1:]
    AXE = pathlib.Path(os.environ["AXE_CORE"]).read_text() if os.environ.get("AXE_CORE") else None
    os.makedirs(OUTPUT, exist_ok=True)
    CHROMIUM, CHROMEDRIVER = shutil.which("chromium"), shutil.which("chromedriver")
    if CHROMIUM is None or CHROMEDRIVER is None:
        sys.exit("page_test.py: chromium and chromedriver must both be on the PATH")
    unittest.main(argv=sys.argv[:1], verbosity=2)
