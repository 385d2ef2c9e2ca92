// The command executor: doMacro with its commands (view, layer stack, live
// layer, objects, selection, restyling, project), RedrawIfNeeded.
#include "project/r_macroHub.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "foundation/r_base.h"
#include "foundation/r_checked.h"
#include "drawing/r_Data.h"
#include "drawing/r_DataFilter.h"
#include "drawing/r_Dra.h"
#include "backup/r_backUp.h"
#include "coords/r_LL.h"
#include "coords/r_projectionBase.h"
#include "foundation/r_fileTypes.h"
#include "foundation/r_units.h"
#include "formats/r_vectorWrite.h"
#include "formats/r_GeoPackage.h"
#include "formats/r_csv.h"
#include "formats/r_shp.h"
#include "graphics/r_Font.h"
#include "graphics/r_view.h"
#include "layers/r_layer.h"
#include "layers/r_layerFile.h"
#include "layers/r_layerMask.h"
#include "layers/r_layers_stack.h"
#include "layers/r_styleChoice.h"
#include "project/r_livelayer.h"
#include "project/r_macro.h"
#include "project/r_project.h"
#include "storage/r_dataLinks.h"
#include "styles/r_styleCodes.h"
#include "platform/core/text_case.h"
#include "foundation/r_os_filetypes.h"
#include "foundation/r_os_files.h"
#include "foundation/r_os_numbers.h"
#include "foundation/r_os_screen.h"
#include "foundation/r_os_text.h"

namespace korvane {

namespace {

// The neat scale of a scale (the scale itself without the units object).
double mhNeat(double scale) {
  return units ? units->NeatScale(scale) : scale;
}

// Output pixels per millimetre of a view: its own, else the screen's.
double mhPpmm(const Tview& v) {
  return v.ppmm() > 0 ? v.ppmm() : osScreen().getppmm();
}

std::string mhTrim(const std::string& s) {
  return osText().Trim(s);
}

// Splits at the first '='; false when there is none.
bool mhSplitPair(const std::string& line, std::string& key, std::string& val) {
  const size_t eq = line.find('=');
  if (eq == std::string::npos) return false;
  key = mhTrim(line.substr(0, eq));
  val = mhTrim(line.substr(eq + 1));
  return true;
}

// Splits a text at ';' into its non-empty trimmed items.
TStrings mhItems(const std::string& text) {
  TStrings out;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(';', start);
    if (end == std::string::npos) end = text.size();
    std::string item = mhTrim(text.substr(start, end - start));
    if (!item.empty()) out.push_back(item);
    start = end + 1;
  }
  return out;
}

// Whether a layer file of this type draws: the types Tlayer::drawFile
// draws (a DXF file is held as its drawing).
bool mhDrawnType(int32_t type) {
  switch (type) {
  case file_dra:
  case file_gpx:
  case file_csv:
  case file_shp:
  case file_gpkg:
  case file_bmp:
  case file_tif:
  case file_jpeg:
  case file_ecw:
  case file_jp2:
  case file_j2k:
  case file_zqtiles:
  case file_wms:
    return true;
  default:
    return false;
  }
}

} // namespace

TmacroHub::TmacroHub() : TzqObject("macroHub") {
  fprevRunScript = os.onRunScript;
  os.onRunScript = [this](TzqObject* sender) { doMacro(sender); };
}

TmacroHub::~TmacroHub() {
  os.onRunScript = fprevRunScript;
}

Tview* TmacroHub::mapView() const {
  if (view) return view;
  return project ? project->view : nullptr;
}

void TmacroHub::redrawProject() {
  if (mapWindow.redraw)
    mapWindow.redraw();
  else if (project)
    project->redraw();
}

