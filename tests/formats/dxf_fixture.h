#pragma once
// DXF test helpers: the Python with ezdxf that makes fixtures and judges
// output (tests/formats/dxf_fixtures.py), and small DXF texts built pair by
// pair.
#include <string>
#include <vector>

#include "tests/common/kvtest.h"

namespace dxftest {

// The Python interpreter that has ezdxf (the system's, whatever PATH holds
// first); empty when none has it.
inline const std::string& python() {
  static const std::string found = [] {
    for (const char* p : {"/usr/bin/python3", "python3"}) {
      const auto r = kvtest::runTool({p, "-c", "import ezdxf"});
      if (r.exitCode == 0) return std::string(p);
    }
    return std::string();
  }();
  return found;
}

#define DXF_NEED_EZDXF()                                                                           \
  do {                                                                                             \
    if (dxftest::python().empty()) GTEST_SKIP() << "python3-ezdxf is not installed";               \
  } while (0)

// Runs the fixture script with its arguments; its standard output.
inline std::string script(const std::vector<std::string>& args) {
  std::vector<std::string> all = {python(), kvtest::sourceDir() + "tests/formats/dxf_fixtures.py"};
  all.insert(all.end(), args.begin(), args.end());
  const auto r = kvtest::runTool(all);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  return r.out;
}

// A DXF text of (code, value) pairs.
inline std::string pairs(const std::vector<std::pair<int, std::string>>& p) {
  std::string s;
  for (const auto& [code, value] : p) s += std::to_string(code) + "\n" + value + "\n";
  return s;
}

// An ENTITIES section (and a BLOCKS section before it when given) of pairs.
inline std::string file(const std::vector<std::pair<int, std::string>>& entities,
                        const std::vector<std::pair<int, std::string>>& blocks = {},
                        const std::vector<std::pair<int, std::string>>& header = {}) {
  std::string s;
  if (!header.empty())
    s += pairs({{0, "SECTION"}, {2, "HEADER"}}) + pairs(header) + pairs({{0, "ENDSEC"}});
  if (!blocks.empty())
    s += pairs({{0, "SECTION"}, {2, "BLOCKS"}}) + pairs(blocks) + pairs({{0, "ENDSEC"}});
  s += pairs({{0, "SECTION"}, {2, "ENTITIES"}}) + pairs(entities) + pairs({{0, "ENDSEC"}});
  return s + pairs({{0, "EOF"}});
}

} // namespace dxftest
