// TbrushOps: construction, options, help texts, Shift+wheel sizes, keys and
// the pencil timer.
#include "view/r_brushTool.h"

#include <algorithm>
#include <cmath>

#include "drawing/r_Data.h"
#include "foundation/r_fileTypes.h"
#include "foundation/r_ini.h"
#include "foundation/r_object.h"
#include "foundation/r_os_text.h"
#include "geometry/r_Geom.h"
#include "graphics/r_brush.h"
#include "graphics/r_rgnMake.h"
#include "platform/vcl/application.h"
#include "topology/r_BrushFlood.h"
#include "topology/r_PolyClip.h"
#include "view/r_liveMan.h"
#include "view/r_metaClip.h"
#include "view/r_navTools.h"
#include "view/r_snapper.h"

namespace korvane {

namespace {

bool btYes(const TZQini& ini, const char* key) {
  return ini.readString("options", key, "no") == "yes";
}

// The keys of a brush's size: diameter and "in metres"; none for the cutter,
// snap and join.
const char* btDiameterKey(int32_t tool) {
  switch (tool) {
  case tool_paintadd:
    return "add brush diameter";
  case tool_painterase:
    return "erase brush diameter";
  case tool_paintmodify:
    return "modify brush diameter";
  default:
    return nullptr;
  }
}

const char* btMetresKey(int32_t tool) {
  switch (tool) {
  case tool_paintadd:
    return "add brush in metres";
  case tool_painterase:
    return "erase brush in metres";
  case tool_paintmodify:
    return "modify brush in metres";
  default:
    return nullptr;
  }
}

constexpr double btDefaultDiameter = 40;

} // namespace

TbrushOps::TbrushOps(TbackUpLive* b, Tsnapper& s) : bul(b), snapper(&s) {
  maskOp = std::make_unique<TmaskOp>();
  bf = std::make_unique<TbrushFlood>();
  tidyLine = std::make_unique<TTidyLine>();
  // Direction buckets of half a degree: the tidier's usual 3 degrees lets
  // the thinning cut the round ends of a stroke by 2 to 3 pixels, so the
  // stored polygon would no longer be the painted region.
  tidyLine->angularPrecision = 0.5;
  rd = std::make_unique<TrgnDraw>();
  bf->rm = &rd->regionMaker();
  rd->setwid(1000);
  hits = std::make_unique<ThitList>();
  timer = std::make_unique<Ttimer>();
  timer->SetEnabled(false);
  timer->SetInterval(500);
  timer->SetOnTimer([this](Ttimer&) { doTimer(this); });
  TliveMan* lm = s.liveman();
  polyadd = lm ? dynamic_cast<TpolyAdd*>(lm->polyAdd.get()) : nullptr;
  if (!polyadd) {
    ownPolyAdd = std::make_unique<TpolyAdd>();
    polyadd = ownPolyAdd.get();
  }
  allowNewIslands = false;
  newIndex = -1;
  onViewChanged = [this](TzqObject* sender) { doViewChanged(sender); };
}

TbrushOps::~TbrushOps() {
  timer.reset();
  xy.clear();
}

TmetaClip* TbrushOps::metaClip() const {
  TliveMan* lm = snapper ? snapper->liveman() : nullptr;
  return lm ? lm->metaclip : nullptr;
}

void TbrushOps::refresh() {
  if (onNeedRefresh) onNeedRefresh(this);
}

void TbrushOps::refreshFlood() {
  if (!fview) return;
  bf->DrawBase(*fview, clipToExisting && snapper ? snapper->clipLines() : nullptr,
               cliptolive ? g : nullptr);
}

void TbrushOps::drawMetaclip() {
  if (!snapper) return;
  snapper->setBm(topbm);
  snapper->DrawMetaclip();
}

void TbrushOps::doViewChanged(TzqObject*) {
  if (TmetaClip* m = metaClip(); m && fview) m->refreshClip(fview);
  refreshFlood();
  if (topbm && !topbm->Empty()) bf->setTop(topbm->Dib());
}

void TbrushOps::setBrushSize(double value, bool metres) {
  if (metres)
    rd->setwid(value);
  else
    rd->setPenWidth(std::max(1, int32_t(std::lround(value))));
}

void TbrushOps::setOptions(int32_t toolNo, TZQini& ini) {
  toolIni = &ini;
  switch (toolNo) {
  case tool_cutter: {
    // A negative width means no buffer; an unknown mode the default merge.
    cutterBufferWidth =
        std::clamp(ini.readFloatUK("options", "cutter width", 0), 0.0, cutter_maxWidth);
    cutterBufferMode = ini.readInteger("options", "cutter mode", buffer_merge);
    if (cutterBufferMode < buffer_preserve || cutterBufferMode > buffer_merge)
      cutterBufferMode = buffer_merge;
    polyadd->retainCutterIsland = btYes(ini, "retain cutter islands");
    if (snapper) {
      snapper->snapAuto = btYes(ini, "cutter automatic digitizing");
      snapper->withDistance = false;
      snapper->withGuides = btYes(ini, "show guides");
    }
    break;
  }
  case tool_paintadd:
    allowOverlaps = btYes(ini, "add brush allow overlaps");
    clipToLocal = btYes(ini, "add brush clip");
    cliptolive = btYes(ini, "add brush clip to live");
    clipToExisting = btYes(ini, "add brush clip to existing");
    rd->brushShape = ini.readInteger("options", "add brush shape", brush_circle);
    allowNewIslands = btYes(ini, "allow new islands");
    break;
  case tool_painterase:
    clipToLocal = btYes(ini, "erase brush clip");
    rd->brushShape = ini.readInteger("options", "erase brush shape", brush_circle);
    break;
  case tool_paintmodify:
    clipToLocal = false;
    cliptolive = btYes(ini, "modify brush clip to live");
    clipToExisting = btYes(ini, "modify brush clip to existing");
    rd->brushShape = ini.readInteger("options", "modify brush shape", brush_circle);
    allowNewIslands = btYes(ini, "allow modified islands");
    break;
  default:
    break;
  }
  if (const char* dk = btDiameterKey(toolNo))
    setBrushSize(ini.readFloatUK("options", dk, btDefaultDiameter),
                 btYes(ini, btMetresKey(toolNo)));
}

std::string TbrushOps::helpStr(int32_t toolNo) const {
  std::vector<const char*> lines;
  switch (toolNo) {
  case tool_cutter:
    lines = {"With the cutter width set to zero the cutter simply sub-divides polygons. With "
             "greater values the cutter tool creates a buffer zone around the cut line.",
             "The \"cutter mode\" determines what happens to the buffer zone segments after the "
             "cut."};
    break;
  case tool_snap:
    lines = {"Click and hold down on a polygon, drag the cursor to a neighbouring polygon, then "
             "release to snap the first polygon to the second.",
             "Note that the two polygons must be touching or crossing at least twice. The "
             "polygons will only be snapped together between the points of contact."};
    break;
  case tool_join:
    lines = {"Click and hold down on a polygon, drag the cursor to an adjacent polygon, then "
             "release to merge the two polygons."};
    break;
  case tool_paintadd:
    lines = {
        "Click, drag, and release to draw a polygon.",
        "If the \u201cclip to live layer\u201d option is selected then the new polygon is clipped "
        "so that it does not overlap existing polygons or lines in the live layer. If it is not "
        "selected then existing polygons are clipped to the boundaries of the new polygon.",
        "If the \u201cclip to enclosing polygon\u201d option is selected then is you start a new "
        "polygon inside another live layer polygon then the new polygon is clipped to the "
        "boundaries of the existing polygon.",
        "If you select \"clip to enclosing polygon\" then the new polygon will be clipped to the "
        "boundaries of the polygon in which it started.",
        "\u201cclip to existing lines and polygons\u201d clips the new polygon to boundaries in "
        "passive layers.",
        "If \u201callow islands in new polygons\u201d is not selected then you only need to draw "
        "the outline of the polygon."};
    break;
  case tool_painterase:
    lines = {"Click, drag, and release to erase areas of existing polygons.",
             "If you select \"clip to enclosing polygon\" then the erased area will be limited to "
             "the boundaries of the polygon in which the eraser started."};
    break;
  case tool_paintmodify:
    lines = {"Click in a polygon, drag, and release to modify the boundaries of the polygon.",
             "If the \u201cclip to live layer\u201d option is selected then the modified polygon "
             "is clipped so that it does not overlap existing polygons or lines in the live layer. "
             "If it is not selected then existing polygons are clipped to the boundaries of the "
             "modified polygon.",
             "\u201cclip to existing lines and polygons\u201d clips the modified polygon to "
             "boundaries in passive layers."};
    break;
  default:
    break;
  }
  if (toolNo != tool_paintadd)
    lines.push_back("With any tool selected you can use the arrow keys to move, left, right, up, "
                    "and down. Pressing the \"Home\" key will recentre the map on the spot where "
                    "the cursor is.");
  std::string s;
  for (const char* l : lines) {
    if (!s.empty()) s += '\r';
    s += osText().wd("help", l);
  }
  return s;
}

void TbrushOps::doShiftWheel(TzqObject*) {
  if (!fview || !toolIni) return;
  const int32_t tool = fview->tool;
  auto* nav = dynamic_cast<TnavOps*>(navOps);
  const double step = nav && nav->wheelDelta > 0 ? brush_wheelStep : -brush_wheelStep;
  double v = 0;
  if (tool == tool_cutter) {
    v = std::clamp(toolIni->readFloatUK("options", "cutter width", 0) + step, 0.0, cutter_maxWidth);
    toolIni->writeFloat("options", "cutter width", v);
    cutterBufferWidth = v;
  } else if (const char* dk = btDiameterKey(tool)) {
    v = std::clamp(toolIni->readFloatUK("options", dk, btDefaultDiameter) + step, brush_minDiameter,
                   brush_maxDiameter);
    toolIni->writeFloat("options", dk, v);
    setBrushSize(v, btYes(*toolIni, btMetresKey(tool)));
  } else {
    return; // snap and join have no size
  }
  refresh();
  brushD = v;
  if (onBrushChange) onBrushChange(this);
}

void TbrushOps::doTimer(TzqObject* sender) {
  if (!fview || !(fview->shiftState & ssShift)) {
    timer->SetEnabled(false);
    return;
  }
  if (xy.empty()) return;
  const Tview& v = *fview;
  if (std::hypot(v.worldx - xy.back().x, v.worldy - xy.back().y) <= v.mp()) return;
  xy.push_back({v.worldx, v.worldy});
  if (snapper) {
    snapper->pxy = &xy;
    snapper->tapeLength = getLineman().linelength(xy);
  }
  doMouseMove2(sender);
}

void TbrushOps::doKeyUp(TzqObject* sender, uint16_t& key, TShiftState shift) {
  if ((key >= 36 && key <= 40) || key == 77 || key == 107 || key == 109) {
    if (navOps) navOps->doKeyUp(sender, key, shift);
  }
  if (!fview || fview->tool != tool_cutter || xy.empty()) return;
  if (key == 8 || key == 46) {
    if (xy.size() == 1)
      xy.clear();
    else
      xy.pop_back();
  } else if (key == 27) {
    xy.clear();
  } else {
    return;
  }
  if (snapper) snapper->tapeLength = xy.size() > 1 ? getLineman().linelength(xy) : 0;
  refresh();
}

} // namespace korvane
