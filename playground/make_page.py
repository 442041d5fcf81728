#!/usr/bin/env python3
"""Writes the playground's one page from its parts.

    make_page.py SOURCE_DIR SHOWN_SOURCES MODULE_JS MODULE_WASM OUTPUT

SOURCE_DIR is the project's folder: the page takes its template, style and scripts from
playground/ and the viewer's (controls, panes, style and script) from trace/page/.
SHOWN_SOURCES lists, one "program path" a line, the files of each program's code pane,
the ones the build puts into the program. The module's script and its bytes (in base64) stand in the page
as text that the page hands to its worker, so that the one file holds everything.
"""

import base64
import hashlib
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


def shown_sources(listing):
    """Each program's files, from the build's list, as the trace page holds them: one
    character per byte, as the record keeps its texts."""
    sources = {}
    for line in Path(listing).read_text().splitlines():
        program, path = line.split(" ", 1)
        path = Path(path)
        sources.setdefault(program, []).append({"name": path.name, "text": path.read_bytes().decode("latin-1")})
    return sources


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


def script_hash(text):
    """The source that a Content-Security-Policy gives for an inline script of this text."""
    return "'sha256-%s'" % base64.b64encode(hashlib.sha256(text.encode("utf-8")).digest()).decode("ascii")


def section(html, pattern):
    found = re.search(pattern, html, re.S)
    if found is None:
        sys.exit("make_page.py: trace/page/page.html has no " + pattern)
    return found.group(0)


def main():
    source_dir, listing, module_js, module_wasm, output = (Path(argument) for argument in sys.argv[1:6])
    playground = source_dir / "playground"
    page = source_dir / "trace/page"
    viewer_html = (page / "page.html").read_text()
    programs = program_list(source_dir)
    sources = shown_sources(listing)
    fillings = {
        "@STYLE@": (page / "page.css").read_text() + (playground / "playground.css").read_text(),
        "@OPTIONS@": "\n".join('          <option value="%s">%s</option>' % (name, name) for name, _ in programs),
        # The header's controls, and whatever stands under them before the header ends.
        "@CONTROLS@": section(viewer_html, r'<nav id="controls".*?(?=</header>)'),
        "@MAIN@": section(viewer_html, r"<main>.*?</main>"),
        "@SOURCES@": for_a_script(json.dumps(sources)),
        "@MODULE_CODE@": plain_script(module_js.read_text(), "the module's script"),
        "@WORKER_CODE@": plain_script((playground / "worker.js").read_text(), "worker.js"),
        "@MODULE_BYTES@": base64.b64encode(module_wasm.read_bytes()).decode("ascii"),
        "@VIEWER@": plain_script((page / "page.js").read_text(), "page.js"),
        "@PLAYGROUND@": plain_script((playground / "playground.js").read_text(), "playground.js"),
    }
    # The page's policy runs its two inline scripts, as the page holds them, and no other.
    fillings["@SCRIPT_HASHES@"] = " ".join(
        script_hash("\n" + fillings[mark] + "\n") for mark in ("@VIEWER@", "@PLAYGROUND@"))
    template = (playground / "playground.html").read_text()
    # Each mark once, where it stands; what fills it is not looked at again.
    filled = re.sub("|".join(re.escape(mark) for mark in fillings), lambda mark: fillings[mark.group(0)], template)
    output.write_text(filled)


if __name__ == "__main__":
    main()
