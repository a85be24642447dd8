#!/usr/bin/python3
"""Writes the lesson in one file: the site's page with everything it loads
inlined, so that it works opened straight from the disk (file:, no server),
handed out by mail or on a stick.

    single_file.py SITE-DIR OUT-FILE [--esbuild=PATH]

From SITE-DIR/index.html: each stylesheet becomes a <style>, each classic
script a <script> holding its text, the page's module (main.js and what it
imports) one inline module bundled by esbuild, the icon a data: address, and
the licence's link the licence's own text. The files the page fetches go into
TAKEAWAY_EMBEDDED (the name the page fetches: base64), which the page's fetch
seam reads before it would fetch: the pictures shared.js names, the program's
WebAssembly, the demo, the gallery's index with every order file it names,
and the load experiment's worker (its script and the batch's WebAssembly).
Anything named but missing, and anything the page loads that this script does
not know how to inline, stops the build with a message naming it.
"""

import base64
import html.parser
import json
import os
import re
import subprocess
import sys

# Fetched by the page beside the pictures and the gallery.
PAGE_FILES = ("takeaway.wasm", "sales.txt", "takeaway-batch.wasm")
GALLERY = "scenarios/index.json"
# A worker's script, embedded under its name: from a Blob it can load
# nothing beside it, so it is the scripts it would load followed by its own.
WORKERS = {"experiment-worker.js": ("takeaway-batch.js", "experiment-worker.js")}


class Refused(Exception):
    pass


def read(site, name):
    path = os.path.join(site, name)
    try:
        with open(path, "rb") as f:
            return f.read()
    except OSError as e:
        raise Refused("%s: %s (the page needs it)" % (path, e.strerror))


def script_text(data):
    """A script's text made safe inside <script>: no "</script" can end the
    element early and no "<!--" can start the parser's escaped mode. Both
    turn up only inside strings, patterns or comments, where "<\\/" and
    "<\\!" read the same."""
    text = data.decode("utf-8") if isinstance(data, bytes) else data
    text = re.sub(r"</(script)", r"<\\/\1", text, flags=re.IGNORECASE)
    return text.replace("<!--", "<\\!--")


def style_text(data, name):
    """A stylesheet's text made safe inside <style>: "<\\/" is CSS's escape of "</".
    One that loads another file would load nothing from the disk."""
    text = data.decode("utf-8")
    loads = re.search(r"@import|url\(\s*(?![\s\"']*data:)[^)]*\)", text)
    if loads:
        raise Refused("%s: %r loads a file this build does not inline" % (name, loads.group(0)))
    return re.sub(r"</(style)", r"<\\/\1", text, flags=re.IGNORECASE)


def shared_values(site):
    """shared.js's object, as the build wrote it (var TAKEAWAY_SHARED = {...};)."""
    text = read(site, "shared.js").decode("utf-8")
    start, end = text.find("{"), text.rfind("}")
    if start < 0 or end < start:
        raise Refused("%s: no TAKEAWAY_SHARED object" % os.path.join(site, "shared.js"))
    return json.loads(text[start:end + 1])


def embedded_names(site):
    """Every file the page fetches, by the name it fetches it under."""
    names = list(shared_values(site)["pictures"]) + list(PAGE_FILES)
    try:
        gallery = json.loads(read(site, GALLERY))
        scenarios = [s["name"] for s in gallery["scenarios"]]
    except (ValueError, KeyError, TypeError) as e:
        raise Refused("%s: not the gallery's index (%s)" % (os.path.join(site, GALLERY), e))
    names.append(GALLERY)
    names += ["scenarios/%s.txt" % s for s in scenarios]
    return names


def bundle(site, entry, esbuild):
    """The page's modules from entry, as one module's text."""
    path = os.path.join(site, entry)
    if not os.path.isfile(path):
        raise Refused("%s: missing (the page's module)" % path)
    done = subprocess.run([esbuild, path, "--bundle", "--format=esm", "--charset=utf8",
                           "--log-level=warning"], capture_output=True)
    if done.returncode != 0:
        raise Refused("esbuild could not bundle %s:\n%s" % (path, done.stderr.decode(errors="replace")))
    sys.stderr.write(done.stderr.decode(errors="replace"))
    return done.stdout


