#!/usr/bin/env python3
"""Tests of scripts/check_layering.py on small source trees made for each case:
every rule catches what it is for, lets through what it allows, and prints
file:line. Python 3 standard library only; CTest runs it as layering.selftest.
"""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPT = os.path.join(HERE, "check_layering.py")
PROJECT_STYLE = os.path.join(os.path.dirname(HERE), ".clang-format")

ROOT_CMAKE = """cmake_minimum_required(VERSION 3.25)
project(layering_fixture LANGUAGES CXX)
function(korvane_library name)
  cmake_parse_arguments(A "" "" "DEPS" ${ARGN})
  file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/${name}.cpp "")
  add_library(${name} STATIC ${CMAKE_CURRENT_BINARY_DIR}/${name}.cpp)
  target_link_libraries(${name} PUBLIC ${A_DEPS})
endfunction()
# the layers, lowest first
set(KORVANE_FOLDERS
  platform/core platform/vcl low ui/controls mid mid/sub mid/ui # a comment
  high top)
set(KORVANE_WIDGET_FREE low mid mid/sub top)
foreach(folder IN LISTS KORVANE_FOLDERS)
  if(EXISTS ${CMAKE_SOURCE_DIR}/${folder}/CMakeLists.txt)
    add_subdirectory(${folder})
  endif()
endforeach()
"""


