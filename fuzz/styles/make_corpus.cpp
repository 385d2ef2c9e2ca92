// Writes the seed corpora of the styles fuzz targets into the folder given:
// metafiles of lines, Béziers, paths, fills, pens, saved states, bitmaps
// and text; symbol sets holding them; style files of 180- and 220-byte
// records; and style sets written by the style library (every object type,
// the legend settings), each as its target's selector byte and text.
//
//   build-asan/fuzz/styles/make_styles_corpus fuzz/styles/corpus
#include <cstdio>
#include <filesystem>
#include <string>

#include "foundation/r_base.h"
#include "styles/r_microStyle.h"
#include "tests/styles/zq3_fixtures.h"

using namespace korvane;
using namespace zq3test;

namespace {

std::string root;

void put(const std::string& name, const Bytes& b) {
  const std::string path = root + "/" + name;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return;
  std::fwrite(b.data(), 1, b.size(), f);
  std::fclose(f);
}

Bytes readAll(const std::string& path) {
  Bytes b;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return b;
  int c;
  while ((c = std::fgetc(f)) != EOF) b.push_back(uint8_t(c));
  std::fclose(f);
  return b;
}

Bytes shapes() {
  Emf e(40, 40);
  e.brush(1, 0x0000FF).select(1).pen(2, 0x00FF00, 3).select(2);
  e.rectangle(2, 2, 20, 20).ellipse(10, 10, 30, 30);
  e.record(59, {}); // BEGINPATH
  e.record(27, {0, 0}).record(54, {200, 0}).record(54, {200, 200}).record(54, {0, 200});
  e.record(61, {}).record(60, {}).record(62, {0, 0, 0, 0});             // close, end, fill
  e.record(2, {0, 0, 0, 0, 4, 220, 300, 260, 260, 340, 340, 380, 300}); // POLYBEZIER
  return e.bytes();
}

Bytes states() {
  Emf e(40, 40);
  e.record(33, {});                                               // SAVEDC
  e.record(35, {0x3F800000u, 0, 0, 0x3F800000u, 0x41200000u, 0}); // move x by 10
  e.rectangle(20, 2, 24, 6);
  e.record(34, {uint32_t(-1)}); // RESTOREDC
  e.rectangle(20, 2, 24, 6);
  e.record(9, {100, 100}).record(10, {0, 0}); // window extent and origin
  e.record(11, {40, 40}).record(12, {0, 0});  // viewport extent and origin
  e.ellipse(0, 0, 100, 100);
  return e.bytes();
}

Bytes dashed() {
  Emf e(40, 40);
  // EXTCREATEPEN: a geometric dashed pen, then a polyline across the picture
  e.record(95, {3, 0, 0, 0, 0, 0x00010001u, 4, 0, 0x0000FF, 0, 0});
  e.select(3);
  e.record(4, {0, 0, 40, 40, 3, 0, 0, 20, 35, 40, 5}); // POLYLINE
  return e.bytes();
}

// An 8-bit bitmap of two palette colours stretched over the picture, and a
// text with the advances of its characters.
Bytes bitmapText() {
  Emf e(40, 40);
  // clang-format off
  e.record(81, {0, 0, 40, 40,                    // bounds
                0, 0, 0, 0, 3, 2,                // destination and source corners, source size
                80, 48, 128, 8,                  // header and pixels: offsets and sizes
                0, 0x00CC0020, 40, 40,           // palette colours, copy, destination size
                40, 3, 2, 1 | (8u << 16), 0, 0, 0, 0, 2, 0, // 3 x 2, 8 bits, two colours
                0x000000FF, 0x00FF0000,          // blue, red
                0x00000100, 0x00010001});        // rows, bottom first
  // clang-format on
  e.record(84, {0, 0, 40, 40, 1, 0, 0, 4, 30, 2, 76, 0, 0, 0, 0, 0, 80, 0x00420041, 10, 10});
  return e.bytes();
}

} // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  root = argv[1];
  createOs();
  const Bytes emfs[] = {shapes(), states(), dashed()};
  const char* emfNames[] = {"shapes", "states", "dashed"};
  for (int i = 0; i < 3; ++i) put(std::string("emf/") + emfNames[i] + ".emf", emfs[i]);
  put("emf/bitmap-text.emf", bitmapText());

  SybEntry a{-1, 0, false, 101, "square", emfs[0]};
  SybEntry b{-1, 0, true, 102, "state", emfs[1]};
  SybEntry c{-1, 0, false, 103, "dash", emfs[2]};
  put("syb/three.syb", sybFile({a, b, c}, "three"));
  put("syb/one.syb", sybFile({a}));

  Bytes stl;
  for (const char* n : {"road", "river", "wood"}) {
    const Bytes r = stlRecord(n);
    stl.insert(stl.end(), r.begin(), r.end());
  }
  put("stl/three.stl", stl);
  Bytes longer = stlRecord("a long style name", 220);
  const Bytes second = stlRecord("short", 220);
  longer.insert(longer.end(), second.begin(), second.end());
  put("stl/long-names.stl", longer);

  // Style sets written by the library: every type, named and numbered.
  {
    TmicroStyle ms("");
    TmicroLibrary lib("", &ms);
    for (int32_t type : {1, 2, 6, 20}) {
      TmicroLibraryItem* item = lib.getItem(lib.add(type));
      item->name = "style " + std::to_string(type);
      item->UserStyleNum = type;
    }
    lib.legTitle = "Key";
    const std::string tmp = root + "/written.styles";
    lib.savetofile(tmp);
    Bytes text = readAll(tmp);
    std::filesystem::remove(tmp);
    for (uint8_t selector : {0, 1}) {
      Bytes in{selector};
      in.insert(in.end(), text.begin(), text.end());
      put(std::string("styleset/written-") + (selector ? "ini" : "styles"), in);
    }
  }
  return 0;
}
