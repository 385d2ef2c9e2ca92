#!/usr/bin/env python3
"""Writes the seed corpora of the GML reader and tile index targets: the
product fixtures of the tests and hostile variants of them (deep nesting,
unterminated tags, long coordinate lists, srsDimension 0 and 99, "1e999"
and "nan" as coordinates, references cut short).

    fuzz/uk/make_gml_corpus.py fuzz/uk/corpus
"""
import os
import re
import sys

here = os.path.dirname(os.path.abspath(__file__))
src = open(os.path.join(here, "..", "..", "tests", "uk", "gml_fixture.cpp")).read()
fixtures = dict(re.findall(r'const char\* const (\w+) = R"\((.*?)\)";', src, re.S))
out = sys.argv[1]


def write(target, name, text):
    d = os.path.join(out, target)
    os.makedirs(d, exist_ok=True)
    with open(os.path.join(d, name), "w") as f:
        f.write(text)


def hostile(target, base):
    write(target, "plain.gml", base)
    write(target, "cut.gml", base[: len(base) // 2])
    write(target, "dim0.gml", re.sub(r"srsDimension=\"\d\"", 'srsDimension="0"', base) if "srsDimension" in base
          else base.replace("<gml:posList", '<gml:posList srsDimension="0"'))
    write(target, "dim99.gml", base.replace("<gml:posList", '<gml:posList srsDimension="99"')
          .replace("<gml:Polygon", '<gml:Polygon srsDimension="99"'))
    write(target, "huge.gml", re.sub(r"(<gml:(?:coordinates|posList|pos)[^>]*>)[0-9.]+", r"\g<1>1e999", base))
    write(target, "nan.gml", re.sub(r"(<gml:(?:coordinates|posList|pos)[^>]*>)[0-9.]+", r"\g<1>nan", base))
    write(target, "entity.gml", base.replace("</", "&am</", 1))
    write(target, "deep.gml", base.replace("<gml:", "<a>" * 2000 + "<gml:", 1))
    write(target, "long.gml", re.sub(r"(<gml:posList[^>]*>)", r"\g<1>" + "1 2 " * 5000, base, 1)
          .replace("<gml:coordinates>", "<gml:coordinates>" + "1,2 " * 5000, 1))


hostile("gml_master", fixtures["masterMapGml"])
hostile("gml_local", fixtures["vectorMapLocalGml"])
hostile("gml_openmap", fixtures["openMapGml"])
hostile("gml_generic", fixtures["inspireGml"])
write("gml_generic", "master.gml", fixtures["masterMapGml"])
write("vecdir_index", "plain.idx", "/tmp/a.dra,1.000000,2.000000,3.000000,4.000000,13\n")
write("vecdir_index", "quoted.idx", '"/tmp/a, ""b"".dra",1,2,3,4,14\n"/tmp/c.shp",x\n')
write("vecdir_index", "short.idx", "/tmp/x.gpkg\n\n,,,\n\"unterminated\n")
