#!/usr/bin/env python3
"""Writes the playground's one page from its parts.

    make_page.py SOURCE_DIR MODULE_JS MODULE_WASM OUTPUT

SOURCE_DIR is the project's folder: the page takes its template, style and scripts from
playground/, the viewer's (controls, panes, style and script) from trace/page/, and each
program's source with the headers of its structures from the folder that holds it, for
the viewer's code pane. The module's script and its bytes (in base64) stand in the page
as text that the page hands to its worker, so that the one file holds everything.
"""

import base64
import json
import re
import sys
from pathlib import Path


def program_list(source_dir):
    """The programs and their folders, from tools/programs.txt."""
    rows = []
    for line in (source_dir / "tools/programs.txt").read_text().splitlines():
        if line and not line.startswith("#"):
            name, folder = line.split()
            rows.append((name, folder))
    return rows


def program_sources(source_dir, name, folder):
    """The program's source and the headers beside it or in stack/ that it includes, not
    the drawings of the trace (*_trace.h): what its trace page shows in the code pane."""
    source = source_dir / folder / (name + ".cpp")
    files = [source]
    for header in re.findall(r'^#include "([a-z_]+\.h)"', source.read_text(), re.M):
        for place in (source_dir / folder, source_dir / "stack"):
            path = place / header
            if path.exists() and not header.endswith("_trace.h") and path not in files:
                files.append(path)
    # One character per byte, as the record keeps its texts.
    return [{"name": path.name, "text": path.read_bytes().decode("latin-1")} for path in files]


def for_a_script(text):
    """Text that cannot end the script element it stands in."""
    return text.replace("<", "\\u003c")


def plain_script(text, what):
    """Text that stands in a script element as it is: nothing in it may end the element
    early, or (<!--) change how the browser reads where it ends."""
    found = re.search(r"</script|<!--", text, re.I)
    if found:
        sys.exit("make_page.py: " + what + " holds " + found.group(0) + " and cannot stand in the page")
    return text


def section(html, pattern):
    found = re.search(pattern, html, re.S)
    if found is None:
        sys.exit("make_page.py: trace/page/page.html has no " + pattern)
    return found.group(0)


def main():
    source_dir, module_js, module_wasm, output = (Path(argument) for argument in sys.argv[1:5])
    playground = source_dir / "playground"
    page = source_dir / "trace/page"
    viewer_html = (page / "page.html").read_text()
    programs = program_list(source_dir)
    sources = {name: program_sources(source_dir, name, folder) for name, folder in programs}
    fillings = {
        "@STYLE@": (page / "page.css").read_text() + (playground / "playground.css").read_text(),
        "@OPTIONS@": "\n".join('          <option value="%s">%s</option>' % (name, name) for name, _ in programs),
        "@CONTROLS@": section(viewer_html, r'<nav id="controls".*?</nav>'),
        "@MAIN@": section(viewer_html, r"<main>.*?</main>"),
        "@SOURCES@": for_a_script(json.dumps(sources)),
        "@MODULE_CODE@": plain_script(module_js.read_text(), "the module's script"),
        "@WORKER_CODE@": plain_script((playground / "worker.js").read_text(), "worker.js"),
        "@MODULE_BYTES@": base64.b64encode(module_wasm.read_bytes()).decode("ascii"),
        "@VIEWER@": plain_script((page / "page.js").read_text(), "page.js"),
        "@PLAYGROUND@": plain_script((playground / "playground.js").read_text(), "playground.js"),
    }
    template = (playground / "playground.html").read_text()
    # Each mark once, where it stands; what fills it is not looked at again.
    filled = re.sub("|".join(re.escape(mark) for mark in fillings), lambda mark: fillings[mark.group(0)], template)
    output.write_text(filled)


if __name__ == "__main__":
    main()
