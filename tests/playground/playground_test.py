"""The playground, run in a real browser against the native programs.

    /usr/bin/python3 tests/playground/playground_test.py BIN_DIR PAGE OUTPUT_DIR

Headless Chromium, driven by Selenium, opens the playground's page from disk. For each row
below the program is chosen, its input typed into the box and run; what the page shows
must be what the native program in BIN_DIR gives for the same bytes with --trace-json:
standard output byte for byte, the exit status, and the record, step by step (count,
line, text) and as a whole. Then the failures: numchain's input ended early, and a run
under a memory limit too small for it, after which the page runs the next input, and a
run that writes no record. Then the address: a step's address opens that program, input
and step, on a phone at the run; a table of addresses that name no program, no step or
too long an input. A program chosen during a run; the focus after Run, by Enter and by
Space; axe-core, where installed, finds no violation in either colour scheme. The
network is off all along; no request may leave the page and the console must show no
error. OUTPUT_DIR keeps a screenshot of each program.
"""

import json
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile
import unittest

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.select import Select
from selenium.webdriver.support.ui import WebDriverWait

# What is typed, for each program: a carry, a refused line, a refused block, an empty
# pop, priorities and parentheses, a phase of more than 50 steps, and a character that is
# two bytes in UTF-8, as the box sends what is typed.
ROWS = {
    "numchain": [("carry", "999999\n1\n"), ("refused_line", "12a\n" + "9" * 200 + "\n1\n")],
    "numring": [("carry", "1 999 -1\n1 -1\n"), ("refused_block", "1000 5 -1\n" + "999 " * 60 + "-1\n")],
    "rpnsplit": [("two_operators", "12+3*\n"), ("empty_pop", "+\n")],
    "pntoalg": [("waiting_operators", "*+123\n"), ("empty_pop", "1+2\n")],
    "rpntoalg": [("two_operators", "12+3*\n"), ("empty_pop", "+\n")],
    "flatrpn": [("two_operators", "*+123\n"), ("empty_pop", "12*\n")],
    "algtopn": [("priorities", "1+2*3\n"), ("parentheses", "(1+2)*(3-4)/5\n"), ("two_byte_character", "\u00e9+1\n")],
    "algtorpn": [("parentheses", "2*(3+4)-5/6\n"), ("close_on_empty_stack", ")1\n")],
}

# The run the page shows, as its test hooks give it.
RUN_STATE = """
const form = document.getElementById('run-form');
const line = document.querySelector('[aria-current="step"]');
return {
  runs: Number(form.dataset.runs || 0),
  program: form.elements.program.value,
  input: form.elements.input.value,
  output: document.querySelector('[data-output]').textContent,
  errors: document.querySelector('[data-errors]').textContent,
  status: document.querySelector('[data-status]').textContent,
  record: document.getElementById('trace-data').textContent,
  position: document.getElementById('position').textContent,
  line: line === null ? null : Number(line.dataset.line),
  text: document.getElementById('text').textContent,
  hash: location.hash,
  note: document.getElementById('address-note').hidden ? '' : document.getElementById('address-note').textContent,
  program_note: document.getElementById('program-note').hidden ? '' : document.getElementById('program-note').textContent,
  viewer_hidden: document.getElementById('viewer').hidden,
  focus: document.activeElement.name || document.activeElement.id || document.activeElement.tagName,
  help: document.querySelector('[data-help]').textContent,
};
"""

# The count of runs shown; 0 while the page is still loading.
RUNS = "const form = document.getElementById('run-form'); return form ? Number(form.dataset.runs || 0) : 0"

# Before the page's scripts: a worker whose answers lose their record while
# window.dropRecord is set, as a run that wrote none.
NO_RECORD_WORKER = """
window.Worker = class extends Worker {
  set onmessage(handler) {
    super.onmessage = (event) => handler(window.dropRecord
      ? { data: Object.assign({}, event.data, { record: null }) } : event);
  }
};
"""

# Clicks Run and, while the run goes on, chooses another program.
RUN_THEN_CHOOSE = """
const [program] = arguments;
document.querySelector('button[name=run]').click();
const choice = document.querySelector('select[name=program]');
choice.value = program;
choice.dispatchEvent(new Event('change'));
"""


def set_media(driver, scheme):
    driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {"features": [
        {"name": "prefers-color-scheme", "value": scheme}, {"name": "prefers-reduced-motion", "value": "reduce"}]})


