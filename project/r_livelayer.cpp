// Tlivelayer: construction, loading and appending into the live drawing,
// the "live" group's keys, the display defaults and the live report.
#include "project/r_livelayer.h"

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "drawing/r_Data.h"
#include "drawing/r_Dra.h"
#include "formats/r_GeoPackage.h"
#include "formats/r_shp.h"
#include "foundation/r_fileTypes.h"
#include "foundation/r_ini.h"
#include "foundation/r_log.h"
#include "graphics/r_view.h"
#include "layers/r_clickAction.h"
#include "layers/r_layerFile.h"
#include "layers/r_layers_stack.h"
#include "layers/r_styleChoice.h"
#include "foundation/r_timer.h"
#include "project/r_metaClipBase.h"
#include "storage/r_File.h"
#include "storage/r_dataLinks.h"

namespace korvane {

namespace {

const char* llYesNo(bool b) {
  return b ? "yes" : "no";
}

bool llYes(const TZQini& ini, const std::string& section, const std::string& key, bool def) {
  return ini.readString(section, key, llYesNo(def)) == "yes";
}

} // namespace

std::string instanceFolder() {
  return osFiles().configdir() + "instance " + std::to_string(appState().instanceID) + "/";
}

Tlivelayer::Tlivelayer() {
  name = "live";
  // The live drawing and its single layer file are the layer's own
  // (Tlayer::LoadAsLive): "live.dra" in the log folder until a project
  // makes the layer live again over its own drawing.
  LoadAsLive("", "live", nullptr);

  const std::string inst = instanceFolder();
  std::error_code ec;
  if (std::filesystem::is_regular_file(inst + "live layer.dra", ec)) {
    std::filesystem::remove(inst + "prior live layer.dra", ec);
    std::filesystem::rename(inst + "live layer.dra", inst + "prior live layer.dra", ec);
    if (ec) log("cannot keep the prior live layer: " + ec.message());
  }
  appendToLive = settings().readString("settings", "append to live", "no") == "yes";
  metaclip = newMetaClip ? newMetaClip() : std::make_unique<TmetaClipBase>();
}

Tlivelayer::~Tlivelayer() {
  metaclip.reset();
  timer.reset();
  report.clear();
  settings().writestring("settings", "append to live", llYesNo(appendToLive));
}

TgobArray& Tlivelayer::liveG() {
  if (!fLiveG) fLiveG = std::make_unique<TgobArray>();
  if (!fg) fg = fLiveG.get();
  return *fg;
}

bool Tlivelayer::empty() {
  if (a.empty()) return true;
  return liveG().count() == 0;
}

void Tlivelayer::centre() {
  Tlayers* stack = dynamic_cast<Tlayers*>(layers);
  if (!view || (stack && stack->count() > 0)) return;
  TgobArray& g = liveG();
  view->centrex = (g.x1 + g.x2) / 2;
  view->centrey = (g.y1 + g.y2) / 2;
}

void Tlivelayer::afterLoad() {
  for (auto& f : a)
    if (f) f->updateBounds();
  UpdateBounds();
  // The live layer's column settings (shown, width, pick list) hold for the
  // columns of whatever file it takes in, as its table shows them.
  if (dataLink && !dataLink->fieldOptions.empty()) {
    Tcolumns& cols = liveG().columns();
    createRecent().getcolumns(&dataLink->fieldOptions, cols.setname, cols);
  }
}

void Tlivelayer::append(const std::string& filename) {
  TgobArray& g = liveG();
  if (g.count() == 0) {
    load(filename);
    return;
  }
  const int32_t type = osFileTypes().getFileType(filename);
  if (type != file_dra && type != file_shp) {
    yo("\"" + filename + "\" not found");
    return;
  }
  std::unique_ptr<TgobArray> added;
  if (GetVectorFile(added, filename) && added) g.append(*added, true, false);
  afterLoad();
}

void Tlivelayer::append(TgobArray& source) {
  TgobArray& g = liveG();
  g.columns().Merge(source.columns());
  g.append(source, true, false);
  g.updateBounds();
  afterLoad();
}

void Tlivelayer::load(const std::string& filename, TStrings* notes) {
  TgobArray& g = liveG();
  const int32_t type = osFileTypes().getFileType(filename);
  if (type == file_gpkg) {
    g.clearObjects();
    int32_t epsg = 0;
    getGpkg(g, epsg, filename, nullptr, nullptr, notes);
  } else if (type == file_dra || type == file_shp) {
    GetVectors(g, filename);
  }
  g.updateBounds();
  afterLoad();
  centre();
}

void Tlivelayer::load(TgobArray& source) {
  TgobArray& g = liveG();
  g.copy(source);
  g.updateBounds();
  afterLoad();
  centre();
}

bool Tlivelayer::doload(Tlayer& layer, bool appending, std::string* why) {
  // Every file is read whole before the live drawing changes: a file that
  // cannot be read leaves it as it was.
  std::vector<std::unique_ptr<TgobArray>> read;
  for (auto& f : layer.a) {
    if (!f) continue;
    auto temp = std::make_unique<TgobArray>();
    std::string cause;
    bool ok = false;
    if (f->ftype == file_dra) {
      // drawing files, and DXF files through their converted drawing
      TreadDra2 rd;
      ok = rd.Read(*temp, f->fdrawName.empty() ? f->filename() : f->fdrawName);
      cause = rd.err();
    } else if (f->ftype == file_shp) {
      TReadShp rd;
      ok = rd.Read(*temp, f->filename());
      cause = rd.err();
    } else if (f->ftype == file_gpkg) {
      // the layer's table, all of it, not the objects of the view's box
      int32_t epsg = 0;
      TStrings names{f->ftable};
      ok = !f->ftable.empty() && getGpkg(*temp, epsg, f->filename(), &names, nullptr);
      cause = f->ftable.empty() ? "the layer names no table" : temp->err();
    } else if (TgobArray* held = f->getg()) {
      // kinds read whole into the layer's own drawing (GPX, CSV)
      temp->getColumns().assign(held->getColumns());
      temp->append(*held, true, false);
      ok = true;
    } else {
      cause = "objects of this kind of layer cannot be moved";
    }
    if (!ok) {
      if (why)
        *why = "cannot move " + f->filename() + " to the live layer" +
               (cause.empty() ? std::string() : ": " + cause);
      return false;
    }
    read.push_back(std::move(temp));
  }
  TgobArray& g = liveG();
  if (!appending) g.clearObjects();
  for (auto& temp : read) {
    // columns the live drawing lacks come with the objects
    g.columns().Merge(temp->columns());
    g.append(*temp, true, false);
  }
  afterLoad();
  centre();
  return true;
}

void Tlivelayer::savetoIni(const std::string& group, TZQini& ini) {
  if (styleChoice) {
    styleChoice->SaveToIni(group, ini);
    Tcolumns* cols = getcols();
    if (dataLink && cols) dataLink->saveToIni(group, ini, cols);
    if (clickChoice) clickChoice->SaveToIni(group, ini);
    if (metaclip) metaclip->SaveToIni(group, ini);
  }
  ini.writestring(group, "show grid", llYesNo(showGrid));
  ini.writestring(group, "show grid numbers", llYesNo(showGridNum));
  if (showgridstep > 0) ini.writeFloatUK(group, "grid step", showgridstep);
  ini.writestring(group, "show centre", llYesNo(showCentre));
  ini.writestring(group, "show overlaps", llYesNo(showOverlaps));
  ini.writestring(group, "show vertices", llYesNo(styleChoice && styleChoice->showVertices));
  ini.writestring(group, "show boundaries", llYesNo(!styleChoice || styleChoice->showBoundaries));
  Tlayers* stack = dynamic_cast<Tlayers*>(layers);
  ini.writeInteger(group, "grid colour", stack ? stack->gridcolour : 0);
  ini.writestring(group, "auto ID", llYesNo(autoId));
  if (!autoIDprefix.empty())
    ini.writestring(group, "auto ID previx", autoIdPrefixStored(autoIDprefix));
  ini.writeInteger(group, "auto ID serial", autoIDnext);
}

void Tlivelayer::loadFromIni(const std::string& group, TZQini& ini) {
  Tcolumns* cols = &liveG().columns();
  if (styleChoice) {
    styleChoice->loadFromIni(group, ini, cols);
    styleChoice->showVertices = llYes(settings(), "live", "show vertices", false);
  }
  if (dataLink) dataLink->loadfromIni(group, ini, getcols());
  if (clickChoice) clickChoice->LoadFromIni(group, ini);
  if (metaclip) metaclip->loadFromIni(group, ini);

  // The display options always come from the section "live".
  const char* live = "live";
  showGrid = llYes(ini, live, "show grid", showGrid);
  showGridNum = llYes(ini, live, "show grid numbers", false);
  showgridstep = ini.readFloatUK(live, "grid step", showgridstep);
  Tlayers* stack = dynamic_cast<Tlayers*>(layers);
  if (stack) stack->gridcolour = ini.readInteger(live, "grid colour", stack->gridcolour);
  showCentre = llYes(ini, live, "show centre", showCentre);
  showOverlaps = llYes(ini, live, "show overlaps", showOverlaps);
  if (styleChoice) {
    styleChoice->showVertices = llYes(ini, live, "show vertices", styleChoice->showVertices);
    styleChoice->showBoundaries = llYes(ini, live, "show boundaries", styleChoice->showBoundaries);
  }
  // The automatic ids go on from where the saved project left them, with
  // its switch and prefix ("previx" as the writer spells it, quoted); a
  // group without them keeps the program settings' values.
  if (ini.valueExists(group, "auto ID")) {
    autoId = ini.readString(group, "auto ID", "yes") != "no";
    autoIDprefix = autoIdPrefixRead(ini.readString(group, "auto ID previx", ""));
  }
  autoIDnext = ini.readInteger(group, "auto ID serial", autoIDnext);
}

void Tlivelayer::defaultOptions() {
  TZQini& s = settings();
  showGrid = s.readString("live", "show grid", "no") == "yes";
  showgridstep = s.readFloatUK("live", "grid step", 0);
  Tlayers* stack = dynamic_cast<Tlayers*>(layers);
  if (stack) stack->gridcolour = s.readInteger("live", "grid colour", 0);
  showCentre = s.readString("live", "show centre", "no") == "yes";
  if (styleChoice) {
    styleChoice->showVertices = s.readString("live", "show vertices", "no") == "yes";
    styleChoice->showBoundaries = s.readString("live", "show boundaries", "yes") != "no";
  }
  showOverlaps = s.readString("live", "show overlaps", "yes") != "no";
}

void Tlivelayer::generateReport(int32_t column) {
  clearReport();
  report.push_back({"total", {}});
  TgobArray& g = liveG();
  for (int32_t i = 0; i < g.count(); i++) {
    Tgob* ob = g.getItem(i);
    if (!ob) continue;
    const std::string value = column == col_stylename && styleChoice ? styleChoice->styleName(*ob)
                                                                     : gobValue(*ob, column);
    size_t row = 0;
    for (size_t k = 1; k < report.size(); k++)
      if (osText().CompareText(report[k].value, value) == 0) {
        row = k;
        break;
      }
    if (row == 0) {
      report.push_back({value, {}});
      row = report.size() - 1;
    }
    TreportItem& r = report[row].item;
    TreportItem& t = report[0].item;
    r.cnt++;
    switch (ob->obType()) {
    case o_point:
      r.pointcnt++, t.pointcnt++;
      break;
    case o_line: {
      const double len = ob->getlength();
      r.linecnt++, t.linecnt++;
      r.linelength += len, t.linelength += len;
      break;
    }
    case o_polyGon: {
      const double area = ob->getarea();
      r.polycnt++, t.polycnt++;
      r.area += area, t.area += area;
      break;
    }
    case o_text:
      r.textcnt++, t.textcnt++;
      break;
    default:
      break;
    }
  }
}

} // namespace korvane