bool TmacroHub::maySave(const std::string& file, std::string& why) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path target = fs::weakly_canonical(fs::absolute(file, ec), ec);
  if (ec || file.empty()) {
    why = "the script names no file to save it may use: \"" + file + "\"";
    return false;
  }
  std::vector<std::string> roots;
  if (project && !project->fname.empty())
    roots.push_back(fs::path(project->fname).parent_path().string());
  if (!scriptFolder.empty()) roots.push_back(scriptFolder);
  for (const std::string& f : saveFolders) roots.push_back(f);
  for (const std::string& r : roots) {
    if (r.empty()) continue;
    const fs::path root = fs::weakly_canonical(fs::absolute(r, ec), ec);
    if (ec) continue;
    const fs::path rel = target.lexically_relative(root);
    if (rel.empty() || *rel.begin() == "..") continue;
    // a hidden file or folder (a shell's start-up file, a program's
    // settings) is never saved over unasked, even inside an allowed folder
    bool hidden = false;
    for (const fs::path& part : rel)
      hidden = hidden || (part.string().size() > 1 && part.string()[0] == '.');
    if (!hidden) return true;
  }
  if (askSave && askSave(target.string())) return true;
  why = "the script may not save \"" + target.string() +
        "\": it is outside the project's folder and the script's" +
        (askSave ? " and the save was not allowed"
                 : " (a run without a window allows a folder with --allow-saves-in FOLDER)");
  return false;
}

void TmacroHub::failWith(const std::string& cause, const std::string& fallback) {
  fsuccess = false;
  fcause = cause.empty() ? fallback : cause;
}

bool TmacroHub::RedrawIfNeeded() {
  if (redrawcnt <= 0) return false;
  redrawProject();
  redrawcnt = 0;
  return true;
}

int32_t TmacroHub::findLayer() const {
  if (!project) return -1;
  Tlayers& layers = *project->layers;
  if (mr->ob) {
    auto* layer = dynamic_cast<Tlayer*>(mr->ob);
    return layer ? layers.indexOf(layer) : -1;
  }
  if (mr->layername.empty()) return -1;
  return layers.indexOf(mr->layername);
}

void TmacroHub::doMacro(TzqObject* sender) {
  auto* rec = dynamic_cast<TmacroRec*>(sender);
  if (!rec) return;
  setproc("doMacro");
  ProcGuard guard(*this);
  fsuccess = true;
  fcause.clear();
  mr = rec;
  ++redrawcnt;
  lastCommand = rec->command;
  lastLay = nullptr;
  if (!project && rec->command != 199 && (rec->command < 20 || rec->command > 29)) return;
  if (!carryOut()) return; // stopped: no event, no redraw, the record kept
  seterr("b");
  if (onPostMacro) onPostMacro(this);
  seterr("c");
  if (!rec->donotredraw) {
    seterr("d");
    if (redrawcnt > 1 || (redrawcnt > 0 && rec->command != 11)) redrawProject();
    seterr("e");
    redrawcnt = 0;
  }
  rec->clear();
  if (!fsuccess) {
    seterr(fcause);
    guard.fail();
  }
}

bool TmacroHub::carryOut() {
  switch (mr->command) {
  case 1:
    return doGoto();
  case 3: {
    Tview* v = mapView();
    if (v && mr->factor > 0) v->setscale(mhNeat(v->scale() / mr->factor));
    return true;
  }
  case 4: {
    Tview* v = mapView();
    if (!v) return true;
    mr->x = mr->pan / 100.0 * v->width() * v->mp();
    v->centrex += mr->x;
    return true;
  }
  case 5: {
    Tview* v = mapView();
    if (!v) return true;
    mr->y = mr->pan / 100.0 * v->height() * v->mp();
    v->centrey += mr->y;
    return true;
  }
  case 11:
    mr->donotredraw = false;
    return true;
  case 12:
    project->redrawLive();
    return true;
  case 40:
  case 41:
  case 42:
  case 43:
  case 44:
  case 46:
    return doLayerCommand();
  case 45:
    return doAddLayer();
  case 47:
  case 48:
    return doLayerToLive();
  case 50:
    doLoadLive();
    return true;
  case 51:
    doSaveLive();
    return true;
  case 52: {
    log("macrohub clear a");
    TgobArray& g = project->live->liveG();
    if (g.count() == 0) return false;
    log("macrohub clear b");
    g.clear();
    log("macrohub clear c");
    return true;
  }
  case 53:
    doAddObject();
    return true;
  case 54:
  case 55:
  case 61:
  case 286:
    doSelectionCommand();
    return true;
  case 62:
    doLoadProject();
    return true;
  case 63: {
    std::string name = mr->filename.empty() ? project->fname : mr->filename;
    std::string why;
    if (!mr->filename.empty() && !maySave(name, why)) {
      failWith(why, why);
      return true;
    }
    if (project->saveAs(name)) {
      project->fname = name;
      --redrawcnt;
    } else {
      failWith(project->err(), "the project was not saved");
    }
    return true;
  }
  case 180:
    project->clear();
    return true;
  case 199:
    if (mapWindow.close) mapWindow.close();
    return true;
  default:
    if (mr->command >= 20 && mr->command <= 29) {
      if (mr->command == 20 && mr->colour == 0) mr->colour = 14483455; // pale yellow
      if (mapWindow.markers) mapWindow.markers(*mr);
    }
    return true;
  }
}

