"""The trace page of every program, stepped through in a real browser.

    /usr/bin/python3 tests/page/page_test.py BIN_DIR OUTPUT_DIR

For each row below, the program runs with --trace, --trace-json and --trace-html. Its
standard output and status must be those of a run without them, and the JSON's steps the
terminal view's, text for text. Then headless Chromium, driven by Selenium, opens the page
from disk and walks every step with the right arrow key, and one back with the left: at
each, the line highlighted, the nodes drawn and each pointer's target must be those of
that step's record, the page must not scroll sideways, no request may leave it and the
console must show no error. A second walk at 800x600 goes by the address, #step=k.

OUTPUT_DIR keeps each row's page and JSON, and one screenshot per program, for a person
to look at.
"""

import json
import os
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

# The page's state as a test reads it: the hooks the page documents, and nothing else.
PAGE_STATE = """
const line = document.querySelector('[aria-current="step"]');
const tab = document.querySelector('#files [aria-selected="true"]');
const slider = document.getElementById('slider');
const root = document.documentElement;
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
  drawings: [...document.querySelectorAll('#drawings svg')].map((svg) => ({
    name: svg.dataset.structure,
    label: svg.querySelector('title').textContent,
    nodes: [...svg.querySelectorAll('[data-node]')].map((e) => e.dataset.node),
    gaps: [...svg.querySelectorAll('[data-gap]')].map((e) => Number(e.dataset.gap)),
    gap_texts: [...svg.querySelectorAll('[data-gap]')].map((e) => e.textContent),
    pointers: [...svg.querySelectorAll('[data-pointer]')].map(
      (e) => [e.dataset.pointer, e.getAttribute('data-target')]),
  })),
  output: [...document.querySelectorAll('#screen .out')].map((e) => e.textContent).join(''),
};
"""

# Goes to each step by its address, #step=1 to #step=n, and gives the page's state at each.
WALK_BY_ADDRESS = (
    """
const [steps, done] = arguments;
const states = [];
function state() {"""
    + PAGE_STATE
    + """}
window.addEventListener("hashchange", () => {
  states.push(state());
  if (states.length === steps) done(states);
  else location.hash = "#step=" + (states.length + 1);
});
states.push(state()); // #step=1, where the page opens
if (states.length === steps) done(states);
else location.hash = "#step=2";
"""
)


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


def set_viewport(driver, width, height):
    driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                           {"width": width, "height": height, "deviceScaleFactor": 1, "mobile": False})


class trace_page(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.TemporaryDirectory()
        cls.driver = start_browser(cls.scratch.name)
        cls.driver.set_script_timeout(120)

    @classmethod
    def tearDownClass(cls):
        cls.driver.quit()
        cls.scratch.cleanup()

    def run_program(self, program, typed, *options):
        return subprocess.run([os.path.join(BIN, program), *options], input=typed, capture_output=True,
                              timeout=60, check=False)

    def expect_state_of(self, step, state, index, steps, where):
        """The page at `index` shows `step` of the record."""
        self.assertEqual(state["position"], "step %d of %d" % (index + 1, len(steps)), where)
        self.assertEqual(state["slider"], index, where)
        self.assertEqual(state["max"], len(steps) - 1, where)
        self.assertEqual(state["hash"], "#step=%d" % (index + 1), where)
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
        self.assertEqual([d["name"] for d in state["drawings"]], [s["name"] for s in step["structures"]], where)
        for drawing, picture in zip(state["drawings"], step["structures"]):
            at = "%s, %s" % (where, picture["name"])
            self.assertEqual(drawing["label"], shown(step["text"]), at + ": the drawing's text alternative")
            self.assertEqual(drawing["nodes"], [n["id"] for n in picture["nodes"] if "id" in n], at)
            gaps = [n["gap"] for n in picture["nodes"] if "gap" in n]
            self.assertEqual(drawing["gaps"], gaps, at)
            unit = "bytes" if picture["kind"] == "text" else "nodes"
            self.assertEqual(drawing["gap_texts"], ["\u2026 %s %s \u2026" % (count(g), unit) for g in gaps], at)
            self.assertEqual(sorted(drawing["pointers"], key=repr),
                             sorted(([p["name"], p["target"]] for p in picture["pointers"]), key=repr), at)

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

    def test_every_row(self):
        for program, rows in ROWS.items():
            for row, (name, typed) in enumerate(rows):
                with self.subTest(program=program, row=name):
                    self.check_row(program, name, typed, screenshot=row == 0)

    def check_row(self, program, name, typed, screenshot):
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

        driver = self.driver
        for log in ("performance", "browser"):
            driver.get_log(log)  # read, so that only this row's entries are looked at
        set_viewport(driver, 1280, 800)
        driver.get("file://" + os.path.abspath(page))
        body = driver.find_element(By.TAG_NAME, "body")
        for index, step in enumerate(steps):
            if index > 0:
                body.send_keys(Keys.ARROW_RIGHT)
            self.expect_state_of(step, driver.execute_script(PAGE_STATE), index, steps, "%s, step %d" % (where, index + 1))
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
            self.expect_state_of(steps[-2], driver.execute_script(PAGE_STATE), len(steps) - 2, steps,
                                 where + ", one step back")
        body.send_keys(Keys.HOME)
        self.assertEqual(driver.execute_script(PAGE_STATE)["slider"], 0, where + ": Home")
        body.send_keys(Keys.END)
        self.assertEqual(driver.execute_script(PAGE_STATE)["slider"], len(steps) - 1, where + ": End")
        if screenshot:
            # A step that draws the most, for a person to look at.
            busiest = max(range(len(steps)), key=lambda k: sum(len(s["nodes"]) for s in steps[k]["structures"]))
            driver.get("file://%s#step=%d" % (os.path.abspath(page), busiest + 1))
            driver.save_screenshot(os.path.join(OUTPUT, program + ".png"))
            print("screenshot:", os.path.join(OUTPUT, program + ".png"), file=sys.stderr)

        # A narrow window, every step reached by its address, all in one script.
        set_viewport(driver, 800, 600)
        driver.get("file://" + os.path.abspath(page))
        for index, state in enumerate(driver.execute_async_script(WALK_BY_ADDRESS, len(steps))):
            self.expect_state_of(steps[index], state, index, steps, "%s at 800x600, #step=%d" % (where, index + 1))
        self.expect_nothing_fetched_and_no_error(page, where)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit("usage: page_test.py BIN_DIR OUTPUT_DIR")
    BIN, OUTPUT = sys.argv[1], sys.argv[2]
    os.makedirs(OUTPUT, exist_ok=True)
    CHROMIUM, CHROMEDRIVER = shutil.which("chromium"), shutil.which("chromedriver")
    if CHROMIUM is None or CHROMEDRIVER is None:
        sys.exit("page_test.py: chromium and chromedriver must both be on the PATH")
    unittest.main(argv=sys.argv[:1], verbosity=2)
