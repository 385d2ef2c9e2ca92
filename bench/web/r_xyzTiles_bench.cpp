// Tile lookups of the SQLite tile cache against the SQLite C API on an
// MBTiles "tiles" table with its unique index, prepared statements on both
// sides: `lookups` random TileExists + getTileMem pairs among `tiles` cached
// tiles of zoom 14 (one in ten asked for is missing). Both answer the same
// lookups first; then the runs alternate and the medians are printed.
// Usage: r_xyzTiles_bench [tiles] [lookups] [rounds] (50000, 10000, 5).
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "foundation/r_base.h"
#include "storage/r_sqlite.h"
#include "web/r_xyzTiles.h"

using namespace korvane;

namespace {

double seconds(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

struct Peer {
  sqlite3* db = nullptr;
  sqlite3_stmt* exists = nullptr;
  sqlite3_stmt* get = nullptr;
  // Counts found tiles and their bytes, as ours does.
  void run(const std::vector<std::pair<int, int>>& asks, int64_t& found, int64_t& bytes) {
    std::vector<uint8_t> mem;
    for (const auto& [c, r] : asks) {
      sqlite3_bind_int(exists, 1, c);
      sqlite3_bind_int(exists, 2, r);
      const bool has = sqlite3_step(exists) == SQLITE_ROW;
      sqlite3_reset(exists);
      if (!has) continue;
      sqlite3_bind_int(get, 1, c);
      sqlite3_bind_int(get, 2, r);
      if (sqlite3_step(get) == SQLITE_ROW) {
        const auto* p = static_cast<const uint8_t*>(sqlite3_column_blob(get, 0));
        mem.assign(p, p + sqlite3_column_bytes(get, 0));
        ++found;
        bytes += int64_t(mem.size());
      }
      sqlite3_reset(get);
    }
  }
};

} // namespace

int main(int argc, char** argv) {
  const int tiles = argc > 1 ? std::atoi(argv[1]) : 50000;
  const int lookups = argc > 2 ? std::atoi(argv[2]) : 10000;
  const int rounds = argc > 3 ? std::atoi(argv[3]) : 5;
  createOs();
  const std::string dir =
      (std::filesystem::temp_directory_path() / "korvane-bench-tiles/").string();
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  os.commonDataDir = dir;
  const int side = 1 << 14;
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> pick(0, 499);
  std::vector<std::pair<int, int>> stored;
  for (int i = 0; i < tiles; ++i) stored.push_back({8000 + i % 500, 5000 + i / 500});
  std::string blob(20000, 'x');

  // Ours, filled through the same statements a download uses.
  TwebTilesDb ours("bench", "https://h/{z}/{x}/{y}.png", 0);
  ours.setZoom(14);
  // Peer: an MBTiles table with its unique index.
  Peer peer;
  sqlite3_open((dir + "peer.mbtiles").c_str(), &peer.db);
  sqlite3_exec(peer.db,
               "CREATE TABLE tiles (zoom_level INTEGER, tile_column INTEGER, tile_row INTEGER, "
               "tile_data BLOB); CREATE UNIQUE INDEX tile_index ON tiles (zoom_level, "
               "tile_column, tile_row);",
               nullptr, nullptr, nullptr);
  sqlite3_exec(peer.db, "BEGIN", nullptr, nullptr, nullptr);
  ours.db->RawExecSQL("BEGIN");
  sqlite3_stmt* ins = nullptr;
  sqlite3_prepare_v2(peer.db, "INSERT INTO tiles VALUES (14, ?, ?, ?)", -1, &ins, nullptr);
  for (const auto& [c, r] : stored) {
    blob[0] = char(c), blob[1] = char(r);
    sqlite3_bind_int(ins, 1, c);
    sqlite3_bind_int(ins, 2, side - 1 - r); // MBTiles rows count from the south
    sqlite3_bind_blob(ins, 3, blob.data(), int(blob.size()), SQLITE_TRANSIENT);
    sqlite3_step(ins);
    sqlite3_reset(ins);
    const TmemStream bytes(blob.begin(), blob.end());
    ours.db->RawExecSQL(
        "INSERT INTO `14` (col, row, date, tile) VALUES (?, ?, ?, ?)",
        {TsqlParam::Int(c), TsqlParam::Int(r), TsqlParam::Int(ours.day), TsqlParam::Blob(&bytes)});
  }
  sqlite3_finalize(ins);
  sqlite3_exec(peer.db, "COMMIT", nullptr, nullptr, nullptr);
  ours.db->RawExecSQL("COMMIT");
  sqlite3_prepare_v2(peer.db,
                     "SELECT 1 FROM tiles WHERE zoom_level = 14 AND tile_column = ? AND "
                     "tile_row = ? LIMIT 1",
                     -1, &peer.exists, nullptr);
  sqlite3_prepare_v2(peer.db,
                     "SELECT tile_data FROM tiles WHERE zoom_level = 14 AND tile_column = ? AND "
                     "tile_row = ?",
                     -1, &peer.get, nullptr);

  std::vector<std::pair<int, int>> asks, peerAsks;
  std::uniform_int_distribution<int> any(0, tiles - 1);
  for (int i = 0; i < lookups; ++i) {
    auto t = stored[size_t(any(rng))];
    if (pick(rng) < 50) t.second += tiles / 500 + 1; // missing
    asks.push_back(t);
    peerAsks.push_back({t.first, side - 1 - t.second});
  }
  const auto runOurs = [&](int64_t& found, int64_t& bytes) {
    std::vector<uint8_t> mem;
    for (const auto& [c, r] : asks)
      if (ours.TileExists(14, c, r) && ours.getTileMem(14, c, r, mem)) {
        ++found;
        bytes += int64_t(mem.size());
      }
  };
  int64_t f1 = 0, b1 = 0, f2 = 0, b2 = 0;
  runOurs(f1, b1);
  peer.run(peerAsks, f2, b2);
  if (f1 != f2 || b1 != b2 || f1 == 0) {
    std::printf("results differ: ours %lld tiles %lld bytes, peer %lld tiles %lld bytes\n",
                (long long)f1, (long long)b1, (long long)f2, (long long)b2);
    return 1;
  }
  std::vector<double> tOurs, tPeer;
  for (int i = 0; i < rounds; ++i) {
    int64_t f = 0, b = 0;
    auto t0 = std::chrono::steady_clock::now();
    runOurs(f, b);
    tOurs.push_back(seconds(t0));
    t0 = std::chrono::steady_clock::now();
    peer.run(peerAsks, f, b);
    tPeer.push_back(seconds(t0));
  }
  std::printf("%d lookups among %d tiles (%lld found): ours %.4f s, SQLite C API %.4f s, "
              "ratio %.2f\n",
              lookups, tiles, (long long)f1, median(tOurs), median(tPeer),
              median(tOurs) / median(tPeer));
  sqlite3_finalize(peer.exists);
  sqlite3_finalize(peer.get);
  sqlite3_close(peer.db);
  std::filesystem::remove_all(dir);
  return 0;
}
