#!/usr/bin/env python3
"""The layering checks that scripts/test runs before it builds, and CTest runs
as tests of their own (tests/CMakeLists.txt). Python 3 standard library only.

  scripts/check_layering.py [includes|headers|widgets|format|links|all]...

includes  An #include "x/..." of a folder that comes after the including file's
          folder in KORVANE_FOLDERS (the root CMakeLists.txt, the one list of
          layers, lowest first) fails. A sub-folder (platform/gdi, styles/legacy)
          is a layer of its own. A source file outside every listed folder fails.
headers   An #include <...> outside platform/ of a header that is not part of
          the C++ standard library fails: operating-system and third-party
          headers belong behind the platform layer.
widgets   An #include of a widget header (platform/vcl/, ui/, a subsystem's
          panels in a .../ui layer such as tables/ui) in a file of an
          engine folder (KORVANE_WIDGET_FREE of the root CMakeLists.txt) fails:
          engines report progress, ask for a cancel and give their errors
          through foundation's interfaces, and a panel of a subsystem lives in
          its ui/ sub-folder (tables/ui ...), a layer of its own.
format    Every tracked .cpp/.h file must be as clang-format leaves it (the
          project's .clang-format).
links     `cmake --graphviz` of a configure of the source tree (in a temporary
          folder, nothing built): a cycle among our kv_* libraries fails, and
          so does a library linking the library of a later layer.

tests/, bench/, fuzz/ and tools/ are outside the includes and headers rules: they
set up and judge the program with whatever the system offers.

Exceptions to the includes and headers rules are listed, each with its reason,
in scripts/layering_allow.txt; the link rules have no exceptions. Every problem is
printed as file:line, the rule broken and how to fix it. Exit status: 0 when
every check asked for passes, 1 when one fails, 2 when a check cannot run.
"""

import argparse
import concurrent.futures
import fnmatch
import os
import re
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
ALLOW_FILE = "scripts/layering_allow.txt"
# Folders whose code is outside the includes and headers rules.
OUTSIDE = ("tests/", "bench/", "fuzz/", "tools/")
SOURCE_EXT = (".cpp", ".h", ".hpp", ".cc", ".c")

# The C++20 standard library headers (with the C library's <cxxx> forms and the
# C++23 headers g++ 12 knows). The C forms (<stdio.h>, <locale.h> ...) are left
# out on purpose: in our code they come with POSIX additions.
STANDARD_HEADERS = frozenset("""
algorithm any array atomic barrier bit bitset charconv chrono codecvt compare
complex concepts condition_variable coroutine deque exception execution expected
filesystem format forward_list fstream functional future initializer_list iomanip
ios iosfwd iostream istream iterator latch limits list locale map memory
memory_resource mutex new numbers numeric optional ostream queue random ranges
ratio regex scoped_allocator semaphore set shared_mutex source_location span
spanstream sstream stack stacktrace stdexcept stop_token streambuf string
string_view strstream syncstream system_error thread tuple type_traits typeindex
typeinfo unordered_map unordered_set utility valarray variant vector version
cassert cctype cerrno cfenv cfloat cinttypes climits clocale cmath csetjmp
csignal cstdarg cstddef cstdint cstdio cstdlib cstring ctime cuchar cwchar cwctype
""".split())

INCLUDE_RE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


class Problems:
    """Problems of one check, printed as they are found."""

    def __init__(self, check):
        self.check = check
        self.count = 0

    def add(self, where, rule, fix):
        self.count += 1
        print(f"{where}: [{self.check}] {rule}\n    fix: {fix}")


# ---------------------------------------------------------------------------
# The tree


def cmake_list(name, required=True):
    """A set(NAME ...) list of the root CMakeLists.txt."""
    path = os.path.join(ROOT, "CMakeLists.txt")
    with open(path, encoding="utf-8") as f:
        text = "\n".join(line.split("#", 1)[0] for line in f)
    m = re.search(r"set\s*\(\s*" + name + r"\s+([^)]*)\)", text)
    if not m:
        if required:
            raise SystemExit(f"{path}: no set({name} ...): cannot read the layers")
        return []
    return m.group(1).split()


def layer_list():
    """KORVANE_FOLDERS of the root CMakeLists.txt, lowest first."""
    return cmake_list("KORVANE_FOLDERS")


