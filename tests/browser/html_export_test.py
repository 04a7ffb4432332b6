#!/usr/bin/env python3
"""The HTML export read by real parsers: html5lib in strict mode (any parse
error fails) and headless Chromium, which is started here, dumps the DOM it
built (every line and every anchor must be in it) and takes a screenshot.

Usage: html_export_test.py QUENDAL_BINARY
"""
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile


def fail(message):
    print("FAIL: " + message, file=sys.stderr)
    sys.exit(1)


def record(text, length=None, slots=()):
    """A converted line: the lead cell 0, then the text (CP437 bytes)."""
    body = b"\0" + text
    r = bytearray(100)
    r[0] = 1
    r[1] = len(body) if length is None else length
    r[2:2 + min(80, len(body))] = body[:80]
    for i, (target, start, count) in enumerate(slots):
        struct.pack_into("<iBB", r, 82 + 6 * i, target, start, count)
    return bytes(r)


def main():
    if len(sys.argv) != 2:
        fail("usage: html_export_test.py QUENDAL_BINARY")
    quendal = sys.argv[1]
    try:
        import html5lib
    except ImportError:
        fail("the Python module html5lib is missing (Debian package python3-html5lib; tools/setup installs it)")
    browser = shutil.which("chromium") or shutil.which("chromium-browser")
    if not browser:
        fail("chromium is not installed (Debian package chromium; tools/setup installs it)")

    work = tempfile.mkdtemp(prefix="quendal-html-")
    try:
        # 40 lines: links to places, a program button, a page break, a link
        # past the end, a hostile line, CP437 glyphs and control bytes.
        recs = [record(b"Line %d of the document" % n) for n in range(1, 41)]
        recs[0] = record(b"Contents: chapter two, run the listing", slots=[(20, 12, 11), (-1, 33, 7)])
        recs[1] = record(b"<script>alert('x')</script> & \"q\" <b>bold?</b> \x1b[31m \x07 end")
        recs[2] = record(b"\x82t\xe9 \xb0\xb1\xb2 \xc9\xcd\xbb \x01\x02 \x7f", slots=[(40, 2, 3)])
        recs[5] = b"\x01\x02\x00\x0c" + bytes(96)  # page break
        recs[6] = record(b"Broken link here", slots=[(99, 2, 6)])
        recs[19] = record(b"Chapter two", slots=[(1, 2, 7)])
        doc = os.path.join(work, "doc <&> \"1\".qdv")
        with open(doc, "wb") as f:
            f.write(b"".join(recs))
        out = os.path.join(work, "doc.html")
        run = subprocess.run([quendal, "export", "--html", "-o", out, doc],
                             stdin=subprocess.DEVNULL, capture_output=True, timeout=60)
        if run.returncode != 0:
            fail("quendal export failed: %r" % run.stderr)
        with open(out, "rb") as f:
            data = f.read()

        # Strict parsing: the first parse error raises.
        parser = html5lib.HTMLParser(strict=True, namespaceHTMLElements=False)
        try:
            tree = parser.parse(data)
        except Exception as e:  # html5lib's ParseError
            fail("html5lib strict parse: %s" % e)
        if tree.find(".//script") is not None:
            fail("a script element was made from the document's text")
        ids = [e.get("id") for e in tree.iter() if e.get("id")]
        if ids != ["L%d" % n for n in range(1, 41)]:
            fail("line ids: %r" % ids)
        hrefs = [e.get("href") for e in tree.iter("a")]
        if sorted(hrefs) != sorted(["#L20", "#L40", "#L1"]):
            fail("anchors: %r" % hrefs)
        for h in hrefs:
            if h[1:] not in ids:
                fail("href %s has no id" % h)
        line2 = "".join(tree.find(".//div[@id='L2']").itertext())
        if "<script>alert('x')</script> & \"q\" <b>bold?</b> \u2190[31m \u2022 end" not in line2:
            fail("the hostile line does not read as text: %r" % line2)
        buttons = tree.findall(".//button")
        if [b.get("title") for b in buttons] != ["listing"] or buttons[0].get("type") != "button":
            fail("program buttons: %r" % [(b.attrib, b.text) for b in buttons])
        if tree.find(".//div[@id='L6']/hr") is None:
            fail("the page break is not a rule")
        if tree.find(".//title").text != "doc <&> \"1\".qdv":
            fail("title: %r" % tree.find(".//title").text)

        # The browser: its own profile folder; as root it needs --no-sandbox.
        flags = ["--headless", "--disable-gpu", "--no-first-run", "--user-data-dir=" + os.path.join(work, "profile"),
                 "--window-size=1000,800", "--hide-scrollbars"]
        if os.geteuid() == 0:
            flags.append("--no-sandbox")
        url = "file://" + out
        try:
            dom = subprocess.run([browser] + flags + ["--dump-dom", url], stdin=subprocess.DEVNULL,
                                 capture_output=True, timeout=90)
        except (OSError, subprocess.TimeoutExpired) as e:
            fail("chromium could not be run: %s" % e)
        if dom.returncode != 0 or not dom.stdout:
            fail("chromium --dump-dom failed (status %d): %s" % (dom.returncode, dom.stderr.decode(errors="replace")[-2000:]))
        text = dom.stdout.decode("utf-8")
        dom_ids = re.findall(r'id="(L\d+)"', text)
        if dom_ids != ["L%d" % n for n in range(1, 41)]:
            fail("the browser's DOM lacks lines: %r" % dom_ids)
        dom_hrefs = re.findall(r'href="(#L\d+)"', text)
        if sorted(dom_hrefs) != sorted(hrefs):
            fail("the browser's DOM anchors: %r" % dom_hrefs)
        if "<script>alert" in text:
            fail("the browser made a script element")
        shot = os.path.join(work, "shot.png")
        snap = subprocess.run([browser] + flags + ["--screenshot=" + shot, url + "#L20"],
                              stdin=subprocess.DEVNULL, capture_output=True, timeout=90)
        if snap.returncode != 0 or not os.path.exists(shot):
            fail("chromium --screenshot failed: %s" % snap.stderr.decode(errors="replace")[-2000:])
        with open(shot, "rb") as f:
            png = f.read()
        if not png.startswith(b"\x89PNG\r\n\x1a\n") or len(png) < 2000:
            fail("the screenshot is not a picture (%d bytes)" % len(png))
        keep = os.environ.get("QUENDAL_KEEP_SCREENSHOT")
        if keep:
            shutil.copy(shot, keep)
        print("ok: html5lib strict parse, Chromium DOM with %d lines and %d anchors, screenshot %d bytes"
              % (len(dom_ids), len(dom_hrefs), len(png)))
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