// ---- view ----

bool TmacroHub::doGoto() {
  Tview* v = mapView();
  switch (mr->gotomode) {
  case 1:
    // A point given as "long" and "lat" (x and y left at 0) is converted
    // into the map's grid, as the marker commands do.
    if (mr->x == 0 && mr->y == 0 && (mr->lng != 0 || mr->lat != 0))
      getProjection().LL().getXY(mr->lng, mr->lat, mr->x, mr->y);
    if (v) {
      v->centrex = mr->x;
      v->centrey = mr->y;
    }
    break;
  case 2:
  case 3:
    if (!find()) return false;
    break;
  case 6: {
    const int32_t pos = findLayer();
    Tlayer* layer = pos >= 0 ? project->layers->getLayer(pos) : nullptr;
    if (layer && v) {
      layer->UpdateBounds();
      v->centrex = (layer->fx1 + layer->fx2) / 2;
      v->centrey = (layer->fy1 + layer->fy2) / 2;
      if (layer->fileClass == file_class_vector) {
        if (layer->fx1 >= layer->fx2 && layer->fy1 >= layer->fy2)
          v->setscale(10000);
        else if (v->width() > 0 && v->height() > 0)
          v->setmp(std::max((layer->fx2 - layer->fx1) / v->width(),
                            (layer->fy2 - layer->fy1) / v->height()) *
                   1.05);
      } else if (layer->mp() > 0) {
        v->setmp(layer->mp());
      }
    }
    break;
  }
  default:
    break;
  }
  if (v && mr->scale != 0 && mr->minscale == 0) v->setscale(mr->scale);
  return true;
}

bool TmacroHub::find() {
  TgobArray* g = nullptr;
  if (mr->layername.empty() && !mr->ob) {
    g = &project->live->liveG();
  } else {
    // A named layer is searched when it is a vector layer of exactly one
    // file: that file's drawing is the layer's whole content.
    const int32_t pos = findLayer();
    Tlayer* layer = pos >= 0 ? project->layers->getLayer(pos) : nullptr;
    if (!layer || layer->fileClass != file_class_vector || layer->a.size() != 1) return false;
    g = layer->a[0]->getg();
  }
  if (!g) return false;
  std::string column = "caption";
  std::string values = mr->name;
  if (mr->gotomode == 3) {
    const size_t colon = mr->datastr.find(':');
    if (colon == std::string::npos) return false;
    column = mhTrim(mr->datastr.substr(0, colon));
    values = mr->datastr.substr(colon + 1);
  }
  bool any = false;
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  for (const std::string& value : mhItems(values)) {
    const int32_t i = g->FindFromDataValue(column, value);
    Tgob* ob = i >= 0 ? g->getItem(i) : nullptr;
    if (!ob) continue;
    if (!any) {
      x1 = ob->x1, y1 = ob->y1, x2 = ob->x2, y2 = ob->y2;
      any = true;
    } else {
      x1 = std::min(x1, ob->x1), y1 = std::min(y1, ob->y1);
      x2 = std::max(x2, ob->x2), y2 = std::max(y2, ob->y2);
    }
  }
  if (!any) return false;
  Tview* v = mapView();
  if (!v) return true;
  v->centrex = (x1 + x2) / 2;
  v->centrey = (y1 + y2) / 2;
  if (mr->minscale > 0 && v->width() > 0 && v->height() > 0) {
    const double mp = std::max((x2 - x1) / v->width(), (y2 - y1) / v->height());
    v->setscale(std::max(mp * 1000 * osScreen().getppmm(), mr->minscale));
  }
  return true;
}

// ---- layer stack ----