def source_files():
    """Tracked source files, relative to the root with '/' separators."""
    files = None
    try:
        top = subprocess.run(["git", "rev-parse", "--show-toplevel"], cwd=ROOT,
                             capture_output=True, text=True, check=True).stdout.strip()
        if os.path.realpath(top) == os.path.realpath(ROOT):
            out = subprocess.run(["git", "ls-files", "-z", "--cached"], cwd=ROOT,
                                 capture_output=True, check=True).stdout
            files = [p for p in out.decode("utf-8").split("\0") if p]
    except (OSError, subprocess.CalledProcessError):
        pass
    if files is None:  # not a checkout of its own: every file in the tree
        files = []
        for d, subdirs, names in os.walk(ROOT):
            subdirs[:] = [s for s in subdirs if not s.startswith((".", "build"))]
            rel = os.path.relpath(d, ROOT)
            files += [os.path.normpath(os.path.join(rel, n)).replace(os.sep, "/")
                      for n in names]
    return sorted(p for p in files
                  if p.endswith(SOURCE_EXT) and os.path.isfile(os.path.join(ROOT, p)))


def layer_of(path, layers):
    """The listed folder that holds `path` most closely; None when none does."""
    best = None
    for folder in layers:
        if path.startswith(folder + "/") and (best is None or len(folder) > len(best)):
            best = folder
    return best


def includes_of(path):
    """(line number, kind '<' or '"', name) of each #include of a file."""
    found = []
    with open(os.path.join(ROOT, path), encoding="utf-8", errors="replace") as f:
        in_comment = False
        for n, line in enumerate(f, 1):
            if in_comment:
                if "*/" not in line:
                    continue
                line = line.split("*/", 1)[1]
                in_comment = False
            m = INCLUDE_RE.match(line)
            if m:
                found.append((n, m.group(1), m.group(2)))
            elif "/*" in line and "*/" not in line.split("/*", 1)[1]:
                in_comment = True
    return found


def resolve(includer, name):
    """The repository path a quoted include names; None when it names no file
    of ours (a system or third-party header)."""
    for base in (os.path.dirname(includer), ""):
        p = os.path.normpath(os.path.join(base, name)).replace(os.sep, "/")
        if not p.startswith("../") and os.path.isfile(os.path.join(ROOT, p)):
            return p
    return None


# ---------------------------------------------------------------------------
# The allow-list


class AllowList:
    """scripts/layering_allow.txt: one exception a line,
         <rule> <what> <where> <reason...>
    rule: include or widget (what: the included path) or header (what: the
    header name);
    what: a pattern (fnmatch: '*' also crosses '/');
    where: a file, or a folder ending in '/' for the files of that layer;
    reason: required."""

    def __init__(self, layers):
        self.layers = layers
        self.entries = []
        self.errors = []
        path = os.path.join(ROOT, ALLOW_FILE)
        if not os.path.isfile(path):
            return
        with open(path, encoding="utf-8") as f:
            for n, line in enumerate(f, 1):
                text = line.strip()
                if not text or text.startswith("#"):
                    continue
                parts = text.split(None, 3)
                if len(parts) < 4 or parts[0] not in ("include", "header", "widget"):
                    self.errors.append((f"{ALLOW_FILE}:{n}",
                                        "an entry is <include|header|widget> <what> <where> "
                                        "<reason>"))
                    continue
                self.entries.append({"line": n, "rule": parts[0], "what": parts[1],
                                     "where": parts[2], "reason": parts[3], "used": False})

    def _where(self, pattern, path):
        if pattern.endswith("/"):
            folder = pattern[:-1]
            return layer_of(path, self.layers) == folder or os.path.dirname(path) == folder
        return fnmatch.fnmatchcase(path, pattern)

    def allows(self, rule, what, path):
        for e in self.entries:
            if (e["rule"] == rule and fnmatch.fnmatchcase(what, e["what"])
                    and self._where(e["where"], path)):
                e["used"] = True
                return True
        return False

    def report(self, rule, problems):
        for where, text in self.errors:
            problems.add(where, f"malformed allow-list entry: {text}",
                         "give the rule, the header or path, the file or folder/ and a reason")
        for e in self.entries:
            if e["rule"] == rule and not e["used"]:
                print(f"{ALLOW_FILE}:{e['line']}: note: exception no longer needed "
                      f"({e['what']} in {e['where']}); remove it")


