#!/usr/bin/env python3
"""How far a header reaches: the share of the program's own source files (the
folders of KORVANE_FOLDERS; tests, benches, fuzz targets and tools left out)
that include it, directly or through other headers of ours. Python 3 standard
library only; scripts/test prints it for the environment object's header and
for the widget headers.

  scripts/header_reach.py [--list] [--direct] [--below FOLDER] [--in FOLDER...] [HEADER...]

HEADER     a repository path ("foundation/r_base.h"; default) or a folder ending
           in '/' for every header in it ("platform/vcl/"); several joined by '+'
           count as one ("platform/vcl/+ui/")
--below F  count only the sources of the folders that come before F in the layer
           order, F itself left out (--below ui/controls: the folders a widget
           should not reach)
--in F...  count only the sources of these folders (and their sub-folders)
--direct   count only sources that include the header themselves
--list     print every source reached, one a line, after the figure

Prints "<header>: reaches N of M sources (P %)". Exit status 0.
"""

import argparse
import functools
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_layering as cl  # noqa: E402  (the tree, its layers and include reader)


def production_sources(layers):
    return [p for p in cl.source_files()
            if not cl.outside_rules(p) and cl.layer_of(p, layers) is not None]


@functools.lru_cache(maxsize=None)
def reached(path):
    """The set of repository files that `path` includes, transitively."""
    out = set()
    todo = [path]
    while todo:
        f = todo.pop()
        for _, kind, name in cl.includes_of(f):
            if kind != '"':
                continue
            target = cl.resolve(f, name)
            if target and target not in out:
                out.add(target)
                todo.append(target)
    return frozenset(out)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("headers", nargs="*", default=["foundation/r_base.h"])
    ap.add_argument("--below", default=None)
    ap.add_argument("--in", dest="within", nargs="+", default=None)
    ap.add_argument("--direct", action="store_true")
    ap.add_argument("--list", action="store_true")
    args = ap.parse_args()
    layers = cl.layer_list()
    sources = production_sources(layers)
    if args.below:
        below = args.below.rstrip("/")
        if below not in layers:
            sys.exit(f"{args.below}: not a folder of KORVANE_FOLDERS")
        allowed = set(layers[:layers.index(below)])
        sources = [p for p in sources if cl.layer_of(p, layers) in allowed]
    if args.within:
        folders = [f.rstrip("/") + "/" for f in args.within]
        sources = [p for p in sources if p.startswith(tuple(folders))]
    for header in args.headers:
        targets = set()
        for part in header.split("+"):
            if part.endswith("/"):
                targets |= {p for p in cl.source_files() if p.startswith(part) and p.endswith(".h")}
            else:
                targets.add(part)
        def includes(p):
            if args.direct:
                return any(kind == '"' and cl.resolve(p, name) in targets
                           for _, kind, name in cl.includes_of(p))
            return bool(reached(p) & targets)
        hit = [p for p in sources if p not in targets and includes(p)]
        share = 100.0 * len(hit) / len(sources) if sources else 0.0
        scope = f" below {args.below}" if args.below else ""
        if args.within:
            scope += " of " + " ".join(args.within)
        if args.direct:
            scope += ", directly"
        print(f"{header}: reaches {len(hit)} of {len(sources)} sources{scope} ({share:.1f} %)")
        if args.list:
            for p in hit:
                print(f"  {p}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