bool TmacroHub::doLayerCommand() {
  Tlayers& layers = *project->layers;
  if (mr->command == 44 && !mr->ob && mr->layername.empty()) {
    layers.clear();
    return true;
  }
  const int32_t pos = findLayer();
  if (pos < 0) return false;
  Tlayer* layer = layers.getLayer(pos);
  switch (mr->command) {
  case 40:
    if (pos >= layers.count() - 1) return false;
    lastLay = layer;
    layers.exchange(pos, pos + 1);
    return true;
  case 41:
    if (pos == 0) return false;
    lastLay = layer;
    layers.exchange(pos, pos - 1);
    return true;
  case 42:
    lastLay = layer;
    layer->fhidden = !layer->fhidden;
    return true;
  case 43:
    if (!layer->fhidden) return false;
    layer->fhidden = false;
    lastLay = layer;
    return true;
  case 44:
    layers.delete_(pos);
    return true;
  default: // 46, at any position including the bottom one
    lastLay = layer;
    modifyLayer(*layer);
    return true;
  }
}

bool TmacroHub::doAddLayer() {
  Tlayers& layers = *project->layers;
  int32_t pos = -1;
  if (!mr->filename.empty()) {
    pos = layers.add(mr->filename);
    if (pos < 0) {
      failWith(layers.err(), "the layer cannot be added: " + mr->filename);
      return true;
    }
    Tlayer* layer = layers.getLayer(pos);
    // A file of a type no layer draws would leave an empty picture unsaid.
    const bool drawn = layer && osFileTypes().getFileType(mr->filename) != file_zqlayer
                           ? !layer->a.empty() && std::all_of(layer->a.begin(), layer->a.end(),
                                                              [](const auto& f) {
                                                                return f && mhDrawnType(f->ftype);
                                                              })
                           : true;
    if (!drawn) {
      layers.delete_(pos);
      failWith("", "add layer: the layer stack cannot draw files of this type (" +
                       osFileTypes().fileDescription(osFileTypes().getFileType(mr->filename)) +
                       "): " + mr->filename);
      return true;
    }
    // a shapefile its reader refused would be an empty layer, said nowhere
    for (const auto& f : layer->a)
      if (f && f->ftype == file_shp && f->shp && !f->shp->err().empty()) {
        const std::string why = f->shp->err();
        layers.delete_(pos);
        failWith("", "add layer: " + mr->filename + " cannot be read: " + why);
        return true;
      }
    // what the reader left out or drew flat is said, as the Vector section's import says it
    for (const auto& f : layer->a)
      if (f)
        for (const std::string& n : f->notes) {
          notes.push_back("add layer: " + f->filename() + ": " + n);
          log(notes.back());
        }
    Tview* v = mapView();
    if (pos == 0 && layer && v) {
      layer->UpdateBounds();
      if (layer->fileClass == file_class_bitmap && layer->mp() > 0) {
        v->setmp(layer->mp());
      } else if (layer->fx1 >= layer->fx2 && layer->fy1 >= layer->fy2) {
        v->setscale(10000);
      } else if (v->width() > 0 && v->height() > 0) {
        const double mmPerMetre = mhPpmm(*v) * 1000;
        v->setscale(mhNeat(std::max((layer->fx2 - layer->fx1) / (v->width() / mmPerMetre),
                                    (layer->fy2 - layer->fy1) / (v->height() / mmPerMetre))));
      }
      v->centrex = (layer->fx1 + layer->fx2) / 2;
      v->centrey = (layer->fy1 + layer->fy2) / 2;
    }
  } else {
    std::string names;
    for (const std::string& f : mr->files) names += (names.empty() ? "" : "|") + f;
    pos = layers.add(mr->dir, names);
    if (pos < 0) return false;
  }
  Tlayer* layer = layers.getLayer(pos);
  if (!layer) return false;
  lastLay = layer;
  modifyLayer(*layer);
  return true;
}

void TmacroHub::modifyLayer(Tlayer& layer) {
  if (mr->opacity > 0) layer.mask->m.opacity = mr->opacity;
  if (!mr->name.empty()) layer.name = mr->name;
  layer.fhidden = !mr->visible;
  if (mr->dropin > 0) layer.dropIn = mr->dropin;
  if (mr->dropout > 0) layer.dropOut = mr->dropout;
  layer.mask->m.monoColour = mr->colour;
  if (!mr->maskfile.empty()) {
    layer.mask->setName(mr->maskfile);
    layer.mask->m.grey = mr->maskInsideGrey;
    layer.mask->m.outergrey = mr->maskOutsideGrey;
    layer.mask->m.outerOpacity = mr->maskOutside;
  }
  if (layer.fileClass == file_class_vector) {
    if (layer.dataLink) layer.dataLink->loadFromStr(mr->datastr);
    if (layer.styleChoice) layer.styleChoice->loadfromStr(mr->styleStr);
  }
}

