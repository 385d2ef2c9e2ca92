// The tool palette's option changes: doClick writes each change to the tool
// options file at once (and saves it), sets the snapper or re-reads the tool
// where a tool takes the option only when it is made current, and reports it
// through onSettingChanged. Also the style choice, the query layer and the
// binding to the drawing manager.
#include <cmath>

#include "drawing/r_Data.h"
#include "foundation/r_fileTypes.h"
#include "foundation/r_ini.h"
#include "styles/r_microStyle.h"
#include "tools_ui/r_brushEdit.h"
#include "tools_ui/r_gobEdit.h"
#include "tools_ui/r_quickColours.h"
#include "tools_ui/r_toolPick.h"
#include "tools_ui/r_toolPick_internal.h"
#include "ui/controls/r_edit.h"
#include "ui/controls/r_edit_combo.h"
#include "ui/controls/r_edit_slider.h"
#include "view/r_brushTool.h"
#include "view/r_drawMan.h"
#include "view/r_snapper.h"
#include "view/r_toolMan.h"
#include "view/r_toolOptions.h"
#include "view/r_viewPanel.h"

namespace korvane {

using namespace toolpick;

namespace {

// Style property codes read when a text style is picked.
constexpr int32_t tpcAutoHeight = 7217, tpcTextHeight = 7218;

} // namespace

void TtoolPick::settingChanged(bool quiet) {
  // The file is saved at every change, so what the palette shows is on disk
  // at once and survives a crash of the session.
  if (ini && ini->changed) ini->save();
  if (onSettingChanged) onSettingChanged(quiet ? nullptr : this);
}

void TtoolPick::setGridEnabling() {
  const bool snapOn = snapToExistingBox->checked() && snapToExistingBox->enabled();
  gridBox->setenabled(!(snapInfillBox->checked() || snapOn));
  gridsizeBox->setEnabled(gridBox->enabled() && gridBox->checked());
}

void TtoolPick::diaChanged() {
  double v = 0;
  if (!parseNumber(diaBox->text(), v)) return;
  TZQini& f = *ini;
  if (ftool == tool_cutter) {
    if (v < 0) return;
    writeNumber(f, "cutter width", v);
    cutterwidth = v;
    cutterBox->setEnabled(cutterwidth > 0);
    cutterIslandBox->setenabled(cutterwidth == 0);
  } else if (isBrushTool()) {
    if (v <= 0) return;
    brushDia = v;
    writeNumber(f,
                ftool == tool_paintadd     ? "add brush diameter"
                : ftool == tool_painterase ? "erase brush diameter"
                                           : "modify brush diameter",
                v);
    InvalidateRect(tempbox);
  } else {
    return;
  }
  brushReread();
  settingChanged(false);
}

void TtoolPick::doClick(void* sender) {
  if (!sender || !ini) return;
  setproc("doClick");
  TZQini& f = *ini;
  Tsnapper* snap = toolMan ? &toolMan->snapperRef() : nullptr;
  const bool cutter = ftool == tool_cutter;
  auto yesOf = [](TcheckBox* b) { return b->checked(); };

  if (sender == brushEdit) {
    InvalidateRect(tempbox);
    Invalidate();
  } else if (sender == linearBox) {
    const int32_t id = linearBox->getselId();
    f.writeInteger("units", "linear", id);
    decplacesBox->setEnabled(id != 56 && id != 57);
    settingChanged(true);
  } else if (sender == areaBox || sender == decplacesBox || sender == AreaDecPlacesBox) {
    auto* b = static_cast<TcomboBox*>(sender);
    f.writeInteger("units",
                   sender == areaBox        ? "area"
                   : sender == decplacesBox ? "decplaces"
                                            : "area decplaces",
                   b->getselId());
    settingChanged(true);
  } else if (sender == showAreaBox) {
    if (ftool == tool_tape) {
      writeYes(f, "show area", yesOf(showAreaBox));
      areaBox->setEnabled(yesOf(showAreaBox));
      AreaDecPlacesBox->setEnabled(yesOf(showAreaBox));
    } else {
      writeYes(f, "show polygon area", yesOf(showAreaBox));
    }
    settingChanged(true);
  } else if (sender == guideBox) {
    writeYes(f, "show guides", yesOf(guideBox));
    distanceBox->setenabled(yesOf(guideBox) || ftool == tool_line);
    segmentBox->setenabled(distanceBox->enabled());
    settingChanged(true);
  } else if (sender == distanceBox || sender == segmentBox || sender == closegapBox ||
             sender == floodBox) {
    auto* b = static_cast<TcheckBox*>(sender);
    writeYes(f,
             sender == distanceBox   ? "show distance"
             : sender == segmentBox  ? "show segments"
             : sender == closegapBox ? "close line gaps"
                                     : "flood to edge",
             yesOf(b));
    settingChanged(false);
  } else if (sender == snapToExistingBox) {
    const bool on = yesOf(snapToExistingBox);
    if (snap) snap->snapToExisting = on;
    if (cutter) {
      writeYes(f, "cutter snap to existing", on);
      snapInfillBox->setenabled(on);
      snapAutoBox->setenabled(on);
    } else {
      writeYes(f, "snap to existing", on);
    }
    setGridEnabling();
    settingChanged(true);
  } else if (sender == snapInfillBox) {
    if (snap) snap->infillBetweenClicks = yesOf(snapInfillBox);
    writeYes(f, cutter ? "cutter infill vertices" : "infill vertices", yesOf(snapInfillBox));
    setGridEnabling();
    settingChanged(true);
  } else if (sender == snapAutoBox) {
    if (snap) snap->snapAuto = yesOf(snapAutoBox);
    writeYes(f, cutter ? "cutter automatic digitizing" : "automatic digitizing",
             yesOf(snapAutoBox));
    settingChanged(false);
  } else if (sender == gridBox) {
    const bool on = yesOf(gridBox);
    writeYes(f, "snap to grid", on);
    if (snap) {
      const double step = readNumber(f, "grid");
      snap->setGrid(on ? (step > 0 ? step : -1) : 0);
    }
    snapInfillBox->setenabled(!on);
    snapAutoBox->setenabled(!on);
    gridsizeBox->setEnabled(on);
    settingChanged(true);
  } else if (sender == gridsizeBox) {
    double v = 0;
    if (parseNumber(gridsizeBox->text(), v) && v >= 0) {
      writeNumber(f, "grid", v);
      settingChanged(true);
    }
  } else if (sender == circleBox) {
    writeYes(f, "with cursor circle", yesOf(circleBox));
    if (snap) snap->withCursorCircle = yesOf(circleBox);
    circleEdit->setEnabled(yesOf(circleBox));
    settingChanged(true);
  } else if (sender == circleEdit) {
    double v = 0;
    if (parseNumber(circleEdit->text(), v) && v >= 0) {
      writeNumber(f, "cursor circle", v);
      if (snap) snap->cursorCircle = v;
      settingChanged(true);
    }
  } else if (sender == rangeSlider) {
    f.writeInteger("options", "drag influence range", rangeSlider->getPosi());
    if (toolMan && toolMan->onToolOptions)
      if (TviewOps* o = toolMan->ops(tk_edit)) toolMan->onToolOptions(tk_edit, *o, tool_edit);
    settingChanged(false);
  } else if (sender == diaBox) {
    diaChanged();
  } else if (sender == brushBox) {
    brushShape = brushBox->getselId();
    if (isBrushTool()) {
      f.writeInteger("options",
                     ftool == tool_paintadd     ? "add brush shape"
                     : ftool == tool_painterase ? "erase brush shape"
                                                : "modify brush shape",
                     brushShape);
    }
    InvalidateRect(tempbox);
    brushReread();
    settingChanged(false);
  } else if (sender == localBox) {
    brushClip = yesOf(localBox);
    if (ftool == tool_paintadd) {
      writeYes(f, "add brush clip", brushClip);
      if (yesOf(overlapBox)) {
        writeYes(f, "add brush allow overlaps", !brushClip);
        overlapBox->setchecked(!brushClip);
      }
    } else if (ftool == tool_painterase) {
      writeYes(f, "erase brush clip", brushClip);
    }
    brushReread();
    settingChanged(false);
  } else if (sender == overlapBox) {
    const bool on = yesOf(overlapBox);
    writeYes(f, "add brush allow overlaps", on);
    if (on) {
      if (yesOf(clipToLiveBox)) {
        clipToLiveBox->setchecked(false);
        liveclip = false;
        writeYes(f, "add brush clip to live", false);
      }
      if (yesOf(localBox)) {
        localBox->setchecked(false);
        brushClip = false;
        writeYes(f, "add brush clip", false);
      }
    }
    brushReread();
    settingChanged(false);
  } else if (sender == clipToLiveBox) {
    liveclip = yesOf(clipToLiveBox);
    if (ftool == tool_paintadd) {
      writeYes(f, "add brush clip to live", liveclip);
      if (yesOf(overlapBox)) {
        writeYes(f, "add brush allow overlaps", !liveclip);
        overlapBox->setchecked(!liveclip);
      }
    } else if (ftool == tool_paintmodify) {
      writeYes(f, "modify brush clip to live", liveclip);
    }
    brushReread();
    settingChanged(false);
  } else if (sender == clipToExistingBox) {
    existingClip = yesOf(clipToExistingBox);
    writeYes(
        f, ftool == tool_paintadd ? "add brush clip to existing" : "modify brush clip to existing",
        existingClip);
    brushReread();
    settingChanged(false);
  } else if (sender == islandsBox || sender == modifyIslandBox || sender == cutterIslandBox) {
    auto* b = static_cast<TcheckBox*>(sender);
    writeYes(f,
             sender == islandsBox        ? "allow new islands"
             : sender == modifyIslandBox ? "allow modified islands"
                                         : "retain cutter islands",
             yesOf(b));
    brushReread();
    settingChanged(false);
  } else if (sender == cutterBox) {
    cutterMode = cutterBox->getselId();
    f.writeInteger("options", "cutter mode", cutterMode);
    brushReread();
    settingChanged(false);
  } else if (sender == queryBox) {
    const int32_t i = queryBox->ItemIndex();
    if (i <= 0) {
      fqueryLayer = "live";
    } else {
      fqueryLayer = queryBox->Strings(i);
      if (onNeedQueryLayer) onNeedQueryLayer(this);
      if (fqueryLayer.empty()) {
        fqueryLayer = "live";
        queryBox->Delete(i);
        queryBox->SetItemIndex(0);
      }
    }
    f.writestring("options", "query layers", fqueryLayer);
    if (ini->changed) ini->save();
    if (setProjectQueryLayer) setProjectQueryLayer(fqueryLayer);
    if (onChangeQueryLayer) onChangeQueryLayer(this);
    log(queryBox->ClassName());
    doClick(selectBut);
  } else if (sender == selectBut) {
    log("selectBut a");
    if (onSelectBut) onSelectBut(selectBut);
    log("selectBut b");
  } else if (sender == pickBox) {
    std::string s;
    for (int32_t i = 0; i < pickBox->Count(); ++i) {
      if (!pickBox->Selected(i)) continue;
      const int32_t id = pickBox->getID(i);
      if (!s.empty()) s += ",";
      s += "\"" + (id < 0 ? std::to_string(id) : pickBox->Strings(i)) + "\"";
    }
    f.writestring("options", "picker", s);
    settingChanged(false);
  } else if (sender == pickCheck) {
    writeYes(f, "auto-increment id", yesOf(pickCheck));
    settingChanged(false);
  }
  setproc("");
}

// ---------------------------------------------------------------------------
// Style choice

void TtoolPick::doStylePick(TtoolStylePick& picker) {
  TmicroLibraryItem* s = picker.picked;
  if (!s || !ini) return;
  const int32_t type = picker.obType;
  if (const char* k = styleUidKey(type); k && *k) ini->writeCardinal("options", k, s->uid);
  if (type == o_point)
    pointmin = picker.minNum, pointmax = picker.maxNum, pointName = picker.searchName;
  if (type == o_line)
    linemin = picker.minNum, linemax = picker.maxNum, lineName = picker.searchName;
  if (type == o_polyGon)
    polymin = picker.minNum, polymax = picker.maxNum, polyName = picker.searchName;
  if (type == o_text) {
    textmin = picker.minNum, textmax = picker.maxNum, textName = picker.searchName;
    const int32_t autoH = s->getvalue(tpcAutoHeight);
    writeYes(*ini, "text autosize", autoH == 1);
    if (autoH == 0) writeNumber(*ini, "text height", s->getvalue(tpcTextHeight) / 100.0);
  }
  if (ini->changed) ini->save();
  UpdateOptions();
  if (onStyleChanged) onStyleChanged(this);
  if (onTool) onTool(this);
}

void TtoolPick::setStyle(TmicroLibraryItem* style) {
  if (!style || !ini) return;
  const int32_t type = style->obtype;
  if (const char* k = styleUidKey(type); k && *k) ini->writeCardinal("options", k, style->uid);
  if (ini->changed) ini->save();
  const bool current = (type == o_point && ftool == tool_point) ||
                       (type == o_line && ftool == tool_line) ||
                       (type == o_polyGon && (ftool == tool_polygon || ftool == tool_paintadd)) ||
                       (type == o_text && ftool == tool_text);
  if (current) {
    stylePick->current = style;
    if (stylePick->Visible()) stylePick->Invalidate();
  }
}

// ---------------------------------------------------------------------------
// Query layer

int32_t TtoolPick::getqueryId() const {
  const int32_t i = queryBox ? queryBox->ItemIndex() : -1;
  if (i < 0) return -1;
  return queryBox->getID(i) - 100;
}

void TtoolPick::setLiveQuery() {
  if (ini) {
    ini->writestring("options", "query layers", "live");
    if (ini->changed) ini->save();
  }
  setTool(tool_select);
}

// ---------------------------------------------------------------------------
// Binding to the drawing manager

// The brush tool is made on the first choice of a brush; a diameter it
// changes itself (Shift and the wheel) shows in the palette's diameter box.
static void tpcBindBrushChange(TtoolMan& man, TtoolPick& pick) {
  auto* b = dynamic_cast<TbrushOps*>(man.ops(tk_brush));
  if (!b || b->onBrushChange) return;
  b->onBrushChange = [b, &pick](TzqObject*) { pick.doBrushChange(b->brushD); };
}

void bindPalette(TdrawMan& dm, TtoolPick& pick) {
  TtoolMan& man = dm.toolMan();
  dm.palette = &pick;
  dm.toolsHeight = [&pick] { return pick.currentHeight(); };
  pick.toolMan = &man;
  pick.backUp = dm.undoStore();
  pick.g = dm.g;
  if (dm.fpanel) pick.view = &dm.fpanel->view();
  dm.onPaletteView = [&pick](Tview& v) { pick.view = &v; };
  pick.onNeedRedraw = [&man](void*) { man.Redraw(); };
  pick.onChangeQueryLayer = [&dm, &pick](void*) {
    dm.doChangeQueryLayer(pick.getqueryId(), pick.queryObType());
  };
  tpcBindBrushChange(man, pick);
  pick.onSettingChanged = [&man](void* sender) {
    man.doSettingChanged(static_cast<TzqObject*>(sender ? &man : nullptr));
  };
  // The tool chosen in the palette becomes the tool manager's; its help text
  // goes back to the palette and the view takes the focus (a failure to
  // focus is ignored). The palette itself ends an open object edit.
  pick.onTool = [&dm, &man, &pick](void*) {
    man.settool(pick.tool());
    tpcBindBrushChange(man, pick);
    pick.key = man.helpStr();
    if (dm.onChangeTool) dm.onChangeTool(&dm);
    if (dm.fpanel) {
      dm.fpanel->SetFocus();
      dm.fpanel->Invalidate();
    }
  };
  // A quick colour chosen among the picker's options paints through the
  // attribute picker: at once when the mouse rests on the map, then on the
  // objects clicked next.
  if (TquickColours* qc = pick.quickColours())
    qc->onChanged = [&dm, qc](void*) {
      if (qc->current >= 0) dm.doColourPick(qc->current, qc->currentFillStyle);
    };
  // A palette laid out before it was bound has already chosen its first
  // tool (pan): the tool manager takes it, so that the map has a current
  // tool that paints it and takes its mouse.
  if (pick.tool() != 0 && man.tool() != pick.tool()) man.settool(pick.tool());
}

} // namespace korvane
