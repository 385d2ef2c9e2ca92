// The terrain database on hostile files: the input is either a whole SQLite
// file or a recipe for one (data sets with any names and cell sizes, index
// rows with any bounds, ids and sizes, blobs of any length). The database is
// built in memory, serialized and deserialized into the connection the
// reader adopts, then bound and queried. No query may answer a height where
// no tile is whole, and the work is bounded by the input.
#include <sqlite3.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/common/fuzz_common.h"
#include "terrain/r_terLite.h"
#include "terrain/r_terSet.h"

using namespace korvane;

namespace {

struct TerLiteBytes {
  const uint8_t* p;
  size_t n, at = 0;
  uint8_t u8() { return at < n ? p[at++] : 0; }
  double num() {
    switch (u8() % 8) {
    case 0:
      return NAN;
    case 1:
      return -1e308;
    case 2:
      return 1e308;
    case 3:
      return -double(u8()) * 37;
    default:
      return 320000 + double(u8()) * 97 + double(u8()) * 3.5;
    }
  }
  std::string name() {
    static const char* names[] = {"terrain50", "it's", "a\"b", "x' OR 1=1 --", "", "terrain10"};
    return names[u8() % 6];
  }
};

void terLiteRun(sqlite3* db, const std::string& sql) {
  sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
}

// Builds the recipe's database; the number of whole tiles it holds (counted
// per data set as the tables are made, so a later set can only add).
int terLiteBuild(sqlite3* db, TerLiteBytes& in) {
  terLiteRun(db, "CREATE TABLE datasets ('name' TEXT, 'cellSize' DOUBLE DEFAULT 0, 'count' "
                 "INTEGER DEFAULT 0, 'minx' DOUBLE, 'miny' DOUBLE, 'maxx' DOUBLE, 'maxy' DOUBLE)");
  int whole = 0;
  const int sets = 1 + in.u8() % 4;
  for (int s = 0; s < sets; ++s) {
    const std::string name = in.name();
    const double cs = in.u8() % 5 == 0 ? in.num() : 10.0 * (1 + in.u8() % 5);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO datasets VALUES (?, ?, 1, ?, ?, ?, ?)", -1, &st, nullptr);
    sqlite3_bind_text(st, 1, name.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_double(st, 2, cs);
    const bool wide = in.u8() % 3 != 0;
    sqlite3_bind_double(st, 3, wide ? 0 : in.num());
    sqlite3_bind_double(st, 4, wide ? 0 : in.num());
    sqlite3_bind_double(st, 5, wide ? 1e7 : in.num());
    sqlite3_bind_double(st, 6, wide ? 1e7 : in.num());
    sqlite3_step(st);
    sqlite3_finalize(st);
    std::string q = "\"";
    for (char c : name) q += c == '"' ? std::string("\"\"") : std::string(1, c);
    q += "\"";
    std::string qi = "\"";
    for (char c : name + "_index") qi += c == '"' ? std::string("\"\"") : std::string(1, c);
    qi += "\"";
    terLiteRun(db, "CREATE TABLE IF NOT EXISTS " + q +
                       " ('id' INTEGER PRIMARY KEY, 'name' TEXT, "
                       "'tile' BLOB)");
    terLiteRun(db, "CREATE TABLE IF NOT EXISTS " + qi +
                       " ('id' TEXT, 'minx' DOUBLE, 'miny' "
                       "DOUBLE, 'maxx' DOUBLE, 'maxy' DOUBLE, "
                       "'columns' INTEGER, 'rows' INTEGER)");
    const int tiles = in.u8() % 6;
    for (int t = 0; t < tiles; ++t) {
      const int64_t id = 1 + in.u8() % 8;
      const int64_t cols = int64_t(in.u8() % 12) - 1, rows = int64_t(in.u8() % 12) - 1;
      const size_t bytes =
          in.u8() % 2 ? size_t(std::max<int64_t>(cols * rows, 0)) * 4 : size_t(in.u8()) * 4;
      std::vector<uint8_t> blob(bytes);
      for (uint8_t& b : blob) b = in.u8();
      const bool indexOnly = in.u8() % 5 == 0;
      if (!indexOnly) {
        sqlite3_prepare_v2(db, ("INSERT OR REPLACE INTO " + q + " VALUES (?, 't', ?)").c_str(), -1,
                           &st, nullptr);
        sqlite3_bind_int64(st, 1, id);
        sqlite3_bind_blob(st, 2, blob.data(), int(blob.size()), SQLITE_TRANSIENT);
        sqlite3_step(st);
        sqlite3_finalize(st);
      }
      const double x1 = in.num(), y1 = in.num();
      const double x2 = in.u8() % 2 ? x1 + (cols - 1) * cs : in.num();
      const double y2 = in.u8() % 2 ? y1 + (rows - 1) * cs : in.num();
      sqlite3_prepare_v2(db, ("INSERT INTO " + qi + " VALUES (?, ?, ?, ?, ?, ?, ?)").c_str(), -1,
                         &st, nullptr);
      sqlite3_bind_text(st, 1, std::to_string(id).c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_double(st, 2, x1);
      sqlite3_bind_double(st, 3, y1);
      sqlite3_bind_double(st, 4, x2);
      sqlite3_bind_double(st, 5, y2);
      sqlite3_bind_int64(st, 6, cols);
      sqlite3_bind_int64(st, 7, rows);
      sqlite3_step(st);
      sqlite3_finalize(st);
    }
    // Whole tiles: an index row whose blob holds all its cells.
    sqlite3_prepare_v2(db,
                       ("SELECT count(*) FROM " + q + " t JOIN " + qi +
                        " x ON x.id = t.id WHERE x.columns > 0 AND x.rows > 0 AND "
                        "length(t.tile) >= 4 * x.columns * x.rows")
                           .c_str(),
                       -1, &st, nullptr);
    if (sqlite3_step(st) == SQLITE_ROW) whole += sqlite3_column_int(st, 0);
    sqlite3_finalize(st);
  }
  return whole;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::setUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 16) return 0;
  sqlite3* built = nullptr;
  if (sqlite3_open(":memory:", &built) != SQLITE_OK) return 0;
  int whole = 1 << 30; // a raw file: any tile may be whole
  const bool raw = size >= 16 && std::memcmp(data, "SQLite format 3", 15) == 0;
  if (!raw) {
    TerLiteBytes in{data, size};
    whole = terLiteBuild(built, in);
  }
  sqlite3_int64 n = 0;
  unsigned char* image = raw ? nullptr : sqlite3_serialize(built, "main", &n, 0);
  sqlite3_close(built);
  const unsigned char* src = raw ? data : image;
  if (raw) n = sqlite3_int64(size);
  sqlite3* db = nullptr;
  if (!src || sqlite3_open(":memory:", &db) != SQLITE_OK) {
    sqlite3_free(image);
    return 0;
  }
  unsigned char* copy = static_cast<unsigned char*>(sqlite3_malloc64(sqlite3_uint64(n)));
  if (copy) {
    std::memcpy(copy, src, size_t(n));
    sqlite3_deserialize(db, "main", copy, n, n,
                        SQLITE_DESERIALIZE_FREEONCLOSE | SQLITE_DESERIALIZE_READONLY);
  }
  sqlite3_free(image);
  {
    TterLite2 t("");
    t.adopt(db);
    bool any = false;
    for (int k = 0; k < 3; ++k) {
      t.StartView(319000 + k * 500, 319000, 360000, 360000);
      for (int i = 0; i < 24; ++i) {
        const double x = 320000 + i * 131.7, y = 320000 + i * 97.3;
        double z = 0, s = 0, b = 0;
        any |= t.ViewZ(x, y, z);
        any |= t.ViewZ(x, y, z, s, b);
        any |= t.GridZ(x, y, z);
        any |= t.FacetZ(x, y, z, s, b);
        if (!std::isfinite(z) || !std::isfinite(s) || !std::isfinite(b))
          fuzz::fail("height", "a non-finite answer");
      }
    }
    // A block of points answered together, as the hill shading asks them,
    // answers as each point alone does.
    {
      TterLite2 block(""), alone("");
      block.adopt(db);
      alone.adopt(db);
      block.StartView(319000, 319000, 360000, 360000);
      alone.StartView(319000, 319000, 360000, 360000);
      for (int i = 0; i < 6; ++i) {
        double xs[7], ys[5], z[35], sl[35];
        uint8_t ok[35];
        for (int c = 0; c < 7; ++c) xs[c] = 320000 + i * 211.3 + c * 3.3;
        for (int r = 0; r < 5; ++r) ys[r] = 320040 + i * 151.9 - r * 3.3;
        if (!block.ViewSlopes(xs, 7, ys, 5, z, sl, ok)) continue;
        for (int r = 0; r < 5; ++r)
          for (int c = 0; c < 7; ++c) {
            double z1 = 0, s1 = 0;
            const bool ok1 = alone.ViewSlope(xs[c], ys[r], z1, s1);
            const int k = r * 7 + c;
            auto same = [](double a, double b) {
              return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b);
            };
            if (bool(ok[k]) != ok1 || (ok1 && (!same(z[k], z1) || !same(sl[k], s1))))
              fuzz::fail("slopes", "a block of points answers otherwise than each point");
            any |= ok1;
          }
      }
    }
    if (any && whole == 0) fuzz::fail("height", "an answer without a whole tile");
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    t.bounds(x1, y1, x2, y2);
    t.cellSize();
    t.colours();
  }
  sqlite3_close(db);
  return 0;
}
