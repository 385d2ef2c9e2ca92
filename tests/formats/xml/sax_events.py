#!/usr/bin/env python3
"""Writes generated XML files and, beside each, the events Python's xml.sax
reports for it, one a line: "S name", "A name=value" (in document order),
"T text" (the element's text runs joined, trimmed, line breaks as blanks,
only when not empty) and "E name". Used by the tokenizer's tests.

usage: sax_events.py <folder> <count> <seed>
"""
import random
import sys
import xml.sax
import xml.sax.handler

NAMES = ["a", "trkpt", "Placemark", "gpx:wpt", "n\u00e4me", "\u5730\u56f3", "x-y.z", "_q"]
WORDS = ["plain", "A & B", "x < y", "q \"quoted\"", "it's", "caf\u00e9", "\u2603 snow",
         "tab\there", "two\nlines", "]]", ">", "&#65;", "  padded  "]


def esc(s, quote):
    s = s.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")
    if quote:
        s = s.replace(quote, "&quot;" if quote == '"' else "&apos;")
    return s


def text_piece(r):
    kind = r.randrange(5)
    w = r.choice(WORDS)
    if kind == 0:
        return esc(w, None).replace("A", "&#65;", 1)
    if kind == 1 and "]]>" not in w:
        return "<![CDATA[" + w.replace("\t", " ").strip() + "]]>"
    if kind == 2:
        return "<!-- " + w.replace("-", "_") + " -->"
    return esc(w, None)


def element(r, depth, out):
    name = r.choice(NAMES)
    attrs = []
    used = set()
    for _ in range(r.randrange(4)):
        an = r.choice(["lat", "lon", "k", "v", "id", "n\u00e4me"])
        if an in used:
            continue
        used.add(an)
        q = r.choice(['"', "'"])
        sep = r.choice([" ", "\n", "\t", "\r\n  "])
        attrs.append(sep + an + "=" + q + esc(r.choice(WORDS).replace("\n", " ").replace("\t", " "), q) + q)
    head = "<" + name + "".join(attrs)
    if depth > 3 or r.random() < 0.2:
        out.append(head + r.choice(["/>", " />"]))
        return
    out.append(head + r.choice([">", " >", "\n>"]))
    for _ in range(r.randrange(4)):
        if r.random() < 0.5:
            out.append(text_piece(r))
        else:
            element(r, depth + 1, out)
    out.append("</" + name + ">")


class Events(xml.sax.handler.ContentHandler):
    def __init__(self):
        super().__init__()
        self.lines = []
        self.text = []

    def flush(self):
        t = "".join(self.text).replace("\n", " ").strip(" \t\r\n")
        if t:
            self.lines.append("T " + t)
        self.text = []

    def startElement(self, name, attrs):
        self.flush()
        self.lines.append("S " + name)
        for k in attrs.getNames():
            self.lines.append("A " + k + "=" + attrs.getValue(k).replace("\n", " "))

    def endElement(self, name):
        self.flush()
        self.lines.append("E " + name)

    def characters(self, content):
        self.text.append(content)


def main():
    folder, count, seed = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    r = random.Random(seed)
    for i in range(count):
        out = []
        element(r, 0, out)
        body = ""
        for piece in out:
            body += piece + r.choice(["", "\n", "\r\n", "  "])
        doc = '<?xml version="1.0" encoding="UTF-8"?>\r\n<!-- generated -->\n<root>' + body + "</root>\n"
        path = "%s/gen%02d.xml" % (folder, i)
        with open(path, "wb") as f:
            f.write(doc.encode("utf-8"))
        h = Events()
        parser = xml.sax.make_parser()
        parser.setFeature(xml.sax.handler.feature_namespaces, False)
        parser.setFeature(xml.sax.handler.feature_external_ges, False)
        parser.setContentHandler(h)
        parser.parse(path)
        with open(path + ".events", "w", encoding="utf-8") as f:
            f.write("\n".join(h.lines) + "\n")


main()
