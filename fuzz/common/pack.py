#!/usr/bin/env python3
"""Packs files into one fuzz input of the form fuzz::takePart reads: a
selector byte, then each file but the last as a u16 (little-endian) length
and its bytes, then the last file's bytes as the rest. A missing file ("-")
is an empty part.

    fuzz/common/pack.py OUT SELECTOR FILE... LAST
"""
import struct
import sys


def read(name):
    if name == "-":
        return b""
    with open(name, "rb") as f:
        return f.read()


def main():
    out, selector, *files = sys.argv[1:]
    data = bytearray([int(selector, 0) & 0xFF])
    for name in files[:-1]:
        b = read(name)
        if len(b) > 0xFFFF:
            sys.exit(f"{name}: over 65535 bytes")
        data += struct.pack("<H", len(b)) + b
    if files:
        data += read(files[-1])
    with open(out, "wb") as f:
        f.write(data)


if __name__ == "__main__":
    main()
