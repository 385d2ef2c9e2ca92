// The tool palette's option area: UpdateOptions rebuilds the controls of the
// current tool from the tool options file (help panel placement, then each
// tool's controls through the shared builders: style picker, snapping, grid,
// cursor circle, brush shape, query layer, attribute list, tape units).
#include <algorithm>
#include <cmath>

#include "drawing/r_Data.h"
#include "foundation/r_fileTypes.h"
#include "foundation/r_ini.h"
#include "foundation/r_messages.h"
#include "foundation/r_os_screen.h"
#include "foundation/r_os_text.h"
#include "styles/r_microStyle.h"
#include "tools_ui/r_quickColours.h"
#include "tools_ui/r_toolInfo.h"
#include "tools_ui/r_toolPick.h"
#include "tools_ui/r_toolPick_internal.h"
#include "ui/controls/r_edit.h"
#include "ui/controls/r_edit_combo.h"
#include "ui/controls/r_edit_slider.h"
#include "view/r_snapper.h"
#include "view/r_toolMan.h"
#include "view/r_toolOptions.h"

namespace korvane {

using namespace toolpick;

namespace {

Tsnapper* tpSnapper(TtoolMan* m) {
  return m ? &m->snapperRef() : nullptr;
}

int32_t tpNaturalWidth(TcheckBox* b) {
  return b->NaturalWidth();
}

std::string tpHelpName(int32_t tool) {
  switch (tool) {
  case tool_picker:
    return "picker";
  case tool_select:
    return "select";
  case tool_paintadd:
    return "polygon brush";
  case tool_painterase:
    return "eraser brush";
  case tool_paintmodify:
    return "modify brush";
  default:
    return osText().toolname(tool);
  }
}

} // namespace

void TtoolPick::hideOptions() {
  for (int32_t i = 0; i < ControlCount(); ++i) {
    Tcontrol* k = Controls(i);
    if (k != info && k != brushEdit) k->Hide();
  }
}

void TtoolPick::UpdateOptions() {
  setproc("UpdateOptions");
  const int32_t w = Width(), h = Height();
  int32_t cx = colwidth;
  int32_t y = 4 + rows * toolHt + capH;
  y0 = y;
  pixelBox = tipBox = diaRect = TRect{};
  hideOptions();

  // Help panel.
  const std::string caption = osText().wd("tools", "The " + tpHelpName(ftool) + " tool");
  log(caption);
  if (info) {
    info->caption = caption;
    switch (ftool) {
    case tool_pan:
    case tool_zoom:
    case tool_snap:
    case tool_join:
      info->SetBounds(1, y0, w - 2, std::max(0, h - 2 - y0));
      info->Show();
      break;
    case tool_text:
    case tool_edit:
    case tool_picker: {
      const int32_t top = y0 + (ftool == tool_text ? 86 : ftool == tool_edit ? 26 : 182);
      info->caption.clear();
      info->SetBounds(1, top, w - 2, std::max(0, h - 2 - top));
      info->Show();
      break;
    }
    default:
      info->SetBounds(0, 0, w, h);
      info->Hide();
      tipBox = {osScreen().gp(4), h - osScreen().gp(24), osScreen().gp(24), h - osScreen().gp(4)};
    }
  }
  if (!ini) {
    Invalidate();
    setproc("");
    return;
  }
  TZQini& f = *ini;
  auto showCheck = [&](TcheckBox* b, int32_t x, int32_t yy, int32_t bw, int32_t bh,
                       const std::string& k) {
    b->SetBounds(x, yy, bw, bh);
    b->setchecked(readYes(f, k));
    b->Show();
  };
  const int32_t wide = 2 * colwidth - 4;

  switch (ftool) {
  case tool_polygon: {
    buildStylePicker(y);
    buildSnapping(y);
    buildGrid(y, cx);
    showAreaBox->setcaption(osText().wd("tools", "show area when drawing"));
    showCheck(showAreaBox, cx, y, 2 * colwidth, 16, "show polygon area");
    y += 18;
    guideBox->setchecked(readYes(f, "show guides"));
    const int32_t gw = tpNaturalWidth(guideBox);
    showCheck(guideBox, cx, y, gw, 16, "show guides");
    // The lengths' boxes stand right of the guides' box when their captions
    // fit there, else side by side on the row below when both fit across the
    // panel (this tool has a row more than the line tool, and its last row
    // must stay above the foot of the panel), else one below the other.
    const int32_t dw = tpNaturalWidth(distanceBox), sw = tpNaturalWidth(segmentBox);
    const int32_t need = std::max(dw, sw);
    if (need <= w - cx - gw - 8) {
      showCheck(distanceBox, cx + gw + 8, y, w - cx - gw - 8, 16, "show distance");
      showCheck(segmentBox, cx + gw + 8, y + 14, w - cx - gw - 8, 16, "show segments");
      y += 32;
    } else if (8 + dw + 8 + sw <= w - 4) {
      const int32_t bx = std::min(cx, w - 4 - (dw + 8 + sw));
      showCheck(distanceBox, bx, y + 18, dw, 16, "show distance");
      showCheck(segmentBox, bx + dw + 8, y + 18, sw, 16, "show segments");
      y += 36;
    } else {
      const int32_t bx = need <= w - cx - 4 ? cx : 8;
      showCheck(distanceBox, bx, y + 18, need, 16, "show distance");
      showCheck(segmentBox, bx, y + 36, need, 16, "show segments");
      y += 54;
    }
    distanceBox->setenabled(guideBox->checked());
    segmentBox->setenabled(guideBox->checked());
    buildCircle(y);
    break;
  }
  case tool_line: {
    buildStylePicker(y);
    buildSnapping(y);
    buildGrid(y, cx);
    const int32_t gw = tpNaturalWidth(guideBox);
    showCheck(guideBox, cx, y, gw, 16, "show guides");
    y += 18;
    showCheck(distanceBox, cx, y, std::max(gw, tpNaturalWidth(distanceBox)), 16, "show distance");
    distanceBox->setenabled(true);
    y += 18;
    showCheck(segmentBox, cx, y, std::max(gw, tpNaturalWidth(segmentBox)), 16, "show segments");
    segmentBox->setenabled(true);
    y += 18;
    buildCircle(y);
    break;
  }
  case tool_point:
    buildStylePicker(y);
    buildSnapping(y);
    buildGrid(y, cx);
    buildCircle(y);
    break;
  case tool_text:
    buildStylePicker(y);
    buildGrid(y, cx);
    break;
  case tool_edit:
    y += 14;
    rangeSlider->SetBounds(cx, y, 150, 12);
    rangeSlider->setPos(readInt(f, "drag influence range"));
    rangeSlider->Show();
    y += 24;
    break;
  case tool_tape:
    buildTape(y);
    break;
  case tool_cutter: {
    buildSnapping(y);
    cutterwidth = readNumber(f, "cutter width");
    cx = int32_t(std::lround(w * 0.3));
    diaBox->SetBounds(cx, y, 60, 20);
    diaBox->setText(numberText(cutterwidth, 1));
    diaBox->Show();
    y += 24;
    if (cutterBox->Items().empty()) {
      cutterBox->add(osText().wd("tools", "preserve buffer segments"), 0);
      cutterBox->add(osText().wd("tools", "delete buffer segments"), 1);
      cutterBox->add(osText().wd("tools", "merge buffer segments"), 2);
    }
    cutterBox->SetBounds(cx, y, wide, 20);
    cutterMode = readInt(f, "cutter mode");
    cutterBox->setselid(cutterMode);
    cutterBox->setEnabled(cutterwidth > 0);
    cutterBox->Show();
    y += 24;
    showCheck(cutterIslandBox, cx, y, wide, 18, "retain cutter islands");
    cutterIslandBox->setenabled(cutterwidth == 0);
    y += 20;
    showCheck(guideBox, cx, y, tpNaturalWidth(guideBox), 16, "show guides");
    y += 20;
    break;
  }
  case tool_picker:
    buildPickList(y, cx);
    break;
  case tool_select:
    buildQueryLayer(y, cx);
    break;
  case tool_paintadd:
  case tool_painterase:
  case tool_paintmodify: {
    const bool add = ftool == tool_paintadd, erase = ftool == tool_painterase;
    const std::string p = add ? "add brush " : erase ? "erase brush " : "modify brush ";
    brushDia = readNumber(f, p + "diameter");
    brushShape = std::max(0, readInt(f, p + "shape"));
    brushAsMetres = readYes(f, p + "in metres");
    if (add || erase) brushClip = readYes(f, p + "clip");
    if (!erase) {
      liveclip = readYes(f, p + "clip to live");
      existingClip = readYes(f, p + "clip to existing");
    }
    if (add) {
      showCheck(clipToLiveBox, 4, y, wide, 18, "add brush clip to live");
      y += 16;
      localBox->setcaption(osText().wd("tools", "clip to enclosing polygon"));
      showCheck(localBox, 4, y, wide, 18, "add brush clip");
      y += 16;
      showCheck(clipToExistingBox, 4, y, wide, 18, "add brush clip to existing");
      y += 16;
      showCheck(overlapBox, 4, y, wide, 18, "add brush allow overlaps");
      y += 16;
      showCheck(islandsBox, 4, y, wide, 18, "allow new islands");
      y += 22;
      buildStylePicker(y);
    } else if (erase) {
      localBox->setcaption(osText().wd("tools", "clip to enclosing polygon"));
      showCheck(localBox, 4, y, wide, 18, "erase brush clip");
      y += 20;
    } else {
      showCheck(clipToLiveBox, 4, y, wide, 18, "modify brush clip to live");
      y += 16;
      showCheck(clipToExistingBox, 4, y, wide, 18, "modify brush clip to existing");
      y += 16;
      showCheck(modifyIslandBox, 4, y, wide, 18, "allow modified islands");
      y += 22;
    }
    buildBrushShape(y, cx);
    diaRect = add ? TRect{2, y + 4, cx - 2, y + 18} : TRect{2, y, cx - 2, y + 20};
    diaBox->SetBounds(cx, y, 30, 20);
    diaBox->setText(numberText(brushDia, 1));
    diaBox->Show();
    y += 24;
    break;
  }
  case tool_flood:
    buildStylePicker(y);
    buildSnapping(y);
    showCheck(closegapBox, cx, y, w - cx, 16, "close line gaps");
    y += 20;
    showCheck(floodBox, cx, y, w - cx, 16, "flood to edge");
    y += 20;
    break;
  default:
    break;
  }
  // The options' bottom: the flow's, or a control's below it.
  for (int32_t i = 0; i < ControlCount(); ++i) {
    const Tcontrol* k = Controls(i);
    if (k != info && k->Visible() && k->Top() >= y0) y = std::max(y, k->Top() + k->Height());
  }
  placeTipBox(y);
  InvalidateRect({0, y0 - 2, w, h});
  Invalidate();
  setproc("");
}

void TtoolPick::placeTipBox(int32_t contentBottom) {
  if (tipBox.right <= tipBox.left) return;
  const int32_t w = Width(), h = Height(), s = osScreen().gp(20), m = osScreen().gp(4);
  // The red help box covers no option: at the bottom left when the options
  // end above it, else at the top right of the options.
  const auto free = [&](const TRect& r) {
    for (int32_t i = 0; i < ControlCount(); ++i) {
      const Tcontrol* k = Controls(i);
      if (k == info || !k->Visible()) continue;
      const TRect b = k->BoundsRect();
      if (b.left < r.right && r.left < b.right && b.top < r.bottom && r.top < b.bottom)
        return false;
    }
    return true;
  };
  const TRect bottomLeft{m, h - m - s, m + s, h - m};
  const TRect topRight{w - m - s, y0 + 2, w - m, y0 + 2 + s};
  if (contentBottom <= bottomLeft.top && free(bottomLeft))
    tipBox = bottomLeft;
  else
    tipBox = topRight;
  log("tool help box " + std::to_string(tipBox.left) + " " + std::to_string(tipBox.top) + " " +
      std::to_string(tipBox.right) + " " + std::to_string(tipBox.bottom) + " options end " +
      std::to_string(contentBottom));
}

void TtoolPick::buildStylePicker(int32_t& y) {
  if (!fms) {
    stylePick->current = nullptr;
    return;
  }
  const int32_t t = ftool;
  if (t == tool_polygon || t == tool_line || t == tool_point || t == tool_text) y += 30;
  if (t == tool_paintadd) y += 22;
  const int32_t option = styleOption ? styleOption() : 0;
  if (option == 1 || option == 2 || option == 3) {
    stylePick->SetBounds(6, y, Width() - 12, stylePick->naturalHeight());
    stylePick->Hide();
    y += 20;
    return;
  }
  int32_t type = o_polyGon;
  int32_t *mn = &polymin, *mx = &polymax;
  std::string* name = &polyName;
  if (t == tool_line) type = o_line, mn = &linemin, mx = &linemax, name = &lineName;
  if (t == tool_point) type = o_point, mn = &pointmin, mx = &pointmax, name = &pointName;
  if (t == tool_text) type = o_text, mn = &textmin, mx = &textmax, name = &textName;
  stylePick->obType = type;
  stylePick->minNum = *mn;
  stylePick->maxNum = *mx;
  stylePick->searchName = *name;
  // The style the drawing manager gives new objects of this type: the same
  // uid key with the same default.
  TmicroLibrary& lib = fms->library();
  const int32_t i = ini ? lib.findOrDefault(type, currentStyleUid(*ini, type)) : -1;
  stylePick->current = i >= 0 && i < lib.count() ? lib.getItem(i) : nullptr;
  stylePick->SetBounds(6, y, Width() - 12, stylePick->naturalHeight());
  stylePick->Show();
  y += stylePick->Height() + 4;
}

void TtoolPick::buildSnapping(int32_t& y) {
  TZQini& f = *ini;
  const bool cutter = ftool == tool_cutter;
  int32_t cx = 8;
  const int32_t wide = 2 * colwidth - 4;
  snapToExistingBox->SetBounds(cx, y, wide, 16);
  snapToExistingBox->setchecked(
      readYes(f, cutter ? "cutter snap to existing" : "snap to existing"));
  const int32_t layers = snapLayerCount ? snapLayerCount() : -1;
  if (layers >= 0) {
    if (Tsnapper* s = tpSnapper(toolMan))
      s->snapToExisting = snapToExistingBox->checked() && layers > 0;
    snapToExistingBox->setenabled(layers > 0);
  } else {
    snapToExistingBox->setenabled(false);
  }
  snapToExistingBox->Show();
  y += 18;
  if (ftool == tool_flood) return;
  if (ftool == tool_polygon || ftool == tool_line || cutter) {
    if (cutter) cx += 8;
    snapInfillBox->SetBounds(cx, y, wide, 16);
    snapInfillBox->setchecked(readYes(f, cutter ? "cutter infill vertices" : "infill vertices"));
    snapInfillBox->Show();
    y += 18;
    snapAutoBox->SetBounds(cx, y, wide, 16);
    snapAutoBox->setchecked(
        readYes(f, cutter ? "cutter automatic digitizing" : "automatic digitizing"));
    snapAutoBox->Show();
    y += 18;
    if (Tsnapper* s = tpSnapper(toolMan)) {
      s->infillBetweenClicks = snapInfillBox->checked();
      s->snapAuto = snapAutoBox->checked();
    }
    if (cutter) {
      const bool on = snapToExistingBox->enabled() && snapToExistingBox->checked();
      snapInfillBox->setenabled(on);
      snapAutoBox->setenabled(on);
    } else {
      snapInfillBox->setenabled(true);
      snapAutoBox->setenabled(true);
    }
  }
}

void TtoolPick::buildGrid(int32_t& y, int32_t cx) {
  TZQini& f = *ini;
  gridBox->SetBounds(cx, y, tpNaturalWidth(gridBox), 16);
  const bool snapOn =
      snapToExistingBox->Visible() && snapToExistingBox->enabled() && snapToExistingBox->checked();
  gridBox->setenabled(!snapOn);
  gridBox->setchecked(!snapOn && readYes(f, "snap to grid"));
  gridBox->Show();
  gridsizeBox->SetBounds(gridBox->Left() + gridBox->Width() + 8, y, 40, 20);
  gridsizeBox->setText(numberText(readNumber(f, "grid"), 3));
  gridsizeBox->setEnabled(gridBox->enabled() && gridBox->checked());
  gridsizeBox->Show();
  snapInfillBox->setenabled(!gridBox->checked());
  snapAutoBox->setenabled(!gridBox->checked());
  y += 18;
}

void TtoolPick::buildCircle(int32_t y) {
  TZQini& f = *ini;
  circleBox->SetBounds(8, y, tpNaturalWidth(circleBox), 16);
  circleBox->setchecked(readYes(f, "with cursor circle"));
  circleBox->Show();
  const double r = readNumber(f, "cursor circle");
  circleEdit->SetBounds(circleBox->Left() + circleBox->Width() + 4, y, 40, 20);
  circleEdit->setText(numberText(r, 1));
  circleEdit->setEnabled(circleBox->checked());
  circleEdit->Show();
  if (Tsnapper* s = tpSnapper(toolMan)) {
    s->withCursorCircle = circleBox->checked();
    s->cursorCircle = r;
  }
}

void TtoolPick::buildBrushShape(int32_t& y, int32_t cx) {
  if (brushBox->Items().empty()) {
    brushBox->add(osText().wd("tools", "circular brush"), 0);
    brushBox->add(osText().wd("tools", "triangular brush"), 1);
    brushBox->add(osText().wd("tools", "downward triangle brush"), 2);
    brushBox->add(osText().wd("tools", "square brush"), 3);
  }
  brushBox->setselid(brushShape);
  brushBox->SetBounds(cx, y, 2 * colwidth - 4, 20);
  brushBox->Show();
  y += brushBox->Height() + 4;
  y0 = y;
}

void TtoolPick::buildTape(int32_t& y) {
  TZQini& f = *ini;
  const int32_t cx = Width() / 2;
  if (linearBox->Items().empty()) {
    linearBox->add(osText().wd("units", "automatic metric"), 0);
    static const struct {
      const char* name;
      int32_t id;
    } lin[] = {
        {"metre", 2}, {"Kilometre", 1},       {"millimetre", 4},       {"foot", 53},
        {"yard", 52}, {"US survey foot", 62}, {"feet and inches", 56}, {"yards and inches", 57}};
    for (const auto& u : lin) linearBox->add(osText().wd("units", u.name), u.id);
    static const struct {
      const char* name;
      int32_t id;
    } area[] = {{"automatic metric", 100}, {"square metre", 103}, {"hectare", 102},
                {"square kilometre", 101}, {"acre", 152},         {"square yard", 153}};
    for (const auto& u : area) areaBox->add(osText().wd("units", u.name), u.id);
    for (TcomboBox* b : {decplacesBox, AreaDecPlacesBox}) {
      b->add(osText().wd("units", "automatic"), -1);
      for (int32_t i = 0; i <= 6; ++i) b->add(std::to_string(i), i);
    }
    linearBox->setselid(readInt(f, "linear", "units"));
    // The tape tool's own area readout reads the unit with 103 when missing.
    areaBox->setselid(f.readInteger("units", "area", 103));
    decplacesBox->setselid(readInt(f, "decplaces", "units"));
    AreaDecPlacesBox->setselid(readInt(f, "area decplaces", "units"));
  }
  const int32_t lu = linearBox->getselId();
  decplacesBox->setEnabled(lu != 56 && lu != 57);
  linearBox->SetBounds(cx, y, 120, 20);
  linearBox->Show();
  y += 24;
  decplacesBox->SetBounds(cx, y, 120, 20);
  decplacesBox->Show();
  y += 24;
  showAreaBox->setcaption(osText().wd("tools", "show area"));
  showAreaBox->SetBounds(cx, y, 2 * colwidth, 16);
  showAreaBox->setchecked(readYes(f, "show area"));
  showAreaBox->Show();
  y += 20;
  areaBox->SetBounds(cx, y, 120, 20);
  areaBox->setEnabled(showAreaBox->checked());
  areaBox->Show();
  y += 24;
  AreaDecPlacesBox->SetBounds(cx, y, 120, 20);
  AreaDecPlacesBox->setEnabled(showAreaBox->checked());
  AreaDecPlacesBox->Show();
  y += 24;
  snapAutoBox->SetBounds(8, y, tpNaturalWidth(snapAutoBox), 16);
  snapAutoBox->setchecked(readYes(f, "automatic digitizing"));
  snapAutoBox->setenabled(true);
  snapAutoBox->Show();
  if (Tsnapper* s = tpSnapper(toolMan)) s->snapAuto = snapAutoBox->checked();
  y += 20;
  guideBox->SetBounds(8, y, tpNaturalWidth(guideBox), 16);
  guideBox->setchecked(readYes(f, "show guides"));
  guideBox->Show();
  y += 20;
  segmentBox->SetBounds(8, y, tpNaturalWidth(segmentBox), 16);
  segmentBox->setchecked(readYes(f, "show segments"));
  segmentBox->setenabled(true);
  segmentBox->Show();
  y += 20;
  buildCircle(y);
}

void TtoolPick::buildQueryLayer(int32_t& y, int32_t cx) {
  if (selectOption != 0 && selectOption != 9) return;
  TZQini& f = *ini;
  if (onNeedQueryLayers) onNeedQueryLayers(queryLayers);
  queryBox->Clear();
  queryBox->add(osText().wd("general", "live layer"), 99);
  for (auto it = queryLayers.rbegin(); it != queryLayers.rend(); ++it)
    queryBox->add(it->text, int32_t(it->id) + 100);
  log("query b " + std::to_string(queryLayers.size()));
  const int32_t natural = queryBox->Count() * queryBox->ItemHeight() + 4;
  const int32_t lh = std::max(queryBox->ItemHeight(), std::min(natural, Height() - y - 80));
  queryBox->SetBounds(cx, y, 2 * colwidth - 4, lh);

  std::string s = projectQueryLayer ? projectQueryLayer() : "";
  if (s.empty()) s = f.readString("options", "query layers", keyDefault("query layers"));
  int32_t index = -1;
  for (int32_t i = 0; i < queryBox->Count(); ++i)
    if (queryBox->Strings(i) == s) index = i;
  if (index < 0) {
    index = 0;
    s = "live layer";
    f.writestring("options", "query layers", s);
  }
  fqueryLayer = s;
  if (onNeedQueryLayer) onNeedQueryLayer(this);
  if (fqueryLayer.empty()) {
    fqueryLayer = "live layer";
    index = 0;
  }
  f.writestring("options", "query layers", fqueryLayer);
  if (setProjectQueryLayer) setProjectQueryLayer(fqueryLayer);
  queryBox->SetItemIndex(index);
  queryBox->Show();
  if (onChangeQueryLayer) onChangeQueryLayer(this);
  if (index > 0 && selectOption == 0) doClick(queryBox);
  y += queryBox->Height() + 4;

  if (!typeBox) {
    typeBox = new TcomboBox(this);
    typeBox->Hide();
    f.writestring("options", "query object type", "all");
    typeBox->add(osText().wd("general", "all types"), 0);
    typeBox->add(osText().wd("general", "polygon"), o_polyGon);
    typeBox->add(osText().wd("general", "line"), o_line);
    typeBox->add(osText().wd("general", "point"), o_point);
    typeBox->add(osText().wd("general", "text"), o_text);
    typeBox->setIndex(0);
  }
  f.writestring("options", "query object type", "all");
  fqueryObType = 0;
  const std::string t = f.readString("options", "query object type", "all");
  fqueryObType = t == "line"      ? o_line
                 : t == "point"   ? o_point
                 : t == "text"    ? o_text
                 : t == "polygon" ? o_polyGon
                                  : 0;
  if (onChangeQueryLayer) onChangeQueryLayer(this);
  typeBox->setselid(fqueryObType);
  typeBox->Hide();
  y += 26;
  rangeBox->SetBounds(cx, y, 40, 20);
  rangeBox->setText(
      f.readString("options", "select buffer range", keyDefault("select buffer range")));
  rangeBox->Hide();
  y += 24;
  selectBut->SetBounds(cx, y, 2 * colwidth - 4, 20);
  selectBut->Hide();
}

void TtoolPick::buildPickList(int32_t& y, int32_t cx) {
  TZQini& f = *ini;
  pickBox->Clear();
  pickBox->add(osText().wd("general", "default caption"), col_caption);
  pickBox->add(osText().wd("general", "id"), col_id);
  pickBox->add(osText().wd("general", "style number"), col_stylenum);
  if (g) {
    Tcolumns& cols = g->columns();
    for (int32_t i = 0; i < cols.count(); ++i) pickBox->add(cols.getName(i), i);
  }
  if (onNeedLinkColumns) {
    const std::vector<std::string> linked = onNeedLinkColumns();
    for (size_t i = 0; i < linked.size(); ++i)
      if (!linked[i].empty()) pickBox->add(linked[i], int32_t(i) + 1000);
  }
  const int32_t natural = pickBox->Count() * pickBox->ItemHeight() + 4;
  const int32_t lh = std::max(pickBox->ItemHeight(), std::min(natural, Height() - y - 68));
  pickBox->SetBounds(cx, y, 2 * colwidth - 4, lh);
  // The stored list: comma-separated, each entry in double quotes; a number
  // is an entry id, any other text an entry's text.
  const std::string stored = f.readString("options", "picker", "");
  size_t p = 0;
  while (p <= stored.size()) {
    size_t e = p;
    bool quoted = false;
    while (e < stored.size() && (quoted || stored[e] != ',')) {
      if (stored[e] == '"') quoted = !quoted;
      ++e;
    }
    std::string item = stored.substr(p, e - p);
    while (!item.empty() && item.front() == ' ') item.erase(0, 1);
    while (!item.empty() && item.back() == ' ') item.pop_back();
    if (item.size() >= 2 && item.front() == '"' && item.back() == '"')
      item = item.substr(1, item.size() - 2);
    if (!item.empty()) {
      double v = 0;
      const bool numeric = parseNumber(item, v) && v == std::floor(v);
      for (int32_t i = 0; i < pickBox->Count(); ++i)
        if (numeric ? pickBox->getID(i) == int32_t(v) : pickBox->Strings(i) == item) {
          pickBox->SetSelected(i, true);
          break;
        }
    }
    p = e + 1;
  }
  pickBox->Show();
  y += pickBox->Height() + 4;
  pickCheck->SetBounds(cx, y, 2 * colwidth - 4, 16);
  pickCheck->setchecked(readYes(f, "auto-increment id"));
  pickCheck->Show();
  qc->Hide();
}

int32_t TtoolPick::snapperLayerCount() const {
  Tsnapper* s = tpSnapper(toolMan);
  return s && s->snapLayers ? s->snapLayers->count() : -1;
}

} // namespace korvane