def make_tree(root, files):
    for path, text in files.items():
        full = os.path.join(root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w", encoding="utf-8") as f:
            f.write(text)


def run_check(root, *checks):
    r = subprocess.run([sys.executable, SCRIPT, "--root", root, *checks],
                       capture_output=True, text=True)
    return r.returncode, r.stdout + r.stderr


class Tree(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="kv-layering-")
        self.addCleanup(shutil.rmtree, self.root)
        make_tree(self.root, {"CMakeLists.txt": ROOT_CMAKE})


class Includes(Tree):
    def test_later_layers_fail_earlier_and_allowed_ones_pass(self):
        make_tree(self.root, {
            "low/a.h": "#pragma once\n",
            "mid/m.h": "#pragma once\n",
            "mid/sub/s.h": "#pragma once\n",
            "high/h.h": "#pragma once\n",
            # inc-1: lower and own layers, and a file beside the includer
            "mid/ok.cpp": '#include "low/a.h"\n#include "mid/m.h"\n#include "m.h"\n',
            # inc-2: a later layer, and a sub-folder listed after its parent
            "mid/bad.cpp": '#include "low/a.h"\n#include "high/h.h"\n#include "mid/sub/s.h"\n',
            # inc-3: a sub-folder includes its parent, listed before it
            "mid/sub/s.cpp": '#include "mid/m.h"\n',
            # inc-4: an allowed exception
            "mid/allowed.cpp": '#include "high/h.h"\n',
            # inc-5: inside a block comment, not an include
            "low/commented.cpp": '/* an example:\n#include "high/h.h"\n*/\n',
            # inc-6: tests are outside the rule
            "tests/mid/m_test.cpp": '#include "high/h.h"\n',
            # inc-7: a file outside every layer
            "stray/x.cpp": "int x;\n",
            "scripts/layering_allow.txt":
                "# comment\n"
                "include high/h.h mid/allowed.cpp the fixture's own exception\n"
                "include high/*   low/gone.cpp    matches nothing any more\n",
        })
        code, out = run_check(self.root, "includes")
        self.assertEqual(code, 1, out)
        self.assertIn('mid/bad.cpp:2: [include-layering] #include "high/h.h": mid/ includes high/',
                      out)
        self.assertIn('mid/bad.cpp:3: [include-layering] #include "mid/sub/s.h": mid/ includes '
                      'mid/sub/', out)
        self.assertIn("stray/x.cpp:1: [include-layering] source file outside every folder", out)
        self.assertIn("include high/h.h mid/bad.cpp <reason>", out)  # the fix hint
        self.assertIn("scripts/layering_allow.txt:3: note: exception no longer needed", out)
        for quiet in ("mid/ok.cpp", "mid/sub/s.cpp", "mid/allowed.cpp", "low/commented.cpp",
                      "tests/"):
            self.assertNotIn(quiet + ":", out)
        self.assertIn("check includes: 3 problem(s)", out)

    def test_clean_tree_passes(self):
        make_tree(self.root, {"low/a.h": "#pragma once\n", "high/h.cpp": '#include "low/a.h"\n'})
        code, out = run_check(self.root, "includes")
        self.assertEqual(code, 0, out)
        self.assertIn("check includes: ok", out)


class Headers(Tree):
    def test_system_headers_outside_platform_fail_unless_allowed(self):
        make_tree(self.root, {
            # hdr-1: the standard library (C++ forms) is open to all
            "low/std.cpp": "#include <vector>\n#include <cstdio>\n#include <filesystem>\n",
            # hdr-2: operating-system headers, also the C form of a standard header
            "low/os.cpp": "#include <vector>\n#include <unistd.h>\n#include <sys/mman.h>\n"
                          "#include <stdio.h>\n",
            # hdr-3: a third-party header in quotes is no file of ours
            "mid/quoted.cpp": '#include "zlib.h"\n',
            # hdr-4: inside platform/ anything goes
            "platform/core/map.cpp": "#include <sys/mman.h>\n#include <SDL.h>\n",
            # hdr-5: allowed for one file, and for a whole folder by pattern
            "mid/zip.cpp": "#include <zip.h>\n",
            "high/icu.cpp": "#include <unicode/uchar.h>\n#include <unicode/unistr.h>\n",
            "high/other.cpp": "#include <zip.h>\n",
            # hdr-6: tests are outside the rule
            "tests/low/os_test.cpp": "#include <sys/wait.h>\n",
            "scripts/layering_allow.txt":
                "header zip.h mid/zip.cpp libzip, where the archives are handled\n"
                "header unicode/*.h high/ ICU for the fixture's text\n"
                "header iconv.h\n",
        })
        code, out = run_check(self.root, "headers")
        self.assertEqual(code, 1, out)
        for line in ("low/os.cpp:2: [os-header] #include <unistd.h>",
                     "low/os.cpp:3: [os-header] #include <sys/mman.h>",
                     "low/os.cpp:4: [os-header] #include <stdio.h>",
                     'mid/quoted.cpp:1: [os-header] #include "zlib.h"',
                     "high/other.cpp:1: [os-header] #include <zip.h>",
                     "scripts/layering_allow.txt:3: [os-header] malformed allow-list entry"):
            self.assertIn(line, out)
        for quiet in ("low/std.cpp:", "platform/core/map.cpp:", "mid/zip.cpp:", "high/icu.cpp:",
                      "tests/low/"):
            self.assertNotIn(quiet, out)
        self.assertIn("check headers: 6 problem(s)", out)


class Widgets(Tree):
    def test_widget_headers_in_engine_folders_fail_unless_allowed(self):
        make_tree(self.root, {
            "platform/vcl/w.h": "#pragma once\n",
            "platform/core/c.h": "#pragma once\n",
            "ui/controls/e.h": "#pragma once\n",
            "low/a.h": "#pragma once\n",
            # wid-1: engine files including the widget set, or a control
            "low/bad.cpp": '#include "platform/core/c.h"\n#include "platform/vcl/w.h"\n',
            "mid/sub/bad.cpp": '#include "low/a.h"\n#include "ui/controls/e.h"\n',
            # wid-2: a subsystem's ui/ folder and a later layer may
            "mid/ui/panel.cpp": '#include "ui/controls/e.h"\n#include "platform/vcl/w.h"\n',
            "high/h.cpp": '#include "ui/controls/e.h"\n',
            # wid-3: an engine folder including a subsystem's panels
            "mid/ui/p.h": "#pragma once\n",
            "top/t.cpp": '#include "low/a.h"\n#include "mid/ui/p.h"\n',
            # wid-4: an allowed exception, and one matching nothing any more
            "mid/allowed.cpp": '#include "platform/vcl/w.h"\n',
            "tests/mid/m_test.cpp": '#include "ui/controls/e.h"\n',
            "scripts/layering_allow.txt":
                "widget platform/vcl/* mid/allowed.cpp the fixture's own exception\n"
                "widget ui/*           mid/gone.cpp    matches nothing any more\n",
        })
        code, out = run_check(self.root, "widgets")
        self.assertEqual(code, 1, out)
        self.assertIn('low/bad.cpp:2: [widget] #include "platform/vcl/w.h": a widget header in '
                      'low/', out)
        self.assertIn('mid/sub/bad.cpp:2: [widget] #include "ui/controls/e.h"', out)
        self.assertIn("widget ui/controls/e.h mid/sub/bad.cpp <reason>", out)
        self.assertIn('top/t.cpp:2: [widget] #include "mid/ui/p.h"', out)
        self.assertIn("scripts/layering_allow.txt:2: note: exception no longer needed", out)
        for quiet in ("low/bad.cpp:1", "mid/ui/panel.cpp", "high/", "mid/allowed.cpp", "tests/"):
            self.assertNotIn(quiet, out)
        self.assertIn("check widgets: 3 problem(s)", out)


@unittest.skipUnless(shutil.which("clang-format"), "clang-format is not installed")
class Format(Tree):
    def test_only_files_clang_format_would_change_fail(self):
        shutil.copy(PROJECT_STYLE, os.path.join(self.root, ".clang-format"))
        make_tree(self.root, {
            "low/good.cpp": "int f(int x) {\n  return x + 1;\n}\n",
            "low/bad.cpp": "int f(int x) {\n  return x + 1;\n}\nint  g( int y ){return y;}\n",
            "low/notes.txt": "not   source\n",
        })
        code, out = run_check(self.root, "format")
        self.assertEqual(code, 1, out)
        self.assertIn("low/bad.cpp:4: [format] not formatted", out)
        self.assertIn("fix: clang-format -i low/bad.cpp", out)
        self.assertNotIn("good.cpp", out)
        self.assertNotIn("notes.txt", out)


@unittest.skipUnless(shutil.which("cmake"), "cmake is not installed")
class Links(Tree):
    def libraries(self, low_deps):
        make_tree(self.root, {
            "low/CMakeLists.txt": f"korvane_library(kv_low{low_deps})\n",
            "mid/CMakeLists.txt": "korvane_library(kv_mid DEPS kv_low)\n",
            "high/CMakeLists.txt": "korvane_library(kv_high DEPS kv_mid kv_low)\n",
        })

    def test_cycle_is_printed_with_the_link_against_the_layer_order(self):
        self.libraries(" DEPS kv_high")
        code, out = run_check(self.root, "links")
        self.assertEqual(code, 1, out)
        self.assertIn("link cycle: kv_high -> kv_low -> kv_high", out)
        self.assertIn("low/CMakeLists.txt:1: [link-cycle] kv_low links kv_high (a later layer)",
                      out)

    def test_link_to_a_later_layer_fails_without_a_cycle(self):
        make_tree(self.root, {
            "low/CMakeLists.txt": "korvane_library(kv_low)\n",
            "mid/CMakeLists.txt": "korvane_library(kv_mid DEPS kv_low kv_high)\n",
            "high/CMakeLists.txt": "korvane_library(kv_high DEPS kv_low)\n",
        })
        code, out = run_check(self.root, "links")
        self.assertEqual(code, 1, out)
        self.assertNotIn("link cycle", out)
        self.assertIn("mid/CMakeLists.txt:1: [link-order] kv_mid links kv_high, a later layer", out)

    def test_layered_libraries_pass(self):
        self.libraries("")
        code, out = run_check(self.root, "links")
        self.assertEqual(code, 0, out)
        self.assertIn("check links: ok", out)


if __name__ == "__main__":
    unittest.main()
