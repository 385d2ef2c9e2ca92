// Writes the seed corpora that our own writers make for the project, layer,
// shortcut, gazetteer, marker, CSV and web-file fuzz targets, into the fuzz
// folder given: a project of two layers, a live drawing, shortcuts,
// gazetteers and tokens saved in the current form (packed with its live
// drawing and style set as fuzz_project reads it); a layer file; the
// shortcuts alone; gazetteers exported as gazetteer file and CSV; markers
// saved as drawing, CSV and ".loc"; a web file naming a drawing.
//
//   build-asan/fuzz/view/make_view_corpus fuzz
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "drawing/r_Data.h"
#include "drawing/r_Dra.h"
#include "foundation/r_ini.h"
#include "fuzz/common/fuzz_common.h"
#include "graphics/r_view.h"
#include "layers/r_layer.h"
#include "layers/r_layers_stack.h"
#include "project/r_gaz.h"
#include "project/r_livelayer.h"
#include "project/r_project.h"
#include "project/r_shortcut.h"
#include "view/r_markers.h"

using namespace korvane;
namespace fs = std::filesystem;

namespace {

std::string fuzzDir, work;

std::string slurp(const std::string& name) {
  std::ifstream f(name, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

void put(const std::string& target, const std::string& name, const std::string& bytes) {
  const std::string dir = fuzzDir + "/" + target;
  fs::create_directories(dir);
  std::ofstream(dir + "/" + name, std::ios::binary) << bytes;
}

std::string part(const std::string& bytes) {
  std::string s;
  s += char(bytes.size() & 0xFF);
  s += char(bytes.size() >> 8 & 0xFF);
  return s + bytes;
}

std::string points(const std::string& name, int32_t n, double x0, double y0) {
  TgobArray g;
  for (int32_t i = 0; i < n; i++) g.add(o_point, Txyvalues{{x0 + i * 10, y0 + i * 10}});
  SaveDraFile(g, work + name);
  return work + name;
}

} // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  fuzzDir = argv[1];
  fuzzDir = fs::absolute(fuzzDir).string();
  // The program's settings go to a private home folder, as the targets' do.
  fuzz::setUp();
  work = fs::temp_directory_path().string() + "/kv-view-corpus/";
  fs::remove_all(work);
  fs::create_directories(work);
  settings().writestring("preferences", "start project", "none");

  // A project in the current form with its companions.
  {
    Tview view;
    Tproject p(&view, nullptr);
    p.title = "Parish";
    p.notes = "two layers";
    p.layers->add(points("roads.dra", 3, 1000, 2000));
    p.layers->add(points("sites.dra", 2, 1500, 2500));
    p.layers->copyrightmessages = "first|second";
    p.shortcuts = {"Home=open," + work + "other.geo", "Go|the centre=goto,1000,2000,2500",
                   "Walk=script," + work + "walk.script", "Back=previous"};
    p.gaz = {"Church=1000.00,2000.00,10000.00"};
    p.tokens = {"county=Shire"};
    TgobArray& g = p.live->liveG();
    g.addColumn("kind", "", ftString);
    for (int32_t i = 0; i < 3; i++) g.add(o_point, Txyvalues{{5000.0 + i, 6000.0 + i}});
    g.add(o_line, Txyvalues{{5000, 6000}, {5100, 6100}});
    p.saveAs(work + "parish.geo");
    const std::string geo = slurp(work + "parish.geo"), live = slurp(work + "parish.livelayer");
    put("project/corpus/project", "ours-current",
        std::string(1, '\0') + part(live) + part("") + geo);
    put("project/corpus/project", "ours-current-alone",
        std::string(1, '\3') + part("") + part("") + geo);
    put("project/corpus/shortcuts", "ours-project", geo);

    // The first layer as a layer file.
    if (p.layers->count() > 0) {
      p.layers->getLayer(0)->savetofile(work + "roads.ZQlayer");
      put("layers/corpus/layerfile", "ours-roads", slurp(work + "roads.ZQlayer"));
    }
  }

  // Shortcuts alone.
  {
    TStrings list = {"Home=open,<root>other.geo",
                     "Go=goto,1,2,3",
                     "Look|a hint=view,<root>a.pdf",
                     "Save=save",
                     "Shut=close",
                     "Odd=unknown,thing"};
    TshortMan man;
    man.shortCuts = &list;
    man.SaveAs(work + "short.geo");
    put("project/corpus/shortcuts", "ours-shortcuts", slurp(work + "short.geo"));
  }

  // Gazetteers.
  {
    Tgaz g;
    g.add("Walks", "Market Cross", 120.5, 80.25, 10000);
    g.add("Walks", "Smith's \"Old\" Mill, North", 100.25, 200, 2500);
    g.add("Rides", "Bridge", 1, 2, 2500.4);
    TStrings lines;
    g.savetoList(lines);
    std::string text;
    for (const std::string& l : lines) text += l + "\r\n";
    put("view/corpus/places", "ours-settings", std::string(1, '\3') + text);
    g.exportGaz(0, work + "walks.gaz");
    g.exportGaz(0, work + "walks.csv");
    put("view/corpus/places", "ours-gaz", std::string(1, '\0') + slurp(work + "walks.gaz"));
    put("view/corpus/csv", "ours-gaz.csv", slurp(work + "walks.csv"));
  }

  // Markers.
  {
    Tmarkers m;
    m.add(100, 200, "Start");
    m.add(150.5, 250.25, "Mill, \"old\"");
    m.add(300, 400, "");
    m.saveAs(work + "m.dra");
    m.saveAs(work + "m.csv");
    put("view/corpus/places", "ours-markers-dra", std::string(1, '\1') + slurp(work + "m.dra"));
    put("view/corpus/places", "ours-markers-loc", std::string(1, '\2') + slurp(work + "m.csv"));
    put("view/corpus/csv", "ours-markers.csv", slurp(work + "m.csv"));
  }

  // A web file and the drawing its server sends.
  {
    const std::string dra = slurp(points("served.dra", 2, 100, 100));
    const std::string web = "[settings]\r\nurl=https://example.org/maps/served.dra\r\n";
    put("layers/corpus/webfiles", "ours-dra", std::string(1, '\1') + part(web) + dra);
    const std::string bounded = web + "min x=0\r\nmin y=0\r\nmax x=100\r\nmax y=50\r\n";
    put("layers/corpus/webfiles", "ours-bounded", std::string(1, '\0') + part(bounded) + dra);
  }
  fs::remove_all(work);
  return 0;
}