def outside_rules(path):
    return path.startswith(OUTSIDE)


# ---------------------------------------------------------------------------
# The checks


def check_includes(args):
    problems = Problems("include-layering")
    layers = layer_list()
    order = {folder: i for i, folder in enumerate(layers)}
    allow = AllowList(layers)
    for path in source_files():
        if outside_rules(path):
            continue
        own = layer_of(path, layers)
        if own is None:
            problems.add(f"{path}:1", "source file outside every folder of KORVANE_FOLDERS",
                         "add its folder to KORVANE_FOLDERS in the root CMakeLists.txt at its "
                         "place in the layer order, or move the file into its subsystem")
            continue
        for n, kind, name in includes_of(path):
            if kind != '"':
                continue
            target = resolve(path, name)
            other = layer_of(target, layers) if target else None
            if other is None or order[other] <= order[own]:
                continue
            if allow.allows("include", target, path):
                continue
            problems.add(f"{path}:{n}",
                         f'#include "{name}": {own}/ includes {other}/, a later layer '
                         f"(a folder includes only folders before it in KORVANE_FOLDERS)",
                         f"move the code to the layer it needs, pass it down through an "
                         f"interface of {own}/, or list it in {ALLOW_FILE}: "
                         f"include {target} {path} <reason>")
    allow.report("include", problems)
    return problems.count


def check_headers(args):
    problems = Problems("os-header")
    layers = layer_list()
    allow = AllowList(layers)
    for path in source_files():
        if outside_rules(path) or path.startswith("platform/"):
            continue
        for n, kind, name in includes_of(path):
            if kind == '"' and resolve(path, name) is not None:
                continue
            if kind == "<" and name in STANDARD_HEADERS:
                continue
            if allow.allows("header", name, path):
                continue
            shown = f"<{name}>" if kind == "<" else f'"{name}"'
            problems.add(f"{path}:{n}",
                         f"#include {shown}: an operating-system or third-party header outside "
                         f"platform/ (only the C++ standard library is open to every folder)",
                         f"use or add a platform/ interface for it, or list it in {ALLOW_FILE}: "
                         f"header {name} {path} <reason>")
    allow.report("header", problems)
    return problems.count


def is_widget_layer(layer):
    """The widget set (platform/vcl), the toolkit (ui/...) and a subsystem's
    panels (a layer named .../ui)."""
    return layer is not None and (layer == "platform/vcl" or layer.startswith("ui/")
                                  or layer.endswith("/ui"))


def check_widgets(args):
    problems = Problems("widget")
    layers = layer_list()
    engines = set(cmake_list("KORVANE_WIDGET_FREE", required=False))
    allow = AllowList(layers)
    for path in source_files():
        if outside_rules(path) or layer_of(path, layers) not in engines:
            continue
        for n, kind, name in includes_of(path):
            target = resolve(path, name) if kind == '"' else None
            if target is None or not is_widget_layer(layer_of(target, layers)):
                continue
            if allow.allows("widget", target, path):
                continue
            problems.add(f"{path}:{n}",
                         f'#include "{name}": a widget header in {layer_of(path, layers)}/, an '
                         f"engine folder (KORVANE_WIDGET_FREE)",
                         f"report progress and cancels through foundation/r_progress.h, errors "
                         f"through the error path, move a panel class to its subsystem's ui/ "
                         f"folder, or list it in {ALLOW_FILE}: widget {target} {path} <reason>")
    allow.report("widget", problems)
    return problems.count


