#!/usr/bin/env python3
"""Times the playground's page in headless Chromium against the native program.

    /usr/bin/python3 tools/bench_playground.py PAGE BIN_DIR

Three targets, each asserted (status 1 when one is missed):
- the page, all eight programs in it, is at most 1.5 MB (1,500,000 bytes);
- the first run, which the page starts as it opens, is shown within 1 s of the page's
  start (performance.now() when its steps are shown, the page's own clock);
- two numbers of 10^6 digits, set in the input box and run, take at most 10 times the
  native numchain's untraced run (numchain < input > /dev/null). The page's time runs from
  the Run button to the steps drawn: the module's instance made, the traced run, the
  record read and parsed, the viewer drawn and one frame, as the page measures it with
  performance.now(). The ratio is the median of 7 pairs, a native run and a run in the
  page taken in turn, so that a busy machine slows both alike. The page's output must be
  the native one, byte for byte.
Besides, it prints the longest task that held up the page's main thread while a long run
worked (the Long Tasks API), and checks that the last step of the long run can be shown.
"""

import os
import random
import statistics
import subprocess
import sys
import tempfile
import time

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import WebDriverWait

PAIRS = 7
misses = 0


def verdict(ok):
    global misses
    if not ok:
        misses += 1
    return "met" if ok else "MISSED"


def start_browser(folder):
    options = webdriver.ChromeOptions()
    for argument in ("--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
                     "--disable-component-update", "--disable-sync", "--window-size=1280,800",
                     "--user-data-dir=" + os.path.join(folder, "profile")):
        options.add_argument(argument)
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")  # Chromium's sandbox refuses to run as root
    return webdriver.Chrome(service=Service(executable_path="/usr/bin/chromedriver"), options=options)


def runs(driver):
    return driver.execute_script("const form = document.getElementById('run-form');"
                                 "return form ? Number(form.dataset.runs || 0) : 0")


def native_seconds(program, path):
    with open(path, "rb") as stdin:
        start = time.perf_counter()
        subprocess.run([program], stdin=stdin, stdout=subprocess.DEVNULL, check=True)
        return time.perf_counter() - start


def page_seconds(driver):
    before = runs(driver)
    driver.find_element(By.CSS_SELECTOR, "button[name=run]").click()
    WebDriverWait(driver, 300).until(lambda d: runs(d) > before)
    return float(driver.execute_script("return document.getElementById('run-form').dataset.took")) / 1000


def main():
    page, bin_dir = sys.argv[1:3]
    size = os.path.getsize(page)
    print("the playground's page")
    print(f"  size: {size / 1e6:.2f} MB, {size} bytes (target at most 1.5 MB: {verdict(size <= 1_500_000)})")

    rng = random.Random(1)
    digits = 10**6
    typed = "".join(str(rng.randrange(1, 10)) + "".join(rng.choices("0123456789", k=digits - 1)) + "\n"
                    for _ in range(2))
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "input")
        with open(path, "w") as written:
            written.write(typed)
        numchain = os.path.join(bin_dir, "numchain")
        expected = subprocess.run([numchain], input=typed.encode(), capture_output=True, check=True).stdout

        driver = start_browser(folder)
        try:
            driver.get("file://" + os.path.abspath(page))
            WebDriverWait(driver, 60).until(lambda d: runs(d) >= 1)
            first = float(driver.execute_script("return document.getElementById('run-form').dataset.shownAt")) / 1000
            print(f"  first run shown {first:.3f} s after the page's start (target at most 1 s: {verdict(first <= 1)})")

            driver.execute_script("""
                window.longestTask = 0;
                new PerformanceObserver((list) => {
                  for (const task of list.getEntries()) longestTask = Math.max(longestTask, task.duration);
                }).observe({ type: 'longtask' });
                const form = document.getElementById('run-form');
                form.elements.program.value = 'numchain';
                form.elements.program.dispatchEvent(new Event('change'));
                form.elements.input.value = arguments[0];""", typed)
            pairs = [(native_seconds(numchain, path), page_seconds(driver)) for _ in range(PAIRS)]
            output = driver.execute_script("return document.querySelector('[data-output]').textContent")
            longest = driver.execute_script("return window.longestTask")
            driver.find_element(By.ID, "last").click()
            position = driver.execute_script("return document.getElementById('position').textContent")
            steps = driver.execute_script("return JSON.parse(document.getElementById('trace-data').textContent)"
                                          ".steps.length")
        finally:
            driver.quit()

    same = output.encode("latin-1") == expected
    native = statistics.median(n for n, _ in pairs)
    in_page = statistics.median(p for _, p in pairs)
    ratio = statistics.median(p / n for n, p in pairs)
    print(f"numchain, two numbers of 10^6 digits (medians of {PAIRS} paired runs)")
    print(f"  native, untraced:    {native:8.3f} s")
    print(f"  in the page, traced: {in_page:8.3f} s, Run to the steps drawn, output {'as native' if same else 'DIFFERENT'}")
    print(f"  the page against native: {ratio:.1f} times (target at most 10: {verdict(ratio <= 10)})")
    print(f"  the longest task on the page's main thread while it ran: {longest:.0f} ms")
    print(f"  the last step shown: {position} (of {steps} in the record)")
    if not same or position != f"step {steps} of {steps}":
        verdict(False)
    return 1 if misses else 0


if __name__ == "__main__":
    sys.exit(main())
