// Writes shapefile sets and a GeoPackage made by our own writers into the
// folder given (make_corpus.sh packs them into the seed corpora): points
// with text, whole, real, logical and date columns, lines of two parts,
// polygons with holes and islands, and heights.
//
//   build-asan/fuzz/formats/make_formats_corpus <folder>
#include <filesystem>
#include <string>

#include "drawing/r_Data.h"
#include "formats/r_GeoPackage.h"
#include "formats/r_shp.h"
#include "foundation/r_base.h"

using namespace korvane;

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const std::string dir = std::string(argv[1]) + "/";
  std::filesystem::create_directories(dir);
  createOs();
  TgobArray g;
  g.addColumn("name", "", ftString);
  g.addColumn("n", "0", ftInteger);
  g.addColumn("h", "0", ftFloat);
  g.addColumn("flag", "", ftBoolean);
  g.addColumn("when", "", ftDate);
  const char* rows[][5] = {{"Oak", "3", "2.5", "yes", "2024-03-05"},
                           {"Bryn \xc2\xa3", "-7", "1e3", "no", ""},
                           {"", "", "", "", ""}};
  g.add(o_point, Txyvalues{{1, 2}});
  g.add(o_point, Txyvalues{{400000.5, 300000.25}});
  g.add(o_line, TpolyXyValues{{{0, 0}, {10, 5}, {20, 0}}, {{30, 30}, {40, 40}}});
  g.add(o_polyGon, TpolyXyValues{{{0, 0}, {0, 100}, {100, 100}, {100, 0}, {0, 0}},
                                 {{10, 10}, {20, 10}, {20, 20}, {10, 20}, {10, 10}},
                                 {{12, 12}, {12, 18}, {18, 18}, {18, 12}, {12, 12}}});
  g.add(o_text, Txyvalues{{5, 5}});
  for (int32_t i = 0; i < g.getcount(); ++i)
    if (Tgob* ob = g.getItem(i))
      for (int32_t c = 0; c < 5; ++c) ob->setcol(c, rows[i % 3][c]);
  SaveVectorFile(g, 27700, dir + "ours.shp");
  TgobArray z;
  const int32_t k = z.add(o_point, Txyvalues{{3, 4}});
  if (Tgob* ob = z.getItem(k)) ob->z = 12.5;
  TwriteSHP w;
  w.Write(z, dir + "ours-z.shp");
  writeGpkg(&g, 27700, dir + "ours.gpkg", false);
  return 0;
}