def check_format(args):
    problems = Problems("format")
    tool = args.clang_format or shutil.which("clang-format")
    if not tool:
        print("clang-format not found: install it (scripts/deps installs every tool the checks "
              "need)", file=sys.stderr)
        return None
    if not os.path.isfile(os.path.join(ROOT, ".clang-format")):
        print("no .clang-format at the top of the tree", file=sys.stderr)
        return None
    files = [p for p in source_files() if p.endswith((".cpp", ".h"))]
    first = {}
    places = {}
    line_re = re.compile(r"^(.+?):(\d+):\d+: (?:error|warning): code should be clang-formatted")

    def run(batch):
        return batch, subprocess.run([tool, "--dry-run", "--Werror", "--style=file"] + batch,
                                     cwd=ROOT, capture_output=True, text=True, errors="replace")

    batches = [files[i:i + 40] for i in range(0, len(files), 40)]
    workers = min(4, os.cpu_count() or 1)
    with concurrent.futures.ThreadPoolExecutor(max_workers=workers) as pool:
        results = list(pool.map(run, batches))
    for batch, r in results:
        for line in r.stderr.splitlines():
            m = line_re.match(line)
            if m:
                f = os.path.relpath(os.path.join(ROOT, m.group(1)), ROOT).replace(os.sep, "/")
                first.setdefault(f, int(m.group(2)))
                places[f] = places.get(f, 0) + 1
        if r.returncode != 0 and not any(f in first for f in batch):
            print(f"clang-format failed:\n{r.stderr}", file=sys.stderr)
            return None
    for f in sorted(first):
        problems.add(f"{f}:{first[f]}",
                     f"not formatted as .clang-format says ({places[f]} place(s))",
                     f"clang-format -i {f}")
    return problems.count


def library_folders(layers):
    """kv_* library name -> (folder, its CMakeLists.txt text lines)."""
    libs = {}
    for folder in layers:
        path = os.path.join(ROOT, folder, "CMakeLists.txt")
        if not os.path.isfile(path):
            continue
        with open(path, encoding="utf-8") as f:
            lines = f.read().splitlines()
        for line in lines:
            m = re.match(r"\s*korvane_library\s*\(\s*(\S+)", line)
            if m:
                libs[m.group(1)] = (folder, lines)
    return libs


def link_graph(args):
    """{library: set(libraries it links)} of our kv_* libraries, from cmake --graphviz."""
    cmake = args.cmake or shutil.which("cmake")
    if not cmake:
        print("cmake not found", file=sys.stderr)
        return None
    with tempfile.TemporaryDirectory(prefix="kv-links-") as tmp:
        dot = os.path.join(tmp, "links.dot")
        cmd = [cmake, "-S", ROOT, "-B", os.path.join(tmp, "build"), f"--graphviz={dot}",
               "-DKORVANE_TESTS=OFF", "-DKORVANE_BENCH=OFF"]
        if shutil.which("ninja"):
            cmd += ["-G", "Ninja"]
        r = subprocess.run(cmd, capture_output=True, text=True, errors="replace")
        if r.returncode != 0 or not os.path.isfile(dot):
            print(f"cmake could not configure the tree:\n{r.stdout}{r.stderr}", file=sys.stderr)
            return None
        with open(dot, encoding="utf-8") as f:
            text = f.read()
    names = dict(re.findall(r'"(node\d+)"\s*\[\s*label\s*=\s*"([^"]+)"', text))
    graph = {}
    for a, b in re.findall(r'"(node\d+)"\s*->\s*"(node\d+)"', text):
        la, lb = names.get(a, ""), names.get(b, "")
        if la.startswith("kv_") and lb.startswith("kv_"):
            graph.setdefault(la, set()).add(lb)
            graph.setdefault(lb, set())
    for label in names.values():
        if label.startswith("kv_"):
            graph.setdefault(label, set())
    return graph


