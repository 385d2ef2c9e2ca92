// Writes the seed corpus of the drawing-file fuzz targets into
// <folder>/readdra2, <folder>/fastdra and <folder>/scanners: small files made
// by the writer, the older layout (no attribute records, version 4), an
// attribute record followed by trailing tags, and files cut short; and into
// <folder>/kvx the written drawings with the index files the writer left
// beside them (a u32 length, the drawing, the index file).
//
//   make_dra_corpus fuzz/drawing/corpus
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "drawing/r_DataSymbols.h"
#include "drawing/r_Dra.h"
#include "drawing/r_Dra_internal.h"
#include "foundation/r_base.h"
#include "platform/core/byte_order.h"

using namespace korvane;

namespace {

std::string readAll(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

int32_t le32(const std::string& b, size_t at) {
  return loadLeI32(reinterpret_cast<const uint8_t*>(b.data()) + at);
}

void put32(std::string& b, size_t at, int32_t v) {
  storeLeI32(reinterpret_cast<uint8_t*>(b.data()) + at, v);
}

// A drawing and the index file beside it, as the kvx target reads them.
std::string withIndex(const std::string& draFile) {
  const std::string dra = readAll(draFile), kvx = readAll(dra::indexFileName(draFile));
  std::string out(4, '\0');
  put32(out, 0, int32_t(dra.size()));
  return out + dra + kvx;
}

std::string written(TgobArray& g, const std::string& dir) {
  const std::string file = dir + "/w.dra";
  if (!SaveDraFile(g, file)) {
    std::fprintf(stderr, "writing failed\n");
    std::exit(1);
  }
  return readAll(file);
}

void mixed(TgobArray& g) {
  g.addColumn("name", "", ftString);
  g.addColumn("n", "0", ftInteger);
  auto add = [&](int32_t type, const TpolyXyValues& xy) { return g.a[size_t(g.add(type, xy))]; };
  Tgob* p = add(o_point, {{{100.5, 200.25}}});
  p->fcaption = "A";
  p->fid = "7";
  p->getDataList() = {"one", "1"};
  p->microstyle = {{8113, 3}};
  Tgob* l = add(o_line, {{{0, 0}, {10, 5}, {20, 0}}});
  l->notes = "notes";
  l->category = "cat";
  Tgob* pg =
      add(o_polyGon, {{{0, 0}, {10, 0}, {10, 10}, {0, 0}}, {{2, 2}, {3, 2}, {3, 3}, {2, 2}}});
  pg->styleNumber = 12;
  pg->dataid = 5;
  pg->symbolElements = std::make_unique<TsymbolElements>();
  pg->symbolElements->add();
  Tgob* m = add(o_multiline, {{{0, 0}, {1, 1}, {2, 0}}, {{5, 5}, {6, 6}, {7, 5}}});
  m->fcaption = std::string(240, 'c');
  Tgob* t = add(o_text, {{{50, 50}}});
  t->fcaption = "text\r\nline";
  t->textheight = 12;
  t->textrotation = 30;
  t->styleNumber = 300;
}

// The file without its attribute records, marked version 4.
std::string olderLayout(const std::string& b) {
  std::string out = b.substr(0, 24);
  size_t pos = 24;
  while (pos + 24 <= b.size()) {
    const int32_t len = le32(b, pos + 2);
    if (len < 24 || pos + size_t(len) > b.size()) break;
    std::string rec = b.substr(pos, size_t(len));
    if (uint8_t(rec[1]) == 69) rec[10] = 4;
    if (uint8_t(rec[1]) != 54) out += rec;
    pos += size_t(len);
  }
  return out;
}

// The first attribute record's declared length cut before its last tag
// (notes, tag 62), which then follows as a trailing tag.
std::string trailingNotes(const std::string& b, size_t notesBytes) {
  std::string out = b;
  size_t pos = 24;
  while (pos + 24 <= out.size()) {
    const int32_t len = le32(out, pos + 2);
    if (len < 24) break;
    if (uint8_t(out[pos + 1]) == 54) {
      put32(out, pos + 2, len - int32_t(notesBytes));
      break;
    }
    pos += size_t(len);
  }
  return out;
}

} // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: make_dra_corpus <corpus folder>\n");
    return 2;
  }
  createOs();
  // Every drawing written here gets its index file, for the kvx seeds.
  dra::indexMinBytes = 0;
  const std::string root = argv[1];
  const std::string tmp = std::filesystem::temp_directory_path().string();
  std::vector<std::pair<std::string, std::string>> seeds;

  std::vector<std::pair<std::string, std::string>> kvxSeeds;
  TgobArray empty;
  seeds.push_back({"empty.dra", written(empty, tmp)});
  kvxSeeds.push_back({"empty", withIndex(tmp + "/w.dra")});
  TgobArray g;
  mixed(g);
  const std::string all = written(g, tmp);
  kvxSeeds.push_back({"mixed", withIndex(tmp + "/w.dra")});
  seeds.push_back({"mixed.dra", all});
  seeds.push_back({"older-v4.dra", olderLayout(all)});

  TgobArray n;
  Tgob* l = n.a[size_t(n.add(o_line, TpolyXyValues{{{0, 0}, {1, 1}}}))];
  l->notes = "late";
  n.add(o_point, TpolyXyValues{{{3, 3}}});
  seeds.push_back({"trailing-tags.dra", trailingNotes(written(n, tmp), 8 + 2 * 4)});
  kvxSeeds.push_back({"line-and-point", withIndex(tmp + "/w.dra")});

  for (size_t cut : {size_t(24), size_t(30), all.size() / 3, all.size() / 2, all.size() - 5})
    seeds.push_back({"cut-" + std::to_string(cut) + ".dra", all.substr(0, cut)});

  for (const char* target : {"readdra2", "fastdra", "scanners"}) {
    const std::string dir = root + "/" + target;
    std::filesystem::create_directories(dir);
    for (const auto& [name, bytes] : seeds) {
      std::ofstream out(dir + "/" + name, std::ios::binary);
      out << bytes;
    }
  }
  std::filesystem::create_directories(root + "/kvx");
  for (const auto& [name, bytes] : kvxSeeds) {
    std::ofstream out(root + "/kvx/" + name, std::ios::binary);
    out << bytes;
  }
  std::filesystem::remove(tmp + "/w.dra");
  std::filesystem::remove(dra::indexFileName(tmp + "/w.dra"));
  return 0;
}
