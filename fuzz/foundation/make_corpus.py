#!/usr/bin/env python3
"""Writes the seed corpora of the zip and gzip fuzz targets: small archives
made by Python's zipfile and gzip modules (the standard writers), including
entries that extraction must refuse.

    fuzz/foundation/make_corpus.py fuzz/foundation/corpus
"""
import gzip
import io
import os
import stat
import sys
import zipfile

out = sys.argv[1]
os.makedirs(f"{out}/zip", exist_ok=True)
os.makedirs(f"{out}/gzip", exist_ok=True)
text = b"[main]\r\ntitle=Survey\r\n" * 8


def archive(name, entries, compression=zipfile.ZIP_DEFLATED, **kw):
    with zipfile.ZipFile(f"{out}/zip/{name}", "w", compression, **kw) as z:
        for entry, data in entries:
            if isinstance(entry, zipfile.ZipInfo):
                z.writestr(entry, data)
            else:
                z.writestr(entry, data)


archive("plain.zip", [("a.txt", text), ("sub/b.bin", bytes(range(256))), ("sub/deeper/", b"")])
archive("stored.zip", [("a.txt", text), ("c d", b"")], zipfile.ZIP_STORED)
archive("empty.zip", [])
archive("escape.zip", [("../evil.txt", b"x")])
archive("absolute.zip", [("/tmp/evil.txt", b"x")])
archive("backslash.zip", [("dir\\file.txt", b"x"), ("dir\\..\\..\\up.txt", b"y")])
link = zipfile.ZipInfo("link")
link.create_system = 3
link.external_attr = (stat.S_IFLNK | 0o777) << 16
archive("link.zip", [(link, b"/etc/passwd")])
archive("dup.zip", [("a.txt", b"1"), ("A.TXT", b"2"), ("a.txt/x", b"3")])
archive("bz.zip", [("a.txt", text)], zipfile.ZIP_BZIP2)
archive("zip64.zip", [("a.txt", text)], allowZip64=True)
with zipfile.ZipFile(f"{out}/zip/forced64.zip", "w", zipfile.ZIP_DEFLATED) as z:
    with z.open("big.txt", "w", force_zip64=True) as f:
        f.write(text)

with open(f"{out}/gzip/plain.gz", "wb") as f:
    f.write(gzip.compress(text, mtime=0))
with open(f"{out}/gzip/members.gz", "wb") as f:
    f.write(gzip.compress(b"first ", mtime=0) + gzip.compress(b"second", mtime=0))
with open(f"{out}/gzip/empty.gz", "wb") as f:
    f.write(gzip.compress(b"", mtime=0))
buf = io.BytesIO()
with gzip.GzipFile("named.txt", "wb", 9, buf, mtime=0) as g:
    g.write(bytes(range(256)) * 4)
with open(f"{out}/gzip/named.gz", "wb") as f:
    f.write(buf.getvalue())
with open(f"{out}/gzip/cut.gz", "wb") as f:
    f.write(gzip.compress(text, mtime=0)[:-6])