def cycles(graph):
    """One cycle (a list of libraries, first repeated last) for each strongly
    connected group of more than one library, or a library linking itself."""
    index, low, on_stack, stack, groups = {}, {}, set(), [], []
    counter = [0]

    def visit(v):  # Tarjan, iterative so a deep graph cannot overflow
        work = [(v, iter(sorted(graph[v])))]
        index[v] = low[v] = counter[0]
        counter[0] += 1
        stack.append(v)
        on_stack.add(v)
        while work:
            node, it = work[-1]
            advanced = False
            for w in it:
                if w not in index:
                    index[w] = low[w] = counter[0]
                    counter[0] += 1
                    stack.append(w)
                    on_stack.add(w)
                    work.append((w, iter(sorted(graph[w]))))
                    advanced = True
                    break
                if w in on_stack:
                    low[node] = min(low[node], index[w])
            if advanced:
                continue
            work.pop()
            if work:
                low[work[-1][0]] = min(low[work[-1][0]], low[node])
            if low[node] == index[node]:
                group = []
                while True:
                    w = stack.pop()
                    on_stack.discard(w)
                    group.append(w)
                    if w == node:
                        break
                groups.append(group)

    for v in sorted(graph):
        if v not in index:
            visit(v)
    found = []
    for group in groups:
        members = set(group)
        start = min(group)
        if len(group) == 1 and start not in graph[start]:
            continue
        # the shortest way from start back to itself inside the group
        prev, queue, seen = {}, [start], {start}
        end = None
        while queue and end is None:
            nxt = []
            for v in queue:
                for w in sorted(graph[v]):
                    if w == start:
                        end = v
                        break
                    if w in members and w not in seen:
                        seen.add(w)
                        prev[w] = v
                        nxt.append(w)
                if end is not None:
                    break
            queue = nxt
        path = [start]
        v = end
        while v is not None and v != start:
            path.insert(1, v)
            v = prev.get(v)
        found.append(path + [start])
    return found


def check_links(args):
    problems = Problems("link-cycle")
    graph = link_graph(args)
    if graph is None:
        return None
    layers = layer_list()
    order = {folder: i for i, folder in enumerate(layers)}
    libs = library_folders(layers)

    def rank(lib):
        folder = libs.get(lib, (None, []))[0]
        return order.get(folder, -1)

    def link_line(a, b):
        """The line of a's CMakeLists.txt that names b; 1 when none does."""
        lines = libs.get(a, (None, []))[1]
        return next((i for i, t in enumerate(lines, 1) if re.search(rf"\b{b}\b", t)), 1)

    reported = set()
    for cycle in cycles(graph):
        text = " -> ".join(cycle)
        print(f"link cycle: {text}")
        edges = list(zip(cycle, cycle[1:]))
        # the links against the layer order are the ones to remove
        upward = [(a, b) for a, b in edges if rank(b) > rank(a) >= 0]
        for a, b in upward or edges:
            folder = libs.get(a, (None, []))[0]
            where = f"{folder}/CMakeLists.txt" if folder else f"(library {a})"
            line = link_line(a, b)
            later = " (a later layer)" if (a, b) in upward else ""
            problems.add(f"{where}:{line}", f"{a} links {b}{later}, closing the link cycle {text}",
                         f"a library links only the libraries of the folders before it: move "
                         f"what {a} needs from {b} down, or hand it in through an interface; "
                         f"a link cycle has no allow-list")
            reported.add((a, b))
    # A link to a later layer is wrong even before it closes a cycle.
    problems.check = "link-order"
    for a in sorted(graph):
        for b in sorted(graph[a]):
            if (a, b) in reported or not rank(b) > rank(a) >= 0:
                continue
            problems.add(f"{libs[a][0]}/CMakeLists.txt:{link_line(a, b)}",
                         f"{a} links {b}, a later layer",
                         f"a library links only the libraries of the folders before it: move "
                         f"what {a} needs from {b} down, or hand it in through an interface")
    return problems.count


CHECKS = {"includes": check_includes, "headers": check_headers, "widgets": check_widgets,
          "format": check_format, "links": check_links}


def main():
    p = argparse.ArgumentParser(description=__doc__,
                                formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("checks", nargs="*", default=["all"],
                   choices=list(CHECKS) + ["all"], metavar="check",
                   help="includes, headers, widgets, format, links or all (the default)")
    p.add_argument("--root", help="the source tree (default: the one holding this script)")
    p.add_argument("--cmake", help="the cmake program (default: from PATH)")
    p.add_argument("--clang-format", dest="clang_format",
                   help="the clang-format program (default: from PATH)")
    args = p.parse_args()
    if args.root:
        global ROOT
        ROOT = os.path.abspath(args.root)
    names = list(CHECKS) if "all" in args.checks else args.checks
    status = 0
    for name in names:
        count = CHECKS[name](args)
        if count is None:
            print(f"check {name}: could not run")
            status = max(status, 2)
        elif count:
            print(f"check {name}: {count} problem(s)")
            status = max(status, 1)
        else:
            print(f"check {name}: ok")
    return status


if __name__ == "__main__":
    sys.exit(main())
