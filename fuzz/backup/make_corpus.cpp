// Writes the seed corpus of the snapshot fuzz target into <folder>/snapshot:
// snapshots of small drawings made by the writer (every kind of object, every
// optional field of a record, a column list), the same cut short, and one in
// the first layout (records ending with their geometry); and into
// <folder>/backupdb a backup database holding two versions of a drawing file
// and a live copy.
//
//   make_snapshot_corpus fuzz/backup/corpus
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "backup/r_backUp.h"
#include "drawing/r_DataSymbols.h"
#include "drawing/r_Dra.h"
#include "foundation/r_base.h"
#include "platform/core/byte_order.h"
#include "storage/r_sqlite.h"

using namespace korvane;

namespace {

void put(const std::string& file, const TsnapStream& m) {
  FILE* f = std::fopen(file.c_str(), "wb");
  if (!f || std::fwrite(m.data(), 1, m.size(), f) != m.size()) std::exit(1);
  std::fclose(f);
}

void mixed(TgobArray& g) {
  g.addColumn("name", "", ftString);
  g.addColumn("n", "0", ftInteger);
  auto add = [&](int32_t type, const TpolyXyValues& xy) { return g.a[size_t(g.add(type, xy))]; };
  Tgob* p = add(o_point, {{{100.5, 200.25}}});
  p->fcaption = "Caerdydd";
  p->fid = "7";
  p->getDataList() = {"T\xc5\xb5r\r\nline \\ end", "1"};
  p->microstyle = {{8113, 3}};
  Tgob* l = add(o_line, {{{0, 0}, {10, 5}, {20, 0}}});
  l->notes = "notes";
  l->category = "cat";
  l->z = 12.5;
  l->validTimes = {{44000.5, 45000.25}};
  l->uid = 77;
  l->parentuid = 9;
  l->state = 2;
  l->flags = 5;
  l->seedx = 3;
  l->seedy = 4;
  Tgob* pg =
      add(o_polyGon, {{{0, 0}, {10, 0}, {10, 10}, {0, 0}}, {{2, 2}, {3, 2}, {3, 3}, {2, 2}}});
  pg->styleNumber = 12;
  pg->dataid = 5;
  pg->symbolElements = std::make_unique<TsymbolElements>();
  pg->symbolElements->setdef("12=Tree;circle,0,0,90,255:255,9");
  pg->attachments.emplace_back("/tmp/a.png", std::make_unique<TfileImage>());
  pg->attachments.back().second->original = "/home/u/a.png";
  pg->attachments.back().second->size = 1234;
  pg->attachments.emplace_back("/tmp/b.txt", nullptr);
  add(o_multiline, {{{0, 0}, {1, 1}, {2, 0}}, {{5, 5}, {6, 6}, {7, 5}}});
  Tgob* t = add(o_text, {{{50, 50}}});
  t->fcaption = "text\r\nline";
  t->textheight = 12;
  t->textrotation = 30;
  t->setHjustify(2);
  add(o_multipoint, {{{1, 2}, {3, 4}}});
  Tgob* mp = g.a[size_t(g.add())];
  mp->fobtype = o_multipolygon;
  mp->polyxy = {{{{0, 0}, {4, 0}, {4, 4}, {0, 0}}}, {{{8, 8}, {9, 8}, {9, 9}, {8, 8}}}};
  g.updateBounds();
}

} // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_snapshot_corpus <folder>\n");
    return 2;
  }
  createOs();
  const std::string dir = std::string(argv[1]) + "/snapshot/";
  std::filesystem::create_directories(dir);
  TgobMem gm;
  TsnapStream m;
  TgobArray empty;
  gm.saveToMem(empty, m);
  put(dir + "empty", m);
  TgobArray g;
  mixed(g);
  if (!gm.saveToMem(g, m)) return 1;
  put(dir + "mixed", m);
  for (size_t cut : {size_t(60), m.size() / 2, m.size() - 9}) {
    TsnapStream part(m.begin(), m.begin() + long(cut));
    put(dir + "cut-" + std::to_string(cut), part);
  }
  // The first layout: version 1, each record ending with its geometry.
  TgobArray plain;
  plain.addColumn("name", "", ftString);
  plain.add(o_point, TpolyXyValues{{{1, 1}}});
  plain.add(o_line, TpolyXyValues{{{10, 10}, {12, 12}}});
  plain.updateBounds();
  if (!gm.saveToMem(plain, m)) return 1;
  TsnapStream v1(m.begin(), m.begin() + TgobMem::headSize + loadLe16(m.data() + 44));
  storeLe16(v1.data() + 4, 1);
  for (size_t at = v1.size(); at + 4 <= m.size();) {
    const uint32_t n = loadLe32(m.data() + at);
    // the extension's own size word says how much of the record it holds
    size_t geometry = n;
    for (size_t e = at + TgobMem::gobHeadSize; e + 8 <= at + n; ++e) {
      if (loadLe32(m.data() + e) + 4 == at + n - e) {
        geometry = e - at;
        break;
      }
    }
    TsnapStream rec(m.begin() + long(at), m.begin() + long(at + geometry));
    storeLe32(rec.data(), uint32_t(rec.size()));
    v1.insert(v1.end(), rec.begin(), rec.end());
    at += n;
  }
  storeLe32(v1.data(), uint32_t(v1.size()));
  put(dir + "version1", v1);

  const std::string dbDir = std::string(argv[1]) + "/backupdb/";
  std::filesystem::create_directories(dbDir);
  const std::string work = std::filesystem::temp_directory_path().string() + "/snapshot-corpus/";
  std::filesystem::remove_all(work);
  std::filesystem::create_directories(work);
  {
    TbackUpDB store(work + "versions.db");
    // two versions of one drawing file: two objects, then three
    bool ok = SaveDraFile(plain, work + "map.dra") && store.save(work + "map.dra");
    plain.add(o_polyGon, TpolyXyValues{{{20, 20}, {20, 22}, {22, 22}, {20, 20}}});
    plain.updateBounds();
    ok = ok && SaveDraFile(plain, work + "map.dra") && store.save(work + "map.dra");
    if (!ok || !store.saveLive(plain)) {
      std::fprintf(stderr, "backup database: %s\n", store.err().c_str());
      return 1;
    }
  }
  {
    // versions dated in 2099, so that purging by age keeps them whenever the
    // corpus is read
    TliteDB db;
    db.setfile(work + "versions.db");
    if (!db.ExecSQL("UPDATE files SET date = '2099' || substr(date, 5)")) return 1;
  }
  std::filesystem::copy_file(work + "versions.db", dbDir + "versions.db",
                             std::filesystem::copy_options::overwrite_existing);
  std::filesystem::remove_all(work);
  return 0;
}
