// Coordinate system definition strings and MapInfo "CoordSys" clauses on
// arbitrary text. A definition read by the engine and by the parameter record
// is written, read back and written again: the second text must be the
// first, with the same projection. A clause read and written reads back to
// the same clause (numbers to 12 significant digits).
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "coords/r_LL.h"
#include "foundation/r_os_numbers.h"
#include "fuzz/common/fuzz_common.h"

using namespace korvane;

namespace {

std::string lower(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

void mismatch(const char* what, const std::string& a, const std::string& b) {
  std::fprintf(stderr, "%s differs:\n  %s\n  %s\n", what, a.c_str(), b.c_str());
  std::abort();
}

// Clauses agree field by field: texts exactly, numbers to 12 significant
// digits. Angles are kept in radians, so a latitude far outside -90..90 may
// come back a unit off in its 16th digit, which 10 decimals show.
bool sameClause(const std::string& a, const std::string& b) {
  std::string x = a, y = b;
  while (!x.empty() || !y.empty()) {
    const std::string fx = x.substr(0, x.find(',')), fy = y.substr(0, y.find(','));
    x = x.size() > fx.size() ? x.substr(fx.size() + 1) : "";
    y = y.size() > fy.size() ? y.substr(fy.size() + 1) : "";
    if (fx == fy) continue;
    char* ex = nullptr;
    char* ey = nullptr;
    const double dx = std::strtod(fx.c_str(), &ex), dy = std::strtod(fy.c_str(), &ey);
    if (fx.empty() || fy.empty() || *ex || *ey) return false;
    if (std::fabs(dx - dy) > 1e-12 * std::max({1.0, std::fabs(dx), std::fabs(dy)})) return false;
  }
  return true;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::setUp();
  osNumbers().decimalseparator = ".";
  // Definitions of the form "epsg,<code>" are looked up in the generated
  // database when this build made it, else in none.
  const std::string db = fuzz::buildFile("epsg.db");
  FILE* f = std::fopen(db.c_str(), "rb");
  epsgDatabasePath() = f ? db : std::string("/nonexistent/epsg.db");
  if (f) std::fclose(f);
  getProjMan();
  // The program frees them on the way out, closing the database.
  std::atexit([] { freeCoordinates(); });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 2048) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);

  TlatLong a;
  a.setdef(text);
  double ax0 = 0, ay0 = 0;
  a.getLL(400000, 300000, ax0, ay0);
  a.getXY(-1.5, 52.5, ax0, ay0);
  a.validXY(400000, 300000);
  a.TrueNorthBearing(400000, 300000);
  // A refused or incomplete definition (a zone out of range, a zone grid
  // without its zone) leaves a code without a text of its own; it writes as
  // the empty text, which reads as no projection.
  const std::string first = a.getdef();
  if (!first.empty()) {
    TlatLong b;
    b.setdef(first);
    if (b.getdef() != first) mismatch("engine definition", first, b.getdef());
    if (b.projection() != a.projection()) mismatch("engine projection", first, b.getdef());
    // (The engine read from the input may differ from the one read from its
    // text in what the text does not carry: a key given twice, a datum that
    // does not read.)
    double bx = 0, by = 0;
    b.getXY(-1.5, 52.5, bx, by);
  }

  TProjParams p(false);
  p.setdef(text);
  const std::string record = p.getdef();
  TProjParams q(false);
  q.setdef(record);
  // the record's reader lowercases datum names; an empty text (no name of
  // its own) reads as no definition
  if (!record.empty() && lower(q.getdef()) != lower(record))
    mismatch("record definition", record, q.getdef());

  TlatLong m;
  m.setMIF(text);
  const std::string clause = m.getMIF();
  TlatLong n;
  n.setMIF(clause);
  if (!sameClause(n.getMIF(), clause)) mismatch("MapInfo clause", clause, n.getMIF());
  return 0;
}