class Page(html.parser.HTMLParser):
    """index.html's text with the places of what it loads: (start, end,
    tag, attributes) of each <link>, <script> and <a href>."""

    def __init__(self, text):
        super().__init__(convert_charrefs=True)
        self.text = text
        self.lines = [0]
        for line in text.splitlines(keepends=True):
            self.lines.append(self.lines[-1] + len(line))
        self.found = []
        self.feed(text)
        self.close()

    def place(self):
        line, column = self.getpos()
        return self.lines[line - 1] + column

    def handle_starttag(self, tag, attrs):
        if tag in ("link", "script", "a", "img", "iframe", "source", "video", "audio"):
            start = self.place()
            end = start + len(self.get_starttag_text())
            if tag == "script":
                close = self.text.lower().find("</script>", end)
                end = close + len("</script>")
            self.found.append((start, end, tag, dict(attrs)))


def build(site, esbuild):
    text = read(site, "index.html").decode("utf-8")
    licence = read(site, "LICENSE.txt")
    table = {name: base64.b64encode(read(site, name)).decode("ascii")
             for name in embedded_names(site)}
    for name, parts in WORKERS.items():
        joined = b"\n".join(read(site, part) for part in parts)
        table[name] = base64.b64encode(joined).decode("ascii")
    embedded = ("<script>globalThis.TAKEAWAY_EMBEDDED = %s;</script>\n"
                % json.dumps(table, separators=(",", ":"), sort_keys=True))
    out, at, first_script = [], 0, True
    for start, end, tag, attrs in Page(text).found:
        out.append(text[at:start])
        at = end
        href, src = attrs.get("href"), attrs.get("src")
        if tag == "link" and attrs.get("rel") == "stylesheet":
            out.append("<style>\n%s</style>" % style_text(read(site, href), href))
        elif tag == "link" and attrs.get("rel") == "icon":
            out.append('<link rel="icon" type="%s" href="data:%s;base64,%s">'
                       % (attrs["type"], attrs["type"], base64.b64encode(read(site, href)).decode()))
        elif tag == "script" and src:
            if first_script:
                out.append(embedded)
                first_script = False
            if attrs.get("type") == "module":
                out.append('<script type="module">\n%s</script>'
                           % script_text(bundle(site, src, esbuild)))
            elif attrs.get("type", "text/javascript") == "text/javascript":
                out.append("<script>\n%s</script>" % script_text(read(site, src)))
            else:
                raise Refused("index.html: a script of type %r (%s)" % (attrs["type"], src))
        elif tag == "a" and href == "LICENSE.txt":
            # Beside the page there is no licence to open, and browsers open
            # no data: address a page links to: the link saves its text.
            out.append('<a href="data:text/plain;charset=utf-8;base64,%s" download="LICENSE.txt">'
                       % base64.b64encode(licence).decode())
        elif tag == "a" and not re.match(r"(https?:|#|mailto:)", href or "#"):
            raise Refused("index.html: a link to %r, which one file cannot hold" % href)
        elif tag not in ("a", "script") and (href or src):
            raise Refused("index.html: <%s> loads %r, which this build does not inline"
                          % (tag, href or src))
        else:
            out.append(text[start:end])
    out.append(text[at:])
    if first_script:
        raise Refused("index.html: no script to put the embedded files before")
    # The licence goes with the file, readable in its text too, after the doctype.
    page = "".join(out)
    notice = "<!--\n%s-->\n" % licence.decode("utf-8").replace("--", "- -")
    doctype = page.find("\n") + 1 if page.lower().startswith("<!doctype") else 0
    return page[:doctype] + notice + page[doctype:]


def main(argv):
    esbuild = "esbuild"
    args = []
    for a in argv[1:]:
        if a.startswith("--esbuild="):
            esbuild = a.split("=", 1)[1]
        else:
            args.append(a)
    if len(args) != 2:
        sys.exit("usage: single_file.py SITE-DIR OUT-FILE [--esbuild=PATH]")
    site, target = args
    try:
        page = build(site, esbuild)
    except Refused as e:
        sys.exit("single_file.py: %s" % e)
    data = page.encode("utf-8")
    temporary = target + ".part"
    with open(temporary, "wb") as f:
        f.write(data)
    os.replace(temporary, target)
    print("%s: %d bytes (%.1f MiB)" % (target, len(data), len(data) / 1048576))


if __name__ == "__main__":
    main(sys.argv)
