#!/usr/bin/env python3
"""Lists the hooks of the program and fails on one that nothing sets.

  scripts/check_seams.py [--list] [--unset]

A hook is an `extern std::function` variable declared in a header of the
program (tests/, bench/, fuzz/ and tools/ are not the program), or a
`std::function` member declared in a header of a folder above the toolkit
(platform/ and ui/controls/ are the toolkit: their controls' events, like any
widget library's, are there for whoever wants them, and a control whose
event nobody takes is not a missing connection). A `std::function` type
named by `using` counts as `std::function`. A hook is set when program code other than its own declaration
assigns it (`name = ...`, `.name = ...`, `->name = ...`, `Class::name = ...`)
or initialises it with a callable where it is declared (for an `extern` or
static hook: where a source file defines it). A hook that nothing sets calls nothing in the
running program: the row, key or command behind it does nothing. Such a hook is
allowed only while the subsystem that will provide it is not built; it is then
named, with that subsystem, in scripts/seams_allow.txt:

  hookName   <subsystem number> <why it waits>

or, where one name is declared by several classes, `path/file.h:hookName`.
A library class's own event, raised for whoever wants to follow it (a reader's
per-object call, a view's scale change) and needed by no row, key or command of
the program, is named with the word `event` in place of the subsystem:

  hookName   event <what it reports>

like the toolkit controls' events, it calls nothing until some code takes it.
An entry that names a hook which is now set, or no hook at all, fails too, so
the list shrinks as subsystems land.

--list   print every hook with where it is declared and whether it is set
--unset  print only the hooks nothing sets (the allow list's candidates)
Exit status: 0 when every unset hook is allowed, 1 otherwise, 2 on bad usage.
Python 3 standard library only.
"""

import argparse
import bisect
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
ALLOW_FILE = "scripts/seams_allow.txt"
OUTSIDE = ("tests/", "bench/", "fuzz/", "tools/", "build", ".git/", "resources/", "docs/", "scripts/")
SOURCE_EXT = (".cpp", ".h")
TOOLKIT = ("platform/", "ui/controls/")

FUNC = "std::function<"
IDENT = re.compile(r"\s*([A-Za-z_][A-Za-z0-9_]*)\s*(=|;|\{|,|\))")


def program_files():
    out = []
    for dirpath, dirnames, filenames in os.walk(ROOT):
        rel = os.path.relpath(dirpath, ROOT)
        rel = "" if rel == "." else rel + "/"
        if rel and any(rel.startswith(o) for o in OUTSIDE):
            dirnames[:] = []
            continue
        dirnames[:] = [d for d in dirnames if not d.startswith(".") and not (rel + d + "/").startswith(OUTSIDE)]
        for f in filenames:
            if f.endswith(SOURCE_EXT):
                out.append(rel + f)
    return sorted(out)


# A comment, or a string or character literal (a backslash takes the next
# character; one left open runs to the end of the text).
TOKEN = re.compile(r"//[^\n]*|/\*.*?(?:\*/|\Z)|\"(?:\\.|[^\"\\])*\"?|'(?:\\.|[^'\\])*'?", re.S)


def strip_comments(text):
    # Comments out, string literals kept (their length does not matter here);
    # newlines kept so that line numbers still hold.
    def keep(m):
        t = m.group(0)
        if t.startswith("//"):
            return ""
        if t.startswith("/*"):
            return "\n" * t.count("\n")
        return t
    return TOKEN.sub(keep, text)


def declarations(path, text):
    """(name, line, initialiser) for each std::function declared in a header."""
    found = []
    pos = 0
    while True:
        k = text.find(FUNC, pos)
        if k < 0:
            return found
        depth, j = 1, k + len(FUNC)
        while j < len(text) and depth:
            if text[j] == "<":
                depth += 1
            elif text[j] == ">":
                depth -= 1
            j += 1
        pos = j
        # Skip uses that are not declarations of a variable or member: a
        # parameter (followed by ')' or ','), a return type (followed by a
        # name and '('), a template argument.
        m = IDENT.match(text, j)
        if not m:
            continue
        line_start = text.rfind("\n", 0, k) + 1
        before = text[line_start:k]
        if m.group(2) in ",)" or "(" in before.replace("std::function", ""):
            continue
        if re.search(r"\b(using|typedef|return)\b", before):
            continue
        init = ""
        if m.group(2) in "={":
            end = text.find(";", m.end())
            init = text[m.end():end].strip().rstrip("}").strip()
        found.append((m.group(1), text.count("\n", 0, k) + 1, init, "extern" in before,
                      bool(re.search(r"\b(extern|static)\b", before))))


ALIAS = re.compile(r"\busing\s+([A-Za-z_][A-Za-z0-9_]*)\s*=\s*std::function<")


def alias_declarations(text, aliases):
    """(name, line, initialiser) for each variable or member declared with a
    std::function alias: `extern Alias name;` or `Alias name = ...;` at the
    start of a line (parameters and return types are not)."""
    found = []
    pattern = re.compile(r"^[ \t]*(?:extern\s+|static\s+|inline\s+)*(%s)\s+([A-Za-z_][A-Za-z0-9_]*)\s*(=|;|\{)" %
                         "|".join(re.escape(a) for a in sorted(aliases)), re.M)
    for m in pattern.finditer(text):
        init = ""
        if m.group(3) in "={":
            end = text.find(";", m.end())
            init = text[m.end():end].strip().rstrip("}").strip()
        found.append((m.group(2), text.count("\n", 0, m.start()) + 1, init,
                      "extern" in m.group(0), bool(re.search(r"\b(extern|static)\b", m.group(0)))))
    return found


