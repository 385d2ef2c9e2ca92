// TdrawOps events: mouse, keys, the pencil timer, finishing an object,
// the tool options and the help texts.
#include "view/r_drawTool.h"

#include <cmath>
#include <cstdlib>

#include "backup/r_backUp.h"
#include "drawing/r_Data.h"
#include "foundation/r_base.h"
#include "foundation/r_fileTypes.h"
#include "foundation/r_ini.h"
#include "foundation/r_units.h"
#include "geometry/r_Geom.h"
#include "geometry/r_Geom_step.h"
#include "geometry/r_trig.h"
#include "geometry/r_util.h"
#include "platform/gdi/canvas.h"
#include "platform/vcl/application.h"
#include "view/r_metaClip.h"
#include "view/r_liveMan.h"
#include "view/r_snapper.h"
#include "foundation/r_os_text.h"

namespace korvane {

namespace {

bool dtIsDrawTool(int32_t t) {
  return t == tool_polygon || t == tool_line || t == tool_tape;
}

double dtDist(double x0, double y0, double x1, double y1) {
  return std::hypot(x1 - x0, y1 - y0);
}

// The parts of the ring inside the outline polygons, through the geometry's
// clipper: used when no polygon adder is handed in.
void dtClipWithClipper(TgobArray& outline, const TpolyXyValues& obj, int32_t obType,
                       TpolyPolyXYvalues& out) {
  for (int32_t i = 0; i < outline.count(); ++i) {
    Tgob* o = outline.getItem(i);
    if (!o || o->obType() != o_polyGon || o->xy.empty()) continue;
    const int32_t r = clipper->clipToPolygon(o->xy, obj, obType);
    if (r == 4) {
      out.push_back(obj);
    } else if (r == 1) {
      out.push_back(o->xy);
    } else if (r == 0 || r == 3) {
      for (const TpolyXyValues& p : clipper->results) out.push_back(p);
    }
  }
}

} // namespace

TdrawOps::TdrawOps(TbackUpLive* b) : bul(b) {
  newIndex = -1;
  stepLine = std::make_unique<TstepLine>();
  timer = std::make_unique<Ttimer>();
  timer->SetEnabled(false);
  timer->SetInterval(500);
  timer->SetOnTimer([this](Ttimer&) { doTimer(this); });
  onMouseLeave = [this](TzqObject* s) { doMouseLeave(s); };
  onViewChanged = [this](TzqObject* s) { doViewChanged(s); };
}

TdrawOps::~TdrawOps() {
  if (snapper && snapper->pxy == &xy) snapper->pxy = nullptr;
  timer.reset();
  stepLine.reset();
  xy.clear();
  pt.clear();
}

bool TdrawOps::isKeyDown(int32_t vk) const {
  return keyDown && keyDown(vk);
}

bool TdrawOps::platformKeyDown(int32_t vk) {
  return vk == VK_CONTROL ? os.isControlKeyDown() : os.isAltKeyDown();
}

void TdrawOps::recomputePt() {
  pt.resize(xy.size());
  if (!fview) return;
  for (size_t i = 0; i < xy.size(); ++i) fview->screenXY(xy[i].x, xy[i].y, pt[i].x, pt[i].y);
}

void TdrawOps::refresh() {
  if (onNeedRefresh) onNeedRefresh(this);
}

void TdrawOps::clear() {
  xy.clear();
  pt.clear();
  polyMode = 0;
  if (timer) timer->SetEnabled(false);
  if (snapper) {
    snapper->tapeLength = 0;
    snapper->lastTapeLength.clear();
  }
}

void TdrawOps::finishOpen() {
  if (xy.empty()) return;
  const int32_t tool = fview ? fview->tool : 0;
  if (tool == tool_polygon && polyMode == 0 && xy.size() > 2) {
    if (xy.back().x != xy.front().x || xy.back().y != xy.front().y) xy.push_back(xy.front());
    finish();
  } else if (tool == tool_line && xy.size() > 1) {
    finish();
  } else {
    clearingStep();
  }
}

void TdrawOps::clearingStep() {
  clear();
  if (snapper) snapper->snapType = snap_none;
  refresh();
}

void TdrawOps::doMouseUp2(TzqObject*) {
  timer->SetEnabled(false);
}

// ---------------------------------------------------------------------------
void TdrawOps::doMouseDown2(TzqObject*) {
  if (!fview) return;
  Tview& v = *fview;
  const int32_t tool = v.tool;
  const int32_t snapType = snapper ? snapper->snapType : snap_none;

  if (v.button == TMouseButton::mbRight) {
    if (pt.empty() && (v.shiftState & ssRight)) {
      fdragging = false;
      if (snapper) {
        if (snapper->onFinishEdit)
          snapper->onFinishEdit(snapper);
        else if (snapper->onRightClick)
          snapper->onRightClick(snapper);
        snapper->snapType = snap_none;
      }
      if (g) g->hits().clear();
      return;
    }
    if (tool == tool_polygon) {
      if (xy.size() > 2) {
        xy.push_back(xy.front());
        finish();
      } else {
        clearingStep();
      }
    } else if (tool == tool_line) {
      if (xy.size() > 1)
        finish();
      else
        clearingStep();
    } else if (tool == tool_tape) {
      clearingStep();
    }
    return;
  }

  // A press away from the pointer position that the last snap started from
  // belongs to a pointer position that was never snapped: the snapped
  // position would put the vertex somewhere the user did not click.
  if (dropStrayClicks) {
    const int32_t rx = snapper ? snapper->rawCursorx : v.cursorx;
    const int32_t ry = snapper ? snapper->rawCursory : v.cursory;
    if (std::abs(v.downx - rx) > 3 || std::abs(v.downy - ry) > 3) return;
  }

  // The second press of a double click ends the figure: its first press
  // already placed the last vertex.
  if ((tool == tool_polygon || tool == tool_line) && (v.shiftState & ssDouble) && !xy.empty()) {
    finishOpen();
    return;
  }

  if (tool == tool_polygon || tool == tool_line) {
    if (snapType == snap_selfcut) {
      if (tool == tool_line && xy.size() > 2) {
        TlineMan& lm = getLineman();
        const int32_t k = int32_t(xy.size()) - 1;
        const xyrec last = xy.back();
        if (lm.linescross(last.x, last.y, v.worldx, v.worldy, xy, 0, k - 1)) {
          xy.push_back({lm.xc(), lm.yc()});
          finish();
        }
      }
    } else {
      xy.push_back({v.worldx, v.worldy});
      if (xy.size() == 1) {
        polyMode = 0;
        if (tool == tool_polygon) {
          if (isKeyDown(VK_CONTROL))
            polyMode = tool_circle;
          else if (isKeyDown(VK_MENU))
            polyMode = tool_rect;
        }
        if (onStartLine) onStartLine(this);
      }
      if (snapper && snapper->infillBetweenClicks) snapper->InfillLast(xy);
      if (snapper && snapType == snap_line && g && snapper->snapG == g) {
        Tgob* ob = g->getItem(snapper->snapIndex);
        if (ob && snapper->snapLoop >= 0 && size_t(snapper->snapLoop) < ob->xy.size()) {
          util->insert(ob->xy[size_t(snapper->snapLoop)], snapper->snapV, v.worldx, v.worldy);
          ob->updateBounds(false);
          g->ChangeArea(snapper->snapIndex);
        }
      }
      recomputePt();
      if (xy.size() > 2 && xy.back().x == xy.front().x && xy.back().y == xy.front().y)
        finish();
      else if (xy.size() == 2 && polyMode > 0)
        finish();
    }
  } else if (tool == tool_point) {
    xy.push_back({v.worldx, v.worldy});
    recomputePt();
    finish();
  } else if (tool == tool_text) {
    const double h = units->NeatScale(10 * v.mp());
    xy.push_back({v.worldx, v.worldy});
    xy.push_back({v.worldx + 3 * h, v.worldy});
    recomputePt();
    finish();
  } else if (tool == tool_tape) {
    if (snapType != snap_selfcut) {
      xy.push_back({v.worldx, v.worldy});
      if (xy.size() > 1 && snapper) snapper->tapeLength = getLineman().linelength(xy);
      recomputePt();
      if (xy.size() > 2 && xy.back().x == xy.front().x && xy.back().y == xy.front().y)
        clearingStep();
    }
  }
  if (!pt.empty()) refresh();
}

// ---------------------------------------------------------------------------
void TdrawOps::doMouseMove2(TzqObject*) {
  if (!fview) return;
  Tview& v = *fview;
  const int32_t tool = v.tool;
  seterr("doMouseMove2.a");
  const int32_t priorType = snapper ? snapper->snapType : snap_none;
  if (snapper) snapper->snap();
  const int32_t snapType = snapper ? snapper->snapType : snap_none;

  if (tool == tool_tape && snapper && topbm && !topbm->Empty() && v.cursorx >= 0 &&
      v.cursory >= 0 && v.cursorx < topbm->Width() && v.cursory < topbm->Height() &&
      topbm->PixelFormat() == pf24bit) {
    const uint8_t* p = topbm->ScanLine(v.cursory) + 3 * size_t(v.cursorx);
    snapper->colourV[0] = p[2];
    snapper->colourV[1] = p[1];
    snapper->colourV[2] = p[0];
    snapper->colourV[3] = 255;
  }

  seterr("doMouseMove2.b");
  if (!xy.empty() && dtIsDrawTool(tool)) {
    const xyrec last = xy.back();
    if (v.shiftState & ssShift) {
      const double d = dtDist(last.x, last.y, v.worldx, v.worldy);
      if (d > 20 * v.mp()) {
        timer->SetEnabled(false);
        xy.push_back({(last.x + v.worldx) / 2, (last.y + v.worldy) / 2});
        recomputePt();
        if (snapType == snap_start && tool != tool_tape)
          finish();
        else
          timer->SetEnabled(true);
      } else if (!timer->Enabled()) {
        timer->SetEnabled(true);
      }
    } else if (snapper && snapper->snapAuto &&
               (snapType == snap_start || snapType == snap_vertex) &&
               (v.worldx != last.x || v.worldy != last.y)) {
      xy.push_back({v.worldx, v.worldy});
      if (snapper->infillBetweenClicks) snapper->InfillLast(xy);
      recomputePt();
      if (snapType == snap_start) finish();
    }
  }

  const size_t nprox = snapper ? snapper->prox.size() : 0;
  seterr("d " + std::to_string(nprox));
  bool needs = !(pt.empty() && snapType <= 0 && snapType == priorType &&
                 !(snapper && snapper->fgrid > 0) && nprox == 0);
  if (snapper && snapper->withCursorCircle && snapper->cursorCircle > 0) needs = true;
  if (needs) refresh();
  seterr("");
}

void TdrawOps::doTimer(TzqObject*) {
  if (!fview) return;
  Tview& v = *fview;
  if (!(v.shiftState & ssShift)) {
    timer->SetEnabled(false);
    return;
  }
  if (xy.empty()) return;
  const xyrec last = xy.back();
  if (dtDist(last.x, last.y, v.worldx, v.worldy) > v.mp()) {
    xy.push_back({v.worldx, v.worldy});
    recomputePt();
  }
}

// ---------------------------------------------------------------------------
void TdrawOps::doKeyUp(TzqObject* sender, uint16_t& key, TShiftState shift) {
  if (key == 36 || (key >= 37 && key <= 40) || key == 107 || key == 109) {
    needToRefreshPt = true;
    if (navOps) navOps->doKeyUp(sender, key, shift);
  }
  if (xy.empty()) return;
  if (key == 8 || key == 46) {
    if (xy.size() >= 2) {
      xy.pop_back();
      recomputePt();
      if (snapper) snapper->tapeLength = getLineman().linelength(xy);
    } else {
      xy.clear();
      pt.clear();
      polyMode = 0;
      if (snapper) snapper->tapeLength = 0;
    }
    refresh();
  } else if (key == 27) {
    xy.clear();
    pt.clear();
    polyMode = 0;
    if (snapper) snapper->tapeLength = 0;
    refresh();
  }
}

// ---------------------------------------------------------------------------
void TdrawOps::addClipped(bool& added) {
  const int32_t tool = fview ? fview->tool : 0;
  TliveMan* lm = snapper ? snapper->liveman() : nullptr;
  TmetaClip* mask = lm ? lm->metaclip : nullptr;
  TgobArray* outline = mask ? mask->clipG() : nullptr;
  const bool clipped = mask && outline && mask->isActive();
  if (!clipped) {
    if (tool == tool_polygon)
      g->add(o_polyGon, TpolyXyValues{xy});
    else if (tool == tool_line)
      g->add(o_line, xy);
    else if (tool == tool_point)
      g->addPoint(xy[0].x, xy[0].y);
    return;
  }
  if (tool == tool_polygon) {
    TpolyPolyXYvalues parts;
    if (clipPolygon)
      clipPolygon(*outline, xy, parts);
    else
      dtClipWithClipper(*outline, TpolyXyValues{xy}, o_polyGon, parts);
    for (const TpolyXyValues& p : parts)
      if (!p.empty()) g->add(o_polyGon, p);
    added = !parts.empty();
  } else if (tool == tool_line) {
    TpolyXyValues lines;
    if (clipLine) {
      clipLine(*outline, xy, lines);
    } else {
      TpolyPolyXYvalues parts;
      dtClipWithClipper(*outline, TpolyXyValues{xy}, o_line, parts);
      for (const TpolyXyValues& p : parts)
        for (const Txyvalues& l : p) lines.push_back(l);
    }
    for (const Txyvalues& l : lines)
      if (l.size() > 1) g->add(o_line, l);
    added = !lines.empty();
  } else if (tool == tool_point) {
    added = outline->hitPoly(xy[0].x, xy[0].y) >= 0;
    if (added) g->addPoint(xy[0].x, xy[0].y);
  }
}

void TdrawOps::finish() {
  if (pt.empty() || !fview || !g) return;
  Tview& v = *fview;
  const int32_t tool = v.tool;
  if (bul) bul->applyPending();
  if (snapper) snapper->snapType = snap_none;

  double textHeight = 5;
  if (tool == tool_text) {
    const bool autosize =
        !toolsIni || toolsIni->readString("options", "text autosize", "yes") != "no";
    textHeight =
        autosize ? units->NeatScale(10 * v.mp()) : toolsIni->readFloat("options", "text height", 5);
  }

  if (polyMode > 0 && xy.size() >= 2) {
    const double x0 = xy[0].x, y0 = xy[0].y, x1 = xy[1].x, y1 = xy[1].y;
    if (polyMode == tool_rect) {
      xy = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
    } else if (polyMode == tool_circle) {
      const double r = dtDist(x0, y0, x1, y1);
      xy.resize(91);
      for (int32_t i = 0; i <= 90; ++i) {
        const double a = 4.0 * i * 0.017453292519943295;
        xy[size_t(i)] = {x0 + r * std::sin(a), y0 + r * std::cos(a)};
      }
      xy[90] = xy[0];
    }
  }
  polyMode = 0;

  const int32_t n = g->count();
  bool added = true;
  if (tool == tool_text) {
    const int32_t i = g->add(o_text, xy);
    if (Tgob* ob = g->getItem(i)) {
      ob->setcol(col_caption, osText().wd("general", "New"));
      ob->textheight = textHeight;
      if (onTextBounds) onTextBounds(ob);
    }
  } else if (tool == tool_polygon || tool == tool_line || tool == tool_point) {
    addClipped(added);
  } else {
    added = false; // the tape adds nothing
  }

  xy.clear();
  pt.clear();
  if (snapper) {
    snapper->tapeLength = 0;
    snapper->lastTapeLength.clear();
  }
  Tgob* first = nullptr;
  if (added && g->count() > n) {
    TliveMan* lm = snapper ? snapper->liveman() : nullptr;
    for (int32_t i = n; i < g->count(); ++i) {
      newIndex = i;
      if (lm)
        if (Tgob* ob = g->getItem(i)) lm->addToVis(ob);
    }
    first = g->getItem(n);
    if (onNewObject) onNewObject(first);
  } else {
    added = false;
  }
  if (snapper) snapper->snapType = snap_none;
  refresh();
  if (onPostNewObject) onPostNewObject(first);
  if (added && bul) bul->save("new object");
}

// ---------------------------------------------------------------------------
void TdrawOps::doMouseLeave(TzqObject*) {
  const bool circle = snapper && snapper->withCursorCircle && snapper->cursorCircle > 0;
  if (newIndex >= 0 && !circle) return;
  if (topbm && livebm) topbm->Canvas().Draw(0, 0, *livebm);
  if (fcanvas && topbm) fcanvas->Draw(0, 0, *topbm);
  if (snapper) snapper->colourV[3] = 0;
}

void TdrawOps::doViewChanged(TzqObject*) {
  setproc("doViewChanged");
  if (snapper) {
    seterr("doViewChanged.a");
    snapper->setBm(topbm);
    snapper->pxy = &xy;
    if (fview) snapper->decplaces = units->appropriateDecPlaces(fview->scale());
    TliveMan* lm = snapper->liveman();
    if (lm && lm->metaclip && fview) lm->metaclip->refreshClip(fview);
  }
  needToRefreshPt = true;
  seterr("");
  setproc("");
}

// ---------------------------------------------------------------------------
void TdrawOps::setOptions(int32_t toolNo, TZQini& ini) {
  toolsIni = &ini;
  const std::string o = "options";
  auto yes = [&](const char* key) { return ini.readString(o, key, "no") == "yes"; };
  if (snapper) {
    Tsnapper& s = *snapper;
    s.snapToExisting = yes("snap to existing") && s.snapLayers && s.snapLayers->count() > 0;
    s.infillBetweenClicks = yes("infill vertices");
    s.snapAuto = yes("automatic digitizing");
    s.cursorCircle = ini.readFloat(o, "cursor circle", 10);
    s.withCursorCircle = yes("with cursor circle");
    s.withGuides = yes("show guides");
    s.withDistance = yes("show distance");
  }
  withsegments = yes("show segments");
  if (toolNo == tool_polygon) showPolyArea = yes("show polygon area");
  if (toolNo == tool_tape) {
    showPolyArea = yes("show area");
    areaUnit = ini.readInteger("units", "area", 103);
  }
  const bool gridTool =
      toolNo == tool_polygon || toolNo == tool_line || toolNo == tool_point || toolNo == tool_text;
  if (gridTool && snapper) {
    if (toolNo != tool_text && snapper->snapToExisting) {
      snapper->setGrid(0);
      ini.writestring(o, "snap to grid", "no");
    } else if (!yes("snap to grid")) {
      snapper->setGrid(0);
      ini.writestring(o, "snap to grid", "no");
    } else {
      const double step = ini.readFloat(o, "grid", 5);
      snapper->setGrid(step > 0 ? step : -1);
    }
  }
  if (units) {
    units->LinearUnits = ini.readInteger("units", "linear", 2);
    units->AreaUnits = ini.readInteger("units", "area", 102);
    units->LinearDecPlaces = ini.readInteger("units", "decplaces", 2);
    units->areaDecPlaces = ini.readInteger("units", "area decplaces", 2);
  }
}

std::string TdrawOps::helpStr(int32_t toolNo) {
  static const char* const grid =
      "If \"snap to grid\" is set to zero an approriate grid is chosen for the current scale. If "
      "\"CapsLocked\" is on the new line snaps to the snap layer without clicking. If the \"show "
      "grid guides\" option is selected the line will snap to the guides.";
  static const char* const pencil =
      "Hold the Shift key down for \"pencil\" drawing where vertices are added without clicking.";
  static const char* const finishL =
      "To finish, either right click, or click again over the first vertex.";
  static const char* const common =
      "With any tool selected you can use the arrow keys to move the view, left, right, up, and "
      "down. Pressing the \"Home\" key will recentre the map on the spot where the cursor is.";
  std::vector<std::string> lines;
  switch (toolNo) {
  case tool_polygon:
    lines = {"Click and relase to start drawing. Move the cursor and click to add additional "
             "vertices.",
             pencil,
             finishL,
             "To delete the last vertex press the \"backspace\" key. To abandon the new polygon "
             "press the \"Esc\" key.",
             grid,
             "If the Control key is pressed for the first vertex then a circle is drawn. The Alt "
             "key produces a rectangle."};
    break;
  case tool_line:
    lines = {"Click and relase to start the line. Move the cursor and click to add additional "
             "vertices.",
             finishL,
             pencil,
             "To delete the last vertex press the \"backspace\" key. To abandon the new line press "
             "the \"Esc\" key.",
             grid,
             common};
    break;
  case tool_point:
    lines = {"Click and relase to place a new point (symbol).",
             "If \"snap to grid\" is set to zero an approriate grid is chosen for the current "
             "scale.",
             common};
    break;
  case tool_text:
    lines = {"Click and relase to place a new text object.", common};
    break;
  case tool_tape:
    lines = {"Click and relase to start the tape. Move the cursor and click to add additional "
             "vertices.",
             pencil, finishL,
             "If \"CapsLocked\" is on the new line snaps to the snap layer without clicking. If "
             "the \"show right angle guides\" option is selected the line will snap to the "
             "guides.",
             common};
    break;
  default:
    lines = {common};
  }
  std::string s;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i) s += '\r';
    s += osText().wd("help", lines[i]);
  }
  return s;
}

} // namespace korvane
