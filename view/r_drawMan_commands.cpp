// TdrawMan: the numbered commands of the object menu, the live layer panel
// and the marker commands of scripts. Each fills the edit-action executor's
// pending values (asking a dialog first where needed) and runs it, hands a
// command record to the command executor, or does the work itself.
#include <charconv>
#include <cmath>

#include "backup/r_backUp.h"
#include "drawing/r_Data.h"
#include "foundation/r_fileTypes.h"
#include "graphics/r_view.h"
#include "project/r_macro.h"
#include "project/r_macroHub.h"
#include "storage/r_File.h"
#include "view/r_drawMan.h"
#include "view/r_editActions.h"
#include "view/r_markers.h"
#include "view/r_snapper.h"
#include "view/r_toolMan.h"
#include "view/r_viewPanel.h"

namespace korvane {

namespace {
// Command numbers of the command executor for the live layer.
constexpr int32_t kDmCmLoadLive = 50;
constexpr int32_t kDmCmSaveLive = 51;
constexpr int32_t kDmCmClearLive = 52;
// Script marker commands.
constexpr int32_t kDmCmAddMarker = 20;
constexpr int32_t kDmCmMarkerAmend = 21;
constexpr int32_t kDmCmDeleteMarker = 22;
constexpr int32_t kDmCmSaveMarkers = 24;
constexpr int32_t kDmCmMarkersShow = 25;
constexpr int32_t kDmCmMarkersHide = 26;
constexpr int32_t kDmCmMarkersToLine = 27;
constexpr int32_t kDmCmMarkersToPoly = 28;
constexpr int32_t kDmCmMarkersLoad = 29;

// A number typed into a dialog: blanks round it allowed, nothing else; the
// value must be finite.
bool dmNumber(const std::string& text, double& value) {
  size_t a = text.find_first_not_of(" \t");
  if (a == std::string::npos) return false;
  const size_t b = text.find_last_not_of(" \t") + 1;
  const char* first = text.data() + a;
  const char* last = text.data() + b;
  if (*first == '+') ++first;
  double v = 0;
  auto [p, ec] = std::from_chars(first, last, v);
  if (ec != std::errc() || p != last || !std::isfinite(v)) return false;
  value = v;
  return true;
}

// A marker command that failed: `why` becomes the manager's macroError; false.
bool dmFailed(TdrawMan& dm, const std::string& why) {
  dm.macroError = why;
  return false;
}

// The first record of the live drawing's hit list; none when empty.
Thitrec* dmFirstHit(TgobArray& g) {
  return g.hits().count() > 0 ? g.hits().getitem(0) : nullptr;
}
} // namespace

TactionMan& TdrawMan::actions() {
  if (!am) {
    am = std::make_unique<TactionMan>();
    am->g = g;
    am->bul = bul.get();
    am->onAskFilename = [this](bool save, const std::string& group, int32_t type) {
      return onFileDialog ? onFileDialog(save, group, TiList{type}) : std::string();
    };
  }
  // The markers arrive with the live overlay, after the manager is made.
  am->markers = ftoolMan->snapperRef().markers;
  am->g = g;
  return *am;
}

bool TdrawMan::runAction(int32_t command) {
  TactionMan& a = actions();
  // The edit panel must not keep an object the action frees: the actions
  // that replace the whole drawing close it first; for the others the
  // drawing's delete event tells when its object goes.
  Tgob* shown = ge && g ? ge->gob() : nullptr;
  const bool replacesAll = command == live_clear || command == live_load || command == topo_merge ||
                           command == topo_spaghetti || command == topo_overlaps ||
                           command == topo_boundaries_all || command == topo_boundaries_external ||
                           command == topo_boundaries_internal;
  if (shown && replacesAll) {
    ge->dropGob();
    ge->hidePanel();
    shown = nullptr;
  }
  TgobArray::TgobEvent before;
  if (shown) {
    before = g->onDelete;
    g->onDelete = [this, shown, before](Tgob* ob) {
      if (ob == shown && ge && ge->gob() == shown) {
        ge->dropGob();
        ge->hidePanel();
      }
      if (before) before(ob);
    };
  }
  const bool ok = a.execute(command);
  if (shown) g->onDelete = before;
  // The select tool's selection borrowed objects that the whole-drawing
  // actions have just freed.
  if (replacesAll) dropLiveSelection();
  // The hit list handed over for the vertex commands is the live drawing's:
  // a later caller must not find it still set.
  a.hits = nullptr;
  return ok;
}

void TdrawMan::execute(int32_t command) {
  menu.itemID = command;
  menu.snapper = nullptr;
  menu.selG = nullptr;
  doMenu();
}

void TdrawMan::doMenu() {
  setproc("domenu");
  ProcGuard guard(*this);
  const int32_t id = menu.itemID;
  runMenuId(id);
  if (id == live_save) return;
  log("live_load a3");
  ftoolMan->RedrawLive(this);
  log("live_load a4");
}

void TdrawMan::runMenuId(int32_t id) {
  TactionMan& a = actions();
  Tsnapper* sn = menu.snapper;
  const TPoint at = menu.menuAt;
  Thitrec* hit = g ? dmFirstHit(*g) : nullptr;
  TmacroRec mr;
  auto toHub = [&] {
    if (macroHub) macroHub->doMacro(&mr);
  };
  auto needSnapper = [&] { return sn != nullptr && g != nullptr; };
  switch (id) {
  case live_clear:
    if (sn) {
      sn->snapIndex = -1;
      ftoolMan->snapperRef().snapType = 0;
    }
    if (macroHub) {
      mr.command = kDmCmClearLive;
      toHub();
    } else {
      runAction(live_clear);
    }
    if (bul) bul->clear();
    return;
  case live_save: {
    const std::string name = onFileDialog ? onFileDialog(true, "live", TiList{file_dra}) : "";
    if (name.empty()) return;
    mr.command = kDmCmSaveLive;
    mr.filename = name;
    toHub();
    return;
  }
  case live_load:
  case live_append: {
    const std::string name =
        onFileDialog ? onFileDialog(false, "live", TiList{file_dra, file_shp, file_gpkg}) : "";
    if (!name.empty()) {
      mr.command = kDmCmLoadLive;
      mr.append = id == live_append;
      mr.filename = name;
      toHub();
      if (recent) recent->lastLiveLayer = name;
    }
    // The step is stored whether or not a file was chosen.
    if (bul) bul->save("load file");
    return;
  }
  case live_clearstylecodes:
    runAction(id);
    return;
  case object_edit: {
    Tgob* ob = hit && g ? g->getItem(hit->index) : nullptr;
    if (ob && onTempEdit) onTempEdit(*ob);
    return;
  }
  case live_zoomto:
    if (fpanel && g) fpanel->ZoomToBoxPlus(g->x1, g->y1, g->x2, g->y2);
    ftoolMan->Redraw();
    return;
  case project_redraw:
    ftoolMan->Redraw();
    return;
  case project_redrawlive:
    return;
  case vertex_delete:
  case vertex_insert:
    if (!g) return;
    a.hits = &g->hits();
    runAction(id);
    return;
  case vertex_coord: {
    if (!hit || !onCoordEdit) return;
    double x = hit->x, y = hit->y;
    if (!onCoordEdit(at, x, y)) return;
    hit->x = x;
    hit->y = y;
    a.hits = &g->hits();
    runAction(id);
    return;
  }
  case delete_loop:
  case object_delete:
  case absorb_islands:
    if (!needSnapper()) return;
    a.pendingIndex = sn->snapIndex;
    a.pendingLoop = sn->snapLoop;
    runAction(id);
    return;
  case vertex_split:
    if (!hit) return;
    a.pendingIndex = hit->index;
    a.pendingLoop = hit->loop;
    a.pendingVertex = hit->vertex;
    a.pendingU = hit->u;
    runAction(id);
    return;
  case line_topolygon:
  case line_reverse:
    if (!hit) return;
    a.pendingIndex = hit->index;
    runAction(id);
    return;
  case lines_join: {
    Thitrec* second = g && g->hits().count() > 1 ? g->hits().getitem(1) : nullptr;
    if (!hit || !second) return;
    a.pendingIndex = hit->index;
    a.pendingIndex2 = second->index;
    runAction(id);
    return;
  }
  case lines_extend: {
    if (!hit || !onDistanceEdit) return;
    double scale = 0, mp = 0;
    if (fpanel) scale = fpanel->view().scale(), mp = fpanel->view().mp();
    std::string text;
    double value = 0;
    if (!onDistanceEdit(at, scale / 100, mp, text) || !dmNumber(text, value)) return;
    a.pendingIndex = hit->index;
    a.pendingVertex = hit->vertex;
    a.pendingValue = value;
    runAction(id);
    return;
  }
  case topo_polygon_buffer:
  case topo_line_buffer: {
    if (!needSnapper() || !onBufferDialog) return;
    Tgob* ob = g->getItem(sn->snapIndex);
    if (!ob) return;
    // The dialog previews the one object; the drawing only refers to it
    // (the slot form leaves the live object's index and uid alone).
    TgobArray source;
    source.add(ob, 0);
    TbufferAnswer answer;
    double width = 0;
    if (!onBufferDialog(at, source, answer) || !dmNumber(answer.width, width)) return;
    a.pendingIndex = sn->snapIndex;
    a.pendingValue = width;
    a.pendingOption = answer.option;
    a.pendingRetain = answer.retain;
    a.pendingIndex2 = answer.count;
    runAction(id);
    return;
  }
  case topo_line_cut: {
    if (!needSnapper() || !onCutDialog) return;
    TcutAnswer answer;
    double width = 0;
    if (!onCutDialog(at, answer) || !dmNumber(answer.width, width)) return;
    a.pendingIndex = sn->snapIndex;
    a.pendingValue = width;
    a.pendingOption = answer.option;
    runAction(id);
    return;
  }
  case topo_merge: {
    TiList codes;
    if (!onMergeDialog || !onMergeDialog(at, codes)) return;
    a.attCodes = codes;
    runAction(id);
    return;
  }
  case topo_spaghetti:
  case topo_boundaries_all:
  case topo_boundaries_external:
  case topo_boundaries_internal:
    runAction(id);
    return;
  case topo_overlaps: {
    std::string text;
    double size = 0;
    if (!onOverlapDialog || !onOverlapDialog(at, text) || !dmNumber(text, size)) return;
    a.selG = menu.itemParentHint == "selection" ? menu.selG : nullptr;
    a.pendingValue = size;
    runAction(id);
    return;
  }
  case topo_polygon_cut:
    if (!needSnapper()) return;
    a.pendingIndex = sn->snapIndex;
    runAction(id);
    return;
  case marker_place:
    if (!hit) return;
    a.pendingX = hit->x;
    a.pendingY = hit->y;
    runAction(id);
    return;
  case markers_clear:
  case markers_save:
  case markers_hide:
  case markers_show:
  case markers_toline:
  case markers_topoly:
  case markers_topoints:
    runAction(id);
    ftoolMan->Redraw();
    return;
  case marker_delete:
    if (!sn) return;
    a.pendingIndex = sn->snapMarker;
    runAction(id);
    return;
  case markers_load: {
    if (!runAction(id)) return;
    Tmarkers* m = ftoolMan->snapperRef().markers;
    if (m && fpanel && m->count() > 0) {
      m->g->updateBounds();
      fpanel->ZoomToBoxPlus(m->g->x1, m->g->y1, m->g->x2, m->g->y2, 1000, true);
    }
    ftoolMan->Redraw();
    return;
  }
  case sel_delete:
  case sel_deselect:
  case sel_saveas:
    if (!sn) return;
    a.selG = menu.selG;
    runAction(id);
    return;
  default:
    break;
  }
  if (id >= 1000 && id < 1200) {
    mr.command = kDmCmLoadLive;
    mr.append = id >= 1100;
    mr.filename = menu.itemCaption;
    toHub();
    if (recent) recent->add("live", menu.itemCaption);
    if (bul) bul->save(id >= 1100 ? "append file" : "load file");
    return;
  }
  if (id >= 1200 && id < 1300) {
    a.pendingFilename = menu.itemCaption;
    runAction(live_save);
    if (recent) recent->add("live", menu.itemCaption);
    return;
  }
  if (onNumbers) onNumbers(id);
}

// ---- script marker commands ----

void TdrawMan::markerMargin(const TmacroRec& mr, double x, double y) {
  if (mr.minscale <= 0 || !fpanel) return;
  Tview& v = fpanel->view();
  const double w = v.rightx() - v.leftx(), h = v.topy() - v.bottomy();
  const double f = mr.minscale / 100;
  if (std::fabs(x - v.centrex) <= f * w && std::fabs(y - v.centrey) <= f * h) return;
  v.centrex = x;
  v.centrey = y;
  if (onRedraw) onRedraw(v);
}

bool TdrawMan::doMacro(TmacroRec& mr) {
  TactionMan& a = actions();
  macroError.clear();
  auto position = [&](double& x, double& y) {
    x = mr.x;
    y = mr.y;
    if ((mr.lat != 0 || mr.lng != 0) && onLatLongToXY) {
      double px = 0, py = 0;
      if (onLatLongToXY(mr.lng, mr.lat, px, py)) x = px, y = py;
    }
  };
  auto findMarker = [&](const std::string& name) -> int32_t {
    Tmarkers* m = ftoolMan->snapperRef().markers;
    return m && m->g ? m->g->FindFromDataValue(col_caption, name) : -1;
  };
  switch (mr.command) {
  case kDmCmAddMarker: {
    double x = 0, y = 0;
    position(x, y);
    a.pendingX = x;
    a.pendingY = y;
    a.pendingCaption = mr.name;
    a.pendingValue = mr.radius;
    a.pendingColour = mr.colour;
    if (!runAction(marker_place)) return dmFailed(*this, "the marker was not placed");
    markerMargin(mr, x, y);
    return true;
  }
  case kDmCmMarkerAmend: {
    const int32_t k = findMarker(mr.name);
    if (k < 0) return true;
    double x = 0, y = 0;
    position(x, y);
    a.pendingIndex = k;
    a.pendingCaption = mr.target;
    a.pendingX = x;
    a.pendingY = y;
    a.pendingValue = mr.radius;
    a.pendingColour = mr.colour;
    if (!runAction(marker_amend)) return dmFailed(*this, "the marker was not amended");
    markerMargin(mr, x, y);
    return true;
  }
  case kDmCmDeleteMarker: {
    if (mr.name.empty()) return runAction(markers_clear) || dmFailed(*this, "no markers");
    size_t from = 0;
    while (from <= mr.name.size()) {
      size_t to = mr.name.find(';', from);
      if (to == std::string::npos) to = mr.name.size();
      const int32_t k = findMarker(mr.name.substr(from, to - from));
      if (k >= 0) {
        a.pendingIndex = k;
        if (!runAction(marker_delete)) return dmFailed(*this, "the marker was not deleted");
      }
      from = to + 1;
    }
    return true;
  }
  case kDmCmSaveMarkers:
    a.pendingFilename = mr.filename;
    if (!runAction(markers_save))
      return dmFailed(*this, actions().err().empty()
                                 ? "the markers could not be saved to \"" + mr.filename + "\""
                                 : actions().err());
    return true;
  case kDmCmMarkersShow:
    return runAction(markers_show) || dmFailed(*this, "no markers");
  case kDmCmMarkersHide:
    return runAction(markers_hide) || dmFailed(*this, "no markers");
  case kDmCmMarkersToLine:
    if (!runAction(markers_toline)) return dmFailed(*this, "a line needs at least two markers");
    return true;
  case kDmCmMarkersToPoly:
    if (!runAction(markers_topoly))
      return dmFailed(*this, "a polygon needs at least three markers");
    return true;
  case kDmCmMarkersLoad:
    a.pendingFilename = mr.filename;
    if (!runAction(markers_load))
      return dmFailed(*this, "the markers could not be read from \"" + mr.filename + "\"");
    return true;
  default:
    return true;
  }
}

} // namespace korvane