def main():
    ap = argparse.ArgumentParser(description="Hooks that nothing in the program sets.")
    ap.add_argument("--list", action="store_true")
    ap.add_argument("--unset", action="store_true")
    args = ap.parse_args()

    files = program_files()
    texts = {}
    for f in files:
        with open(os.path.join(ROOT, f), encoding="utf-8", errors="replace") as h:
            texts[f] = strip_comments(h.read())

    # Names that stand for a std::function type (`using TtableLister =
    # std::function<...>`): a variable or member of such a type is a hook too.
    aliases = set()
    for f in files:
        if f.endswith(".h"):
            for m in ALIAS.finditer(texts[f]):
                aliases.add(m.group(1))
    hooks = []  # (file, line, name, set_by_initialiser)
    extern_or_static = {}  # (file, line): defined out of line
    for f in files:
        if f.endswith(".h"):
            found = declarations(f, texts[f])
            if aliases:
                found += alias_declarations(texts[f], aliases)
            toolkit = f.startswith(TOOLKIT)
            for name, line, init, extern, outline in found:
                if toolkit and not extern:
                    continue
                callable_init = bool(init) and init not in ("nullptr", "{}", "")
                hooks.append((f, line, name, callable_init))
                extern_or_static[(f, line)] = outline

    names = sorted({h[2] for h in hooks})
    assigned = {n: [] for n in names}
    defined = {n: [] for n in names}  # out-of-line definitions with a callable initialiser
    if names:
        # Any name assigned, kept when it is a hook's (one alternation of every
        # hook's name is many times slower).
        pattern = re.compile(r"(?<![A-Za-z0-9_:])(?:[A-Za-z0-9_\]\)]\s*(?:\.|->)\s*|[A-Za-z_][A-Za-z0-9_]*::)?"
                             r"([A-Za-z_][A-Za-z0-9_]*)\s*=(?!=)")
        for f in files:
            text = texts[f]
            newlines = None
            for m in pattern.finditer(text):
                if m.group(1) not in assigned:
                    continue
                if newlines is None:
                    newlines = [i for i, c in enumerate(text) if c == "\n"]
                line = bisect.bisect_left(newlines, m.start()) + 1
                # The declaration's own initialiser is not an assignment;
                # the definition of an `extern` or static hook in a source
                # file is its declaration's initialiser, and counts when it
                # names a callable.
                before = text[text.rfind("\n", 0, m.start()) + 1:m.start()]
                if FUNC in before:
                    if f.endswith(".cpp") and not before.startswith((" ", "\t")):
                        end = text.find(";", m.end())
                        init = text[m.end():end].strip()
                        if init and init not in ("nullptr", "{}"):
                            defined[m.group(1)].append((f, line))
                    continue
                assigned[m.group(1)].append((f, line))

    allow = {}
    bad_allow = []
    allow_path = os.path.join(ROOT, ALLOW_FILE)
    if os.path.exists(allow_path):
        with open(allow_path, encoding="utf-8") as h:
            for n, raw in enumerate(h, 1):
                line = raw.split("#", 1)[0].strip()
                if not line:
                    continue
                parts = line.split(None, 2)
                if len(parts) < 3 or not (parts[1].isdigit() or parts[1] == "event"):
                    bad_allow.append("%s:%d: an entry is `hook subsystem why`, the subsystem a number "
                                     "(or `event` for a library class's own event)" % (ALLOW_FILE, n))
                    continue
                allow[parts[0]] = (n, parts[1], parts[2])

    unset = []
    for f, line, name, init in hooks:
        # An out-of-line definition initialises only hooks declared `extern`
        # or static (a header's member is not defined in a source file).
        init = init or (extern_or_static[(f, line)] and bool(defined[name]))
        is_set = init or bool(assigned[name])
        if args.list:
            where = "initialised" if init else (", ".join("%s:%d" % a for a in assigned[name][:3]) or "never set")
            print("%s:%d: %s: %s" % (f, line, name, where))
        if not is_set:
            unset.append((f, line, name))

    problems = list(bad_allow)
    used = set()
    for f, line, name in unset:
        key = f + ":" + name
        if key in allow:
            used.add(key)
        elif name in allow:
            used.add(name)
        else:
            problems.append("%s:%d: the hook `%s` is never set by the program: bind it in app/ at start-up, or, "
                            "while the subsystem that provides it is not built, name it in %s with that "
                            "subsystem and disable the row that reaches it" % (f, line, name, ALLOW_FILE))
    for key, (n, _, _) in sorted(allow.items(), key=lambda kv: kv[1][0]):
        if key not in used:
            problems.append("%s:%d: `%s` is allowed but is set now (or is no hook): take the entry out" %
                            (ALLOW_FILE, n, key))
    if args.unset:
        for f, line, name in unset:
            print("%s:%d: %s" % (f, line, name))
    for p in problems:
        print(p, file=sys.stderr)
    if not args.list and not args.unset:
        events = sum(1 for k in used if allow[k][1] == "event")
        print("check_seams: %d hooks, %d never set: %d allowed while their subsystem is not built, "
              "%d library events" % (len(hooks), len(unset), len(used) - events, events))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
