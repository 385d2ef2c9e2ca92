// Turns the countries text that tools/llworld/countries110.R writes into the
// world country drawing the Latitude and Longitude section draws:
//
//   kv_make_llworld <countries.txt> <output.dra>
//
// One polygon a country, its rings as parts in the text's order, the country's
// name as caption and its alpha-2 code in the column "ISO3166". The input is
// checked whole before anything is written: line kinds, counts, finite
// longitudes and latitudes on the globe (a nanodegree past its edge is taken
// as on it), closed rings of four or more points. The drawing writer saves
// under a temporary name and renames.
// tools/llworld/make_llworld.sh runs both steps.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "drawing/r_Data.h"

using namespace korvane;

namespace {

struct TcountryMLW {
  std::string name, iso;
  TpolyXyValues rings;
};

bool failMLW(int64_t line, const std::string& why) {
  std::fprintf(stderr, "kv_make_llworld: line %lld: %s\n", static_cast<long long>(line),
               why.c_str());
  return false;
}

std::vector<std::string> splitTabsMLW(const std::string& s) {
  std::vector<std::string> r;
  size_t from = 0;
  for (;;) {
    const size_t at = s.find('\t', from);
    r.push_back(s.substr(from, at == std::string::npos ? std::string::npos : at - from));
    if (at == std::string::npos) return r;
    from = at + 1;
  }
}

bool numberMLW(const std::string& s, double& v) {
  if (s.empty()) return false;
  char* end = nullptr;
  v = std::strtod(s.c_str(), &end);
  return end == s.c_str() + s.size() && std::isfinite(v);
}

// Holds v to [-limit, limit] when it lies at most a nanodegree outside.
bool clampMLW(double& v, double limit) {
  if (std::fabs(v) <= limit) return true;
  if (std::fabs(v) > limit + 1e-9) return false;
  v = std::copysign(limit, v);
  return true;
}

bool readCountriesMLW(const std::string& file, std::vector<TcountryMLW>& out) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return failMLW(0, "cannot open " + file);
  std::string s;
  int64_t line = 0;
  int64_t pointsLeft = 0;
  while (std::getline(in, s)) {
    ++line;
    if (!s.empty() && s.back() == '\r') s.pop_back();
    if (pointsLeft > 0) {
      const std::vector<std::string> f = splitTabsMLW(s);
      double x = 0, y = 0;
      if (f.size() != 2 || !numberMLW(f[0], x) || !numberMLW(f[1], y))
        return failMLW(line, "a point needs a longitude and a latitude");
      // The source's edge points may lie a rounding error past the globe.
      if (!clampMLW(x, 180) || !clampMLW(y, 90)) return failMLW(line, "point off the globe");
      out.back().rings.back().push_back({x, y});
      if (--pointsLeft == 0) {
        const Txyvalues& r = out.back().rings.back();
        if (r.front().x != r.back().x || r.front().y != r.back().y)
          return failMLW(line, "ring not closed");
      }
      continue;
    }
    if (s.empty() || s[0] == '#') continue;
    const std::vector<std::string> f = splitTabsMLW(s);
    if (f[0] == "C" && f.size() == 3) {
      if (f[1].empty()) return failMLW(line, "country without a name");
      if (!f[2].empty() &&
          (f[2].size() != 2 || f[2][0] < 'A' || f[2][0] > 'Z' || f[2][1] < 'A' || f[2][1] > 'Z'))
        return failMLW(line, "code is not two capital letters: " + f[2]);
      out.push_back({f[1], f[2], {}});
    } else if (f[0] == "R" && f.size() == 3 && !out.empty()) {
      char* end = nullptr;
      const long n = std::strtol(f[2].c_str(), &end, 10);
      if ((f[1] != "0" && f[1] != "1") || end != f[2].c_str() + f[2].size() || n < 4 || n > 60000)
        return failMLW(line, "a ring needs a hole flag and 4 to 60000 points");
      if (f[1] == "1" && out.back().rings.empty()) return failMLW(line, "a hole before its ring");
      out.back().rings.emplace_back();
      pointsLeft = n;
    } else {
      return failMLW(line, "expected a country (C) or ring (R) line");
    }
  }
  if (pointsLeft > 0) return failMLW(line, "file ends inside a ring");
  if (out.empty()) return failMLW(line, "no countries");
  for (const TcountryMLW& c : out)
    if (c.rings.empty()) return failMLW(line, c.name + " has no rings");
  return true;
}

} // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: kv_make_llworld <countries.txt> <output.dra>\n");
    return 2;
  }
  std::vector<TcountryMLW> countries;
  if (!readCountriesMLW(argv[1], countries)) return 1;
  TgobArray g;
  g.columns().Add(ftString, "ISO3166");
  for (const TcountryMLW& c : countries) {
    Tgob* ob = g.getItem(g.add(o_polyGon, c.rings));
    ob->setcol(col_caption, c.name);
    ob->setdata("ISO3166", c.iso);
  }
  if (!writeDrawingFile(g, argv[2])) {
    std::fprintf(stderr, "kv_make_llworld: %s not written: %s\n", argv[2], g.err().c_str());
    return 1;
  }
  std::printf("%s: %zu countries\n", argv[2], countries.size());
  return 0;
}