def start_browser(folder):
    options = webdriver.ChromeOptions()
    options.binary_location = CHROMIUM
    for argument in ("--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                     "--disable-background-networking", "--disable-component-update", "--disable-sync",
                     "--window-size=1280,800", "--user-data-dir=" + os.path.join(folder, "profile")):
        options.add_argument(argument)
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")  # Chromium's sandbox refuses to run as root
    options.set_capability("goog:loggingPrefs", {"browser": "ALL", "performance": "ALL"})
    return webdriver.Chrome(service=Service(executable_path=CHROMEDRIVER), options=options)


class playground(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.TemporaryDirectory()
        cls.driver = start_browser(cls.scratch.name)
        # The network off, as on a train: the page needs none.
        cls.driver.execute_cdp_cmd("Network.enable", {})
        cls.driver.execute_cdp_cmd("Network.emulateNetworkConditions", {
            "offline": True, "latency": 0, "downloadThroughput": 0, "uploadThroughput": 0})
        cls.url = "file://" + os.path.abspath(PAGE)

    @classmethod
    def tearDownClass(cls):
        cls.driver.quit()
        cls.scratch.cleanup()

    def native(self, program, typed):
        """The native program's output, status, errors and record for the bytes typed."""
        record = os.path.join(self.scratch.name, program + ".json")
        done = subprocess.run([os.path.join(BIN, program), "--trace-json=" + record], input=typed.encode(),
                              capture_output=True, timeout=60, check=False)
        with open(record, encoding="utf-8") as written:
            return done, json.load(written)

    def open_page(self, fragment=""):
        """Opens the page and waits for its first run, which it starts by itself."""
        self.driver.get("about:blank")
        self.driver.get(self.url + fragment)
        WebDriverWait(self.driver, 60).until(lambda driver: driver.execute_script(RUNS) >= 1)
        return self.driver.execute_script(RUN_STATE)

    def run_typed(self, program, typed):
        """Chooses `program`, types `typed` into the emptied box and runs it."""
        runs = self.driver.execute_script(RUNS)
        Select(self.driver.find_element(By.CSS_SELECTOR, "select[name=program]")).select_by_value(program)
        box = self.driver.find_element(By.CSS_SELECTOR, "textarea[name=input]")
        box.clear()
        box.send_keys(typed)
        self.driver.find_element(By.CSS_SELECTOR, "button[name=run]").click()
        return self.wait_for_run(runs)

    def wait_for_run(self, runs_before):
        WebDriverWait(self.driver, 120).until(lambda driver: driver.execute_script(RUNS) > runs_before)
        return self.driver.execute_script(RUN_STATE)

    def wait_for_run_ended(self):
        """Waits for the Run button's coming out of its busy state."""
        WebDriverWait(self.driver, 120).until(lambda driver: driver.execute_script(
            "return !document.querySelector('button[name=run]').hasAttribute('aria-disabled')"))
        return self.driver.execute_script(RUN_STATE)

    def expect_nothing_fetched_and_no_error(self, where):
        """Since the logs were last read, the page asked for nothing but itself and the
        worker it makes from its own text, and the console holds no error."""
        for entry in self.driver.get_log("performance"):
            message = json.loads(entry["message"])["message"]
            if message["method"] != "Network.requestWillBeSent":
                continue
            asked = message["params"]["request"]["url"].split("#")[0]
            # The browser's own pages ask for their resources too; only the page's count.
            if message["params"].get("documentURL", "").split("#")[0] == self.url or asked.startswith(("http", "ws")):
                self.assertTrue(asked == self.url or asked.startswith("blob:"), where + ": a request for " + asked)
        self.assertEqual(self.driver.execute_script("return performance.getEntriesByType('resource').length"), 0,
                         where + ": resources fetched")
        errors = [entry for entry in self.driver.get_log("browser") if entry["level"] == "SEVERE"]
        self.assertEqual(errors, [], where + ": the console")

    def expect_native_run(self, state, program, typed, where, at_step=1):
        done, record = self.native(program, typed)
        self.assertEqual(state["program"], program, where)
        self.assertEqual(state["output"].encode("latin-1"), done.stdout, where + ": standard output")
        self.assertEqual(state["errors"].encode("latin-1"), done.stderr, where + ": standard error")
        self.assertEqual(state["status"], str(done.returncode), where + ": the exit status")
        shown = json.loads(state["record"])
        self.assertEqual(len(shown["steps"]), len(record["steps"]), where + ": the count of steps")
        for k, (step, native_step) in enumerate(zip(shown["steps"], record["steps"])):
            self.assertEqual((step["line"], step["text"]), (native_step["line"], native_step["text"]),
                             "%s: step %d" % (where, k + 1))
        self.assertEqual(shown, record, where + ": the record")
        if record["steps"]:
            self.assertEqual(state["position"], "step %d of %d" % (at_step, len(record["steps"])), where)
            self.assertEqual(state["line"], record["steps"][at_step - 1]["line"], where + ": the line highlighted")
        return done

    def test_a_first_run_and_each_programs_help(self):
        state = self.open_page()
        self.assertEqual(state["status"], "0", "the example's run")
        self.assertTrue(state["hash"].startswith("#prog=numchain&input="), state["hash"])
        for program in ROWS:
            Select(self.driver.find_element(By.CSS_SELECTOR, "select[name=program]")).select_by_value(program)
            done = subprocess.run([os.path.join(BIN, program), "--help"], capture_output=True, check=True)
            WebDriverWait(self.driver, 60).until(
                lambda driver: driver.execute_script(RUN_STATE)["help"] == done.stdout.decode("latin-1"),
                program + "'s --help")
        self.expect_nothing_fetched_and_no_error("the help texts")

    def test_every_row_as_the_native_program(self):
        self.open_page()
        for program, rows in ROWS.items():
            for row, (name, typed) in enumerate(rows):
                where = "%s, %s" % (program, name)
                with self.subTest(program=program, row=name):
                    state = self.run_typed(program, typed)
                    self.assertEqual(state["input"], typed, where + ": the box")
                    self.expect_native_run(state, program, typed, where)
                    self.expect_nothing_fetched_and_no_error(where)
                    if row == 0:
                        self.driver.save_screenshot(os.path.join(OUTPUT, program + ".png"))

    def test_failures_are_reported_and_the_page_goes_on(self):
        self.open_page()
        state = self.run_typed("numchain", "12\n")
        done = self.expect_native_run(state, "numchain", "12\n", "numchain ended early")
        self.assertEqual(done.returncode, 1)
        self.assertEqual(state["errors"], "numchain: the input ended before both numbers were read\n")
        # At its least the module's memory cannot grow: three million digits do not fit.
        self.driver.execute_script("document.getElementById('run-form').dataset.memoryLimit = String(16 << 20)")
        runs = self.driver.execute_script(RUNS)
        self.driver.execute_script("document.querySelector('textarea[name=input]').value = arguments[0];"
                                   "document.querySelector('button[name=run]').click()",
                                   "9" * 3000000 + "\n1\n")
        state = self.wait_for_run(runs)
        self.assertEqual((state["errors"], state["status"]), ("numchain: out of memory\n", "1"), "out of memory")
        self.assertIn("too long for the address", state["note"])
        self.assertFalse(state["hash"].startswith("#prog=numchain&input="), state["hash"])
        self.driver.execute_script("delete document.getElementById('run-form').dataset.memoryLimit")
        state = self.run_typed("algtorpn", "1+2\n")
        self.expect_native_run(state, "algtorpn", "1+2\n", "the run after")
        self.assertEqual(state["note"], "")
        self.expect_nothing_fetched_and_no_error("the failures")

    def test_the_address_of_a_step(self):
        self.open_page()
        typed = "1 999 -1\n1 -1\n"
        state = self.run_typed("numring", typed)
        for _ in range(3):
            self.driver.find_element(By.ID, "next").click()
        # The arrow keys in the box move its caret, not the step.
        self.driver.find_element(By.CSS_SELECTOR, "textarea[name=input]").send_keys(Keys.ARROW_RIGHT, Keys.END)
        record = json.loads(state["record"])
        self.assertEqual(self.driver.execute_script(RUN_STATE)["position"], "step 4 of %d" % len(record["steps"]))
        # The address follows the steps a moment after the last.
        WebDriverWait(self.driver, 60).until(lambda driver: driver.execute_script("return location.hash")
                                             .endswith("&step=4"), "the address of step 4")
        address = self.driver.execute_script("return location.href")
        # A new window on the address alone, a phone's: it opens at the run, the step's
        # position and its changes in view.
        self.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                                    {"width": 390, "height": 844, "deviceScaleFactor": 1, "mobile": False})
        try:
            self.driver.get("about:blank")
            self.driver.get(address)
            WebDriverWait(self.driver, 60).until(lambda driver: driver.execute_script(RUNS) >= 1)
            opened = self.driver.execute_script(RUN_STATE)
            in_view = self.driver.execute_script("""
const inWindow = (e) => { const r = e.getBoundingClientRect(); return r.top >= 0 && r.bottom <= innerHeight; };
const drawn = [...document.querySelectorAll('#drawings [data-changed]')];
const values = [...document.querySelectorAll('#values tr[data-changed]')];
return [inWindow(document.getElementById('position')), values.length > 0 && values.every(inWindow),
        drawn.length === 0 || drawn.some(inWindow)];""")
        finally:
            self.driver.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})
        self.assertEqual((opened["program"], opened["input"]), ("numring", typed))
        self.assertEqual(opened["position"], "step 4 of %d" % len(record["steps"]))
        self.assertEqual(opened["line"], record["steps"][3]["line"])
        self.assertTrue(opened["hash"].endswith("&step=4"), opened["hash"])
        self.assertEqual(in_view, [True, True, True], "on a phone, the position and the changes of step 4 in view")
        self.expect_nothing_fetched_and_no_error("the address")

    def test_a_step_moved_to_is_in_view(self):
        """The viewer stands below the form: a step moved to from the top of the page brings
        its changes between the viewer's header and the step's words."""
        self.open_page()
        self.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                                    {"width": 800, "height": 600, "deviceScaleFactor": 1, "mobile": False})
        try:
            self.run_typed("numchain", "9" * 300 + "\n" + "1" * 300 + "\n")
            outside = self.driver.execute_script("""
window.scrollTo(0, 0);
const slider = document.getElementById('slider');
slider.value = String(Math.round(Number(slider.max) / 2));
slider.dispatchEvent(new Event('input'));
const top = document.querySelector('header').getBoundingClientRect().bottom;
const bottom = document.getElementById('words').getBoundingClientRect().top;
const node = document.querySelector('#drawings [data-node][data-changed]');
const r = node.getBoundingClientRect();
return r.top >= top - 1 && r.bottom <= bottom + 1 ? [] : [node.dataset.node, r.top, r.bottom, top, bottom];""")
        finally:
            self.driver.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})
        self.assertEqual(outside, [], "the step's new node between the header and the words")

    def test_addresses_that_name_no_run(self):
        """Each address opens a program the page has, with what the address names of it."""
        long_input = "1+" * 500000 + "2\n"  # a megabyte
        numchain_example, numring_example = "999999999\n1\n", "1 999 999 -1\n1 -1\n"
        # (the fragment, the program opened, its input, the step, the words on the
        # program, the words on the address)
        no_program = "names no program of these eight"
        cases = [
            ("#prog=toString", "numchain", numchain_example, 1, no_program, ""),
            ("#prog=__proto__&input=1%0A2%0A", "numchain", numchain_example, 1, no_program, ""),
            ("#prog=constructor&step=2", "numchain", numchain_example, 1, no_program, ""),
            ("#prog=", "numchain", numchain_example, 1, no_program, ""),
            ("#prog=numbers", "numchain", numchain_example, 1, no_program, ""),
            ("#prog=numring&step=-3", "numring", numring_example, 1, "", ""),
            ("#prog=numring&step=1e1", "numring", numring_example, 1, "", ""),
            ("#prog=numring&step=3", "numring", numring_example, 3, "", ""),
            ("#prog=algtorpn&input=" + long_input.replace("+", "%2B").replace("\n", "%0A"), "algtorpn", long_input,
             1, "", "too long for the address"),
        ]
        for fragment, program, typed, step, program_note, note in cases:
            where = fragment[:40]
            with self.subTest(address=where):
                state = self.open_page(fragment)
                self.assertEqual(state["program"], program, where)
                self.assertEqual(state["input"], typed, where + ": the box")
                self.expect_native_run(state, program, state["input"], where, step)
                self.assertIn(program_note, state["program_note"], where)
                self.assertEqual(bool(state["program_note"]), bool(program_note), where + ": " + state["program_note"])
                self.assertIn(note, state["note"], where)
                self.assertTrue(state["hash"].startswith("#prog=" + program + "&"), where + ": " + state["hash"][:60])
        self.expect_nothing_fetched_and_no_error("the addresses")

    def test_a_run_without_a_record_and_a_program_chosen_during_a_run(self):
        self.driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": NO_RECORD_WORKER})
        try:
            self.open_page()
            self.run_typed("numchain", "12\n34\n")
            self.driver.execute_script("window.dropRecord = true")
            state = self.run_typed("rpnsplit", "12+\n")
        finally:
            self.driver.execute_cdp_cmd("Page.removeScriptToEvaluateOnNewDocument", {"identifier": "1"})
        self.assertEqual((state["record"], state["viewer_hidden"]), ("", True), "a run that wrote no record")
        self.assertEqual(state["status"], "0")
        self.driver.execute_script("window.dropRecord = false")
        # Chosen while numring runs: its run is not shown when it ends, and nothing of the
        # run before stays.
        self.run_typed("numring", "1 2 -1\n3 -1\n")
        runs = self.driver.execute_script(RUNS)
        self.driver.execute_script(RUN_THEN_CHOOSE, "algtopn")
        state = self.wait_for_run_ended()
        self.assertEqual(self.driver.execute_script(RUNS), runs, "the run of the program left is not shown")
        self.assertEqual((state["program"], state["output"], state["status"], state["record"], state["viewer_hidden"]),
                         ("algtopn", "", "", "", True), "a program chosen during a run")
        self.driver.find_element(By.CSS_SELECTOR, "button[name=run]").click()
        self.expect_native_run(self.wait_for_run(runs), "algtopn", state["input"], "the program chosen, run")
        self.expect_nothing_fetched_and_no_error("no record, and a program chosen during a run")

    def test_the_focus_stays_on_run(self):
        self.open_page()
        for key in (Keys.ENTER, Keys.SPACE):
            runs = self.driver.execute_script(RUNS)
            button = self.driver.find_element(By.CSS_SELECTOR, "button[name=run]")
            self.driver.execute_script("arguments[0].focus()", button)
            button.send_keys(key)
            self.assertEqual(self.wait_for_run(runs)["focus"], "run", "after Run by %r" % key)
        # The panes of what the program wrote and of its help keep their keys.
        position = self.driver.execute_script(RUN_STATE)["position"]
        self.driver.execute_script("document.querySelector('#help-pane').open = true")
        for pane in ("#output-shown", "[data-help]"):
            element = self.driver.find_element(By.CSS_SELECTOR, pane)
            self.driver.execute_script("arguments[0].focus()", element)
            element.send_keys(Keys.END, Keys.ARROW_LEFT)
            self.assertEqual(self.driver.execute_script(RUN_STATE)["position"], position, pane + " keeps its keys")
        # The form as it is read: the program, its input, then Run.
        order = self.driver.execute_script(
            "return [...document.querySelectorAll('#run-form select, #run-form textarea, #run-form button')]"
            ".map((e) => e.name)")
        self.assertEqual(order, ["program", "input", "run"])

    def test_no_accessibility_violation(self):
        if AXE is None:
            if os.environ.get("CI") == "true":
                self.fail("axe-core is not installed (tools/setup test installs it)")
            self.skipTest("axe-core not installed (tools/setup test installs it)")
        for scheme in ("light", "dark"):
            set_media(self.driver, scheme)
            self.open_page("#prog=rpntoalg&input=12%2B3*%0A&step=3")
            self.driver.execute_script(AXE)
            found = self.driver.execute_async_script(
                "const done = arguments[0]; axe.run(document).then((r) => done(r.violations.map("
                "(v) => v.id + ': ' + v.nodes.map((n) => n.target.join(' ')).join(', '))), (e) => done(['axe: ' + e]));")
            self.assertEqual(found, [], scheme)
        set_media(self.driver, "light")


if __name__ == "__main__":
    BIN, PAGE, OUTPUT = sys.argv[1:4]
    AXE = pathlib.Path(os.environ["AXE_CORE"]).read_text() if os.environ.get("AXE_CORE") else None
    os.makedirs(OUTPUT, exist_ok=True)
    CHROMIUM, CHROMEDRIVER = shutil.which("chromium"), shutil.which("chromedriver")
    unittest.main(argv=sys.argv[:1], verbosity=2)