bool TmacroHub::doLayerToLive() {
  Tlayers& layers = *project->layers;
  const int32_t pos = findLayer();
  if (pos < 0) return false;
  Tlayer* layer = layers.getLayer(pos);
  const std::string command =
      mr->command == 48 ? "append layer to live layer: " : "move layer to live layer: ";
  if (layer->fileClass != file_class_vector) {
    failWith("", command + mr->layername + " is not a vector layer; nothing was moved");
    redrawcnt = 0;
    return true;
  }
  {
    Tlivelayer& live = *project->live;
    std::string why;
    if (!(mr->command == 48 ? live.append(*layer, &why) : live.load(*layer, &why))) {
      // the layer and the live layer stay as they were
      failWith("", command + why);
      redrawcnt = 0;
      return true;
    }
    if (live.styleChoice && layer->styleChoice) {
      live.styleChoice->assign(*layer->styleChoice, true, false);
      live.styleChoice->labelVisible = !layer->styleChoice->labelOptions.empty();
    }
    layers.delete_(pos);
  }
  redrawcnt = 0;
  return true;
}

// ---- live layer ----

void TmacroHub::doLoadLive() {
  Tlivelayer& live = *project->live;
  if (mr->append && !live.empty()) {
    live.append(mr->filename);
    if (project->bul) project->bul->save("load file");
    return;
  }
  TStrings said;
  live.load(mr->filename, &said);
  for (const std::string& n : said) {
    notes.push_back("load live layer: " + mr->filename + ": " + n);
    log(notes.back());
  }
  if (project->bul) project->bul->save("load file");
  Tview* v = live.view ? live.view : mapView();
  if (project->layers->count() != 0 || !v) return;
  TgobArray& g = live.liveG();
  g.updateBounds();
  if (g.x1 >= g.x2 && g.y1 >= g.y2) {
    v->setscale(10000);
  } else if (v->width() > 0 && v->height() > 0) {
    const double mmPerMetre = mhPpmm(*v) * 1000;
    v->setscale(mhNeat(std::max((g.x2 - g.x1) / (v->width() / mmPerMetre),
                                (g.y2 - g.y1) / (v->height() / mmPerMetre))));
  }
}

void TmacroHub::doSaveLive() {
  TgobArray& g = project->live->liveG();
  const std::string& name = mr->filename;
  std::string why;
  if (!maySave(name, why)) {
    failWith(why, why);
    return;
  }
  // the one vector writer of the window's save and the Vector section's
  // export, in the map's system (the British National Grid when the stack
  // names none): a shapefile holds every object type, a set each
  TvectorWrite c = vectorWriteOfEpsg(project->layers->epsgCode);
  c.selectedOnly = mr->onlySelected;
  if (!writeVectorFile(g, c, name, getLL2(), why)) failWith(why, "cannot write " + name);
  --redrawcnt; // a save changes nothing on the map
}

// ---- objects ----

void TmacroHub::setAttributes(Tgob& ob, TgobArray& g) {
  for (const std::string& line : mr->files) {
    std::string column, value;
    if (!mhSplitPair(line, column, value)) continue;
    const int32_t code = gobColIndex(&g, column);
    if (code != col_none) ob.setcol(code, value);
  }
}

void TmacroHub::doAddObject() {
  if (mr->xy.empty() || mr->xy[0].empty()) {
    failWith("", "add object: no points");
    return;
  }
  if (mr->obType <= 0) {
    failWith("", "add object: no object type");
    return;
  }
  TgobArray& g = project->live->liveG();
  const int32_t i = g.add(mr->obType, mr->xy);
  Tgob* ob = i >= 0 ? g.getItem(i) : nullptr;
  if (ob) setAttributes(*ob, g);
}

bool TmacroHub::doSelect() {
  if (!gobFilter) gobFilter = std::make_unique<TgobFilter>();
  fileG.reset();
  TgobArray* g = nullptr;
  if (!mr->filename.empty() && osFiles().FileExists(mr->filename)) {
    fileG = std::make_unique<TgobArray>();
    TreadDra2 reader;
    if (!reader.Read(*fileG, mr->filename)) {
      fileG.reset();
      return false;
    }
    g = fileG.get();
  } else {
    const int32_t pos = (mr->ob || !mr->layername.empty()) ? findLayer() : -1;
    Tlayer* layer = pos >= 0 ? project->layers->getLayer(pos) : nullptr;
    if (!layer)
      g = &project->live->liveG();
    else if (layer->fileClass == file_class_vector && !layer->a.empty())
      g = layer->a[0]->getg();
  }
  if (!g) return false;
  gobFilter->setG(g);
  if (mr->criteria.empty()) return false;
  gobFilter->setFilter(mhItems(mr->criteria));
  gobFilter->search();
  return true;
}

void TmacroHub::doSelectionCommand() {
  const bool selected = doSelect();
  // A drawing read from a file is acted on here, then written whole to the
  // record's target, then released: never used after release.
  if (fileG && !osFiles().ValidFilename(mr->target, false)) {
    fileG.reset();
    if (gobFilter) gobFilter->setG(nullptr);
    failWith("", "no valid target for the changed drawing");
    return;
  }
  if (selected) {
    TgobArray* g = gobFilter->g();
    const TiList sel = gobFilter->selected;
    switch (mr->command) {
    case 54:
      if (!mr->files.empty())
        for (int32_t i : sel)
          if (Tgob* ob = g->getItem(i)) setAttributes(*ob, *g);
      break;
    case 55:
      for (auto it = sel.rbegin(); it != sel.rend(); ++it) g->delete_(*it);
      break;
    case 61:
      gobFilter->SelectSelection();
      break;
    case 286:
      doModifystyle(*g, sel);
      break;
    default:
      break;
    }
  }
  if (fileG) {
    // written by the one vector writer, as the target's type asks, where a
    // script may save
    std::string why;
    if (!maySave(mr->target, why)) {
      failWith(why, why);
    } else {
      TvectorWrite c = vectorWriteOfEpsg(project->layers ? project->layers->epsgCode : 0);
      if (!writeVectorFile(*fileG, c, mr->target, getLL2(), why))
        failWith(why, "cannot write " + mr->target);
    }
    gobFilter->setG(nullptr);
    fileG.reset();
  }
}

void TmacroHub::doModifystyle(TgobArray& g, const TiList& sel) {
  if (sel.empty() || mr->styleStr.empty()) return;
  Tpoints pairs;
  for (const std::string& item : mhItems(mr->styleStr)) {
    std::string name, value;
    if (!mhSplitPair(item, name, value)) continue;
    const int32_t code = strToCode(name);
    if (code == 0) continue;
    const int32_t kind = codeType(code);
    int32_t v = 0;
    if (kind == kind_integer) {
      v = osNumbers().StrToInt(value);
    } else if (kind == kind_boolean) {
      v = asciiLower(value) == "yes" ? 1 : 0;
    } else if (kind == kind_real) {
      if (!roundHalfAwayToInt32(osNumbers().StrToDoubleUK(value) * 100, v)) v = 0;
    } else if (kind == kind_font) {
      TfontMan* fm = fontman.get();
      v = fm ? int32_t(fm->fontID(value)) : 0;
    } else if (kind >= 91 && kind <= 100) {
      v = EnumerationStrToCode(kind, value);
    } else {
      continue; // a value type without a defined conversion
    }
    pairs.push_back(TPoint{code, v});
  }
  for (int32_t i : sel) {
    Tgob* ob = g.getItem(i);
    if (!ob) continue;
    for (const TPoint& p : pairs) {
      auto it = std::find_if(ob->microstyle.begin(), ob->microstyle.end(),
                             [&](const TPoint& q) { return q.x == p.x; });
      if (it != ob->microstyle.end())
        it->y = p.y;
      else
        ob->microstyle.push_back(p);
    }
  }
}

// ---- project ----

void TmacroHub::doLoadProject() {
  if (mr->filename.empty()) {
    project->clear();
    return;
  }
  if (asciiLower(mr->filename) == "reload last") {
    project->reloadLast();
  } else if (project->LoadFromFile(mr->filename)) {
    project->fname = mr->filename;
  } else {
    failWith(project->err(), "the project was not loaded");
  }
  // Layers outside the start scale wait for a later event; the next command
  // of a script may name them, so they are read now.
  if (project->delayedIni) project->doDelayed(nullptr);
}

} // namespace korvane
