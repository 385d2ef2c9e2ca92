// The vector utility parameter panel: its steps and controls (setStep,
// refreshFields, the layout and captions) and the actions behind them
// (doClick, the refresh runs and the saves).
#include "utilities/vector/r_vecParam.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <utility>

#include "drawing/r_Data.h"
#include "drawing/r_Dra.h"
#include "foundation/r_fileTypes.h"
#include "graphics/r_view.h"
#include "topology/r_nodesLinks.h"
#include "topology/r_twoFiles.h"
#include "ui/controls/r_edit.h"
#include "ui/controls/r_edit_combo.h"
#include "ui/controls/r_edit_hint.h"
#include "ui/controls/r_edit_slider.h"
#include "ui/frame/r_pick.h"
#include "ui/frame/r_pick_buttons.h"
#include "ui/frame/r_sidePanel.h"
#include "ui/frame/r_sidePanel_menus.h"
#include "view/r_viewPanelVariants.h"

namespace korvane {

namespace {

constexpr double radPerDegVP = std::numbers::pi / 180;

std::string num2VP(double v) {
  return os.DoubleToStr(v, 2);
}

bool needsTypesVP(int32_t topid, int32_t id, TtypeSet& types) {
  auto set = [&](std::initializer_list<int32_t> t) {
    types = typeSet(t);
    return true;
  };
  switch (topid) {
  case vec_topology:
  case vec_intersect:
    return set({o_polyGon});
  case vec_buffer:
    return id == vec_bufferlines ? set({o_point, o_line}) : set({o_polyGon});
  case vec_transform:
    switch (id) {
    case vec_polygonstopoints:
    case vec_polystolinegood:
    case vec_polystolinebad:
    case vec_merge:
    case vec_square:
      return set({o_polyGon});
    case vec_linestopoints:
    case vec_linestopoints2:
      return set({o_line, o_polyGon});
    case vec_pointstoline:
      return set({o_point});
    case vec_stitchlines:
      return set({o_line});
    default:
      return false;
    }
  case vec_resample:
    return set({o_line, o_polyGon});
  case vec_text:
    if (id == vec_pointtotext) return set({o_point});
    if (id == vec_texttopoints || id == vec_textheight || id == vec_textrotation ||
        id == vec_textjustify)
      return set({o_text});
    return false;
  default:
    return false;
  }
}

} // namespace

bool vecFileUsable(int32_t topid, int32_t id, const std::string& filename, std::string& why) {
  why.clear();
  TreadDra2 r;
  if (!r.Open(filename)) {
    why = filename + ": " +
          (r.err().find("no object") != std::string::npos || r.getcnt() == 0
               ? std::string("this file holds no objects")
               : std::string("cannot be read"));
    // Tell an unreadable file from an empty one by its bounds.
    double a = 0, b = 0, c = 0, d = 0;
    if (!DraBounds(filename, a, b, c, d)) why = filename + ": cannot be read";
    return false;
  }
  TtypeSet types;
  if (needsTypesVP(topid, id, types) && !DRAcontains(filename, types)) {
    why = filename + ": " +
          (topid == vec_topology || topid == vec_intersect
               ? std::string("this file does not contain any polygons")
               : std::string("this file does not contain the correct object types"));
    return false;
  }
  return true;
}

// ---- TvecParamLink -----------------------------------------------------------

TvecParamLink::TvecParamLink(TvecParam* panel)
    : fpanel(panel), fhandle(panel ? panel->Handle() : 0) {}

TvecParamLink::~TvecParamLink() {
  if (TvecParam* p = panel()) delete p;
}

TvecParam* TvecParamLink::panel() const {
  return fhandle && Tcontrol::FromHandle(fhandle) == fpanel ? fpanel : nullptr;
}

void TvecParamLink::setStep(int32_t step) {
  if (TvecParam* p = panel()) p->setStep(step);
}

void TvecParamLink::setOperation(int32_t topid, int32_t id) {
  if (TvecParam* p = panel(); p && !p->supress) {
    p->topid = topid;
    p->id = id;
  }
}

// ---- TvecParam: construction and steps ------------------------------------------

TvecParam::TvecParam(Tcontrol* owner) : TZQcontrol(owner) {
  SetColor(TColorRef(dlgColour));
  SetBounds(0, 0, os.gp(300), os.gp(300));
}

TvecParam::~TvecParam() {
  if (sidepopOut && sidepopOut->win() == this) sidepopOut->setwin(nullptr);
}

void TvecParam::Resize() {
  TZQcontrol::Resize();
  doResize();
}

void TvecParam::message(const std::string& text) {
  log("message: " + text);
  if (onMessage)
    onMessage(text);
  else
    yo(text);
}

void TvecParam::redraw() {
  if (utilVec && utilVec->onNeedRedraw) utilVec->onNeedRedraw(utilVec);
}

void TvecParam::clear() {
  // Children go last first; each one's delayed events go with it.
  while (ControlCount() > 0) delete Controls(ControlCount() - 1);
  openBut = secondBut = nullptr;
  saveBut = nullptr;
  fieldBox = fieldBox2 = nullptr;
  numBox = duplicateBox = fieldCombo = Hcombo = Vcombo = nullptr;
  xedit = yedit = x2edit = y2edit = widEdit = fEdit = Redit = nullptr;
  minEdit = maxEdit = narrowEdit = snapEdit = nullptr;
  firstBox = lastBox = allbox = bothBox = Abox = Bbox = notAbox = notBbox = nullptr;
  residualBox = inheritAbox = inheritBbox = mergeBox = sliverBox = nullptr;
  lineslider = percentSlider = nullptr;
  refreshBut = nullptr;
  quickBut = nullptr;
  secondName.clear();
}

void TvecParam::setView(Tview* v) {
  fview = v;
  if (topid == vec_topology) Invalidate();
}

Tedit* TvecParam::makeEdit(double value, int32_t delay, bool events) {
  auto* e = new Tedit(this);
  e->setText(num2VP(value));
  e->delay = delay;
  if (events) e->onChange = [this, e](void*) { doClick(e); };
  return e;
}

TcheckBox* TvecParam::makeCheck(const std::string& caption, bool radio) {
  auto* b = new TcheckBox(this);
  b->setcaption(os.wd("utility", caption));
  b->asRadio = radio;
  b->setColour(dlgColour);
  b->onClick = [this, b](void*) { doClick(b); };
  return b;
}

void TvecParam::fillListB(TcomboBox& c) {
  c.Clear();
  TgobArray* g = utilVec ? utilVec->drawing() : nullptr;
  if (!g || g->columns().count() == 0) return;
  c.add("fixed value", 999);
  for (int32_t k = 0; k < g->columns().count(); ++k) c.add(g->columns().getName(k), k);
  c.setselid(999);
}

void TvecParam::setStep(int32_t step) {
  if (supress) return;
  log("set step " + std::to_string(step));
  fstep = step;
  if (!utilVec) return;
  TutilityVec& u = *utilVec;
  if (step == 1) clear();
  const bSet draTypes = [] {
    bSet b;
    b.set(file_dra);
    return b;
  }();
  if (!openBut) {
    openBut = new r_pick::TopenFileButton(this, "topology", file_dra, draTypes);
    openBut->setCaption(
        os.wd("utility", id == vec_intersect ? "Change first file" : "Change file"));
    openBut->onResult = [this](void*) { doClick(openBut); };
    auto makeSave = [&] {
      saveBut = new r_pick::TsaveFileButton(this, "dra", file_dra, draTypes);
      saveBut->setCaption(os.wd("utility", "Save results as"));
      saveBut->onResult = [this](void*) { doClick(saveBut); };
    };
    if (topid == vec_topology && (id == vec_topotidy || id == vec_topomerge)) {
      refreshBut = new Tbutton(this);
      refreshBut->setCaption(os.wd("utility", "Refresh preview"));
      refreshBut->onClick = [this](void*) { doClick(refreshBut); };
      makeSave();
    } else if (topid == vec_topology && id == vec_topoheirarchy) {
      quickBut = new TquickButton(this);
      quickBut->setCaption(os.wd("utility", "Save results as"));
      quickBut->onPopulate = [this](Tcontrol* s) { doPopulate(s); };
      quickBut->onresult = [this](Tcontrol*) { doClick(quickBut); };
    } else {
      makeSave();
    }
  }
  auto listOf = [this](bool check) {
    auto* l = new TlistBox(this);
    l->setcheckList(check);
    l->onClick = [this, l](Tcontrol&) { doClick(l); };
    return l;
  };
  auto combo = [this] {
    auto* c = new TcomboBox(this);
    // A pick from the list raises onClick (onChange follows typed text only).
    c->onClick = [this, c](void*) { doClick(c); };
    return c;
  };
  auto button = [this](const char* caption) {
    auto* b = new Tbutton(this);
    b->setCaption(os.wd("utility", caption));
    b->onClick = [this, b](void*) { doClick(b); };
    return b;
  };
  auto second = [&](const char* caption) {
    secondBut = new r_pick::TopenFileButton(this, "topology", file_dra, draTypes);
    secondBut->setCaption(os.wd("utility", caption));
    secondBut->onResult = [this](void*) { doClick(secondBut); };
  };
  TgobArray* g1 = u.g1();
  if (step == 1) {
    switch (id) {
    case vec_topotidy:
      minEdit = makeEdit(50, 0, true);
      maxEdit = makeEdit(500, 0, true);
      narrowEdit = makeEdit(7, 0, true);
      snapEdit = makeEdit(2, 0, true);
      minEdit->setText("50");
      maxEdit->setText("500");
      narrowEdit->setText("7");
      snapEdit->setText("2");
      sliverBox = makeCheck("eliminate slivers", false);
      sliverBox->setchecked(true);
      sliverBox->Hide();
      break;
    case vec_topoheirarchy:
    case vec_topomerge: {
      fieldBox = listOf(true);
      fieldBox->add(os.wd("general", "default caption"), col_caption);
      fieldBox->add(os.wd("general", "zq id"), col_id);
      if (id == vec_topomerge) fieldBox->add(os.wd("general", "style number"), -2);
      if (g1)
        for (int32_t k = 0; k < g1->columns().count(); ++k)
          fieldBox->add(g1->columns().getName(k), k);
      if (id == vec_topoheirarchy) {
        fieldBox->SetSelected(0, true);
        u.colList.assign(1, col_caption);
      } else {
        u.colList.clear();
        refreshBut->setEnabled(false);
      }
      break;
    }
    case vec_cliptobox:
      if (TgobArray* g = u.drawing()) {
        g->updateBounds();
        ex1 = g->x1;
        ey1 = g->y1;
        ex2 = g->x2;
        ey2 = g->y2;
      }
      xedit = makeEdit(u.clipx1, 0, true);
      yedit = makeEdit(u.clipy1, 0, true);
      x2edit = makeEdit(u.clipx2, 0, true);
      y2edit = makeEdit(u.clipy2, 0, true);
      break;
    case vec_cliptopoly:
      second("Choose clipping file");
      break;
    case vec_intersect:
      second("Choose second file");
      allbox = makeCheck("Save all polygons", true);
      bothBox = makeCheck("Only save polygons in both files", true);
      Abox = makeCheck("Only save polygons in first file", true);
      Bbox = makeCheck("Only save polygons in second file", true);
      notAbox = makeCheck("Only save polygons not in first file", true);
      notBbox = makeCheck("Only save polygons not in second file", true);
      inheritAbox = makeCheck("Inherit attributes from first file", false);
      inheritBbox = makeCheck("Inherit attributes from second file", false);
      allbox->setchecked(true);
      u.intersectResult = ir_all;
      for (TcheckBox* b : {allbox, bothBox, Abox, Bbox, notAbox, notBbox, inheritAbox, inheritBbox})
        b->setenabled(false);
      saveBut->setEnabled(false);
      break;
    case vec_inheritFromPoly:
    case vec_inheritFromLine:
    case vec_inheritFromPoint:
      second(id == vec_inheritFromPoly   ? "Choose polygon file with attributes"
             : id == vec_inheritFromLine ? "Choose line file with attributes"
                                         : "Choose point file with attributes");
      fieldBox = listOf(true);
      fieldBox->SetEnabled(false);
      mergeBox = makeCheck("Preserve original attributes", false);
      mergeBox->setenabled(false);
      u.merge = false;
      saveBut->setEnabled(false);
      break;
    case vec_bufferlines:
    case vec_bufferinternal:
    case vec_bufferexternal:
      fieldBox = listOf(false);
      fieldBox->add(os.wd("utility", "use fixed buffer width"), col_none);
      fieldBox->add(os.wd("general", "default caption"), col_caption);
      fieldBox->add(os.wd("general", "zq id"), col_id);
      if (TgobArray* g = u.drawing())
        for (int32_t k = 0; k < g->columns().count(); ++k)
          fieldBox->add(g->columns().getName(k), k);
      fieldBox->SetItemIndex(0);
      refreshBut = button("Apply");
      widEdit = makeEdit(u.dw, 0, true);
      if (id == vec_bufferinternal) {
        residualBox = makeCheck("preserve residual areas", false);
        residualBox->setchecked(true);
      }
      refreshBut->setEnabled(u.dw > 0);
      // Nothing to save before a buffer run has made something.
      saveBut->setEnabled(false);
      break;
    case vec_shift:
      xedit = makeEdit(u.dx, 0, false);
      yedit = makeEdit(u.dy, 0, false);
      break;
    case vec_stretch:
      xedit = makeEdit(u.dx, 0, false);
      yedit = makeEdit(u.dy, 0, false);
      fEdit = makeEdit(u.df, 0, false);
      Redit = makeEdit(u.dr, 0, false);
      break;
    case vec_linestopoints2:
    case vec_resamplefixed:
    case vec_resamplelossless:
      xedit = makeEdit(u.dx, 0, true);
      refreshBut = button("Refresh preview");
      refreshBut->setEnabled(false);
      break;
    case vec_labelrotate:
      Redit = makeEdit(u.dr / radPerDegVP, 500, true);
      fieldCombo = combo();
      break;
    case vec_labelshift:
      xedit = makeEdit(u.dx, 500, true);
      yedit = makeEdit(u.dy, 500, true);
      break;
    case vec_labeljustify:
      fieldBox = listOf(false);
      fieldBox2 = listOf(false);
      fieldBox->add(os.wd("utility", "style's justification"), 99);
      fieldBox->add(os.wd("utility", "left justify"), 0);
      fieldBox->add(os.wd("utility", "centre justify"), 6);
      fieldBox->add(os.wd("utility", "right justify"), 2);
      fieldBox2->add(os.wd("utility", "style's justification"), 99);
      fieldBox2->add(os.wd("utility", "top justify"), 0);
      fieldBox2->add(os.wd("utility", "centre justify"), 6);
      fieldBox2->add(os.wd("utility", "bottom justify"), 8);
      fieldBox->setItemID(6);
      fieldBox2->setItemID(6);
      u.iValue = 6;
      u.iValue2 = 6;
      break;
    case vec_labelthin:
      numBox = combo();
      for (int32_t k = 1; k <= 10; ++k) numBox->add(std::to_string(k), k);
      numBox->setselid(u.iValue);
      break;
    case vec_labelset:
      snapEdit = new Tedit(this);
      snapEdit->setText(u.strValue);
      snapEdit->delay = 1000;
      snapEdit->onChange = [this](void*) { doClick(snapEdit); };
      fieldCombo = combo();
      break;
    case vec_linelabel:
      lineslider = new TsliderLite(this);
      lineslider->min = -500;
      lineslider->max = 500;
      lineslider->units = "%";
      lineslider->setPos(0);
      lineslider->onChange = [this](void*) { doClick(lineslider); };
      percentSlider = new TsliderLite(this);
      percentSlider->min = 0;
      percentSlider->max = 100;
      percentSlider->units = "%";
      percentSlider->setPos(50);
      percentSlider->onChange = [this](void*) { doClick(percentSlider); };
      u.iValue2 = 50;
      break;
    case vec_labelarrow:
      fieldCombo = combo();
      break;
    case vec_duplicates:
      firstBox = makeCheck("Retain first occurrence", true);
      lastBox = makeCheck("Retain last occurrence", true);
      lastBox->setchecked(true);
      u.iValue = 0;
      fieldBox2 = listOf(false);
      break;
    case vec_mergefiles:
      second("Choose second file");
      duplicateBox = combo();
      duplicateBox->add(os.wd("utility", "Allow duplicates"), dup_allow);
      duplicateBox->add(os.wd("utility", "Do not allow duplicates - keep first instance"),
                        dup_first);
      duplicateBox->add(os.wd("utility", "Do not allow duplicates - keep last instance"), dup_last);
      duplicateBox->setIndex(0);
      fieldBox2 = listOf(false);
      fieldBox2->SetEnabled(false);
      break;
    case vec_textheight:
    case vec_textrotation:
      Redit = makeEdit(u.dr, 500, true);
      fieldCombo = combo();
      break;
    case vec_textjustify:
      Hcombo = combo();
      Vcombo = combo();
      break;
    default:
      break;
    }
    refreshFields();
  } else if (step == 2) {
    if (id == vec_intersect) {
      for (TcheckBox* b : {allbox, bothBox, Abox, Bbox, notAbox, notBbox, inheritAbox, inheritBbox})
        if (b) b->setenabled(true);
      if (saveBut) saveBut->setEnabled(true);
    } else if (topid == vec_inherit && fieldBox) {
      mergeBox->setenabled(true);
      fieldBox->SetEnabled(true);
      fieldBox->Clear();
      fieldBox->add(os.wd("general", "default caption"), col_caption);
      fieldBox->add(os.wd("general", "default id"), col_id);
      fieldBox->add(os.wd("general", "default style number"), -2);
      if (TgobArray* g2 = u.g2())
        for (int32_t k = 0; k < g2->columns().count(); ++k)
          fieldBox->add(g2->columns().getName(k), k);
      u.colList.clear();
      for (int32_t k = 0; k < fieldBox->Count(); ++k) {
        fieldBox->SetSelected(k, true);
        u.colList.push_back(fieldBox->getID(k));
      }
      if (saveBut) saveBut->setEnabled(true);
    }
  }
  if (sidepopOut) sidepopOut->refreshSize();
  doResize();
  Invalidate();
}

void TvecParam::refreshFields() {
  if (!utilVec) return;
  TutilityVec& u = *utilVec;
  TgobArray* g = u.drawing();
  switch (id) {
  case vec_duplicates:
    if (!fieldBox2) break;
    fieldBox2->Clear();
    fieldBox2->add(os.wd("general", "default caption"), col_caption);
    fieldBox2->add(os.wd("general", "zq id"), col_id);
    if (g)
      for (int32_t k = 0; k < g->columns().count(); ++k) fieldBox2->add(g->columns().getName(k), k);
    u.colList.clear();
    if (saveBut) saveBut->setEnabled(false);
    break;
  case vec_mergefiles:
    if (!fieldBox2) break;
    LoadFields(*fieldBox2);
    if (saveBut) saveBut->setEnabled(u.g2() != nullptr);
    break;
  case vec_topomerge:
    if (!fieldBox) break;
    fieldBox->Clear();
    fieldBox->add(os.wd("general", "default caption"), col_caption);
    fieldBox->add(os.wd("general", "zq id"), col_id);
    fieldBox->add(os.wd("general", "style number"), -2);
    if (TgobArray* g1 = u.g1())
      for (int32_t k = 0; k < g1->columns().count(); ++k)
        fieldBox->add(g1->columns().getName(k), k);
    u.colList.clear();
    if (refreshBut) refreshBut->setEnabled(false);
    break;
  case vec_labelrotate:
  case vec_labelset:
  case vec_textheight:
  case vec_textrotation:
    if (fieldCombo) fillListB(*fieldCombo);
    break;
  case vec_labelarrow:
    if (!fieldCombo) break;
    fieldCombo->Clear();
    fieldCombo->add(os.wd("style", "Use style definition"), -1);
    fieldCombo->add("none", 8);
    fieldCombo->add("simple", 1);
    fieldCombo->add("arrow", 3);
    fieldCombo->add("sharp arrow", 4);
    fieldCombo->add("blob", 5);
    fieldCombo->add("ring", 6);
    fieldCombo->add(os.wd("style", "grocer's label"), 7);
    fieldCombo->setIndex(0);
    break;
  case vec_textjustify:
    if (!Hcombo || !Vcombo) break;
    Hcombo->Clear();
    Vcombo->Clear();
    Hcombo->add("center", 1006);
    Hcombo->add("left", 1000);
    Hcombo->add("right", 1002);
    Hcombo->add("stretch", 1032);
    Vcombo->add("center", 1006);
    Vcombo->add("top", 1000);
    Vcombo->add("bottom", 1008);
    if (g)
      for (int32_t k = 0; k < g->columns().count(); ++k) {
        Hcombo->add("data: " + g->columns().getName(k), k);
        Vcombo->add("data: " + g->columns().getName(k), k);
      }
    Hcombo->setIndex(0);
    Vcombo->setIndex(0);
    break;
  default:
    break;
  }
}

void TvecParam::LoadFields(TlistBox& box) {
  box.Clear();
  if (!utilVec) return;
  TutilityVec& u = *utilVec;
  u.colList.clear();
  box.add(os.wd("general", "default caption"), col_caption);
  box.add(os.wd("general", "zq id"), col_id);
  TgobArray* g = u.drawing();
  TgobArray* g2 = u.g2();
  if (!g) return;
  if (g2) {
    for (int32_t k = 0; k < g2->columns().count(); ++k) {
      const int32_t at = g->columns().indexOf(g2->columns().getName(k));
      if (at >= 0) box.add(g2->columns().getName(k), at);
    }
  } else {
    for (int32_t k = 0; k < g->columns().count(); ++k) box.add(g->columns().getName(k), k);
  }
}

void TvecParam::doPopulate(Tcontrol*) {
  if (!quickBut) return;
  if (!quickBut->root) quickBut->root = std::make_unique<TmenuItem3>();
  TmenuItem3& m = *quickBut->root;
  m.clear();
  m.add(os.wd("utility", "save boundaries"), 1);
  m.add(os.wd("utility", "save level 0 polygons (the outline)"), 10);
  if (utilVec)
    if (TlinksLite* l = utilVec->links())
      for (int32_t n = 1; n <= l->maxLevel(); ++n)
        m.add(os.wd("utility", "save level " + std::to_string(n) + " polygons "), 10 + n);
}

void TvecParam::doChanged(void* sender) {
  if (!vpb || sender != vpb || !utilVec) return;
  TutilityVec& u = *utilVec;
  u.clipx1 = vpb->extent.left;
  u.clipy1 = vpb->extent.bottom;
  u.clipx2 = vpb->extent.right;
  u.clipy2 = vpb->extent.top;
  // setText raises no change event.
  if (xedit) xedit->setText(num2VP(u.clipx1));
  if (yedit) yedit->setText(num2VP(u.clipy1));
  if (x2edit) x2edit->setText(num2VP(u.clipx2));
  if (y2edit) y2edit->setText(num2VP(u.clipy2));
  if (!vpb->dragging) {
    char b[160];
    std::snprintf(b, sizeof b, "clip box %.2f %.2f %.2f %.2f", u.clipx1, u.clipy1, u.clipx2,
                  u.clipy2);
    log(b);
  }
}

// ---- layout and painting -------------------------------------------------------------

void TvecParam::doResize() {
  const int32_t w = Width();
  const int32_t m = os.gp(4);
  int32_t y = m;
  if (openBut) openBut->SetBounds(m, y, os.gp(120), os.gp(20));
  y += os.gp(44);
  if (secondBut) {
    secondBut->SetBounds(m, y, os.gp(160), os.gp(20));
    y += os.gp(44);
  }
  auto editRow = [&](Tedit* e) {
    if (!e) return;
    e->SetBounds(os.gp(120), y, os.gp(80), os.gp(20));
    y += os.gp(24);
  };
  auto comboRow = [&](TcomboBox* c) {
    if (!c) return;
    c->SetBounds(os.gp(120), y, std::max(os.gp(60), w - os.gp(124)), os.gp(20));
    y += os.gp(38);
  };
  auto checkRow = [&](TcheckBox* b, int32_t hgt, int32_t step) {
    if (!b || !b->Visible()) return;
    b->SetBounds(m, y, w - 2 * m, os.gp(hgt));
    y += os.gp(step);
  };
  auto listRow = [&](TlistBox* l, int32_t left) {
    if (!l) return;
    y += os.gp(16);
    const int32_t h = std::min(os.gp(240), std::max(os.gp(40), l->getNheight()));
    l->SetBounds(left, y, w - left - m, h);
    y += h + os.gp(8);
  };
  for (Tedit* e : {minEdit, maxEdit, narrowEdit}) editRow(e);
  if (id == vec_topotidy) editRow(snapEdit);
  editRow(xedit);
  editRow(yedit);
  editRow(x2edit);
  editRow(y2edit);
  if (topid == vec_buffer) {
    editRow(widEdit);
    if (fieldBox) listRow(fieldBox, os.gp(120));
  }
  editRow(fEdit);
  editRow(Redit);
  if (id == vec_labelset && snapEdit) {
    y += os.gp(16);
    snapEdit->SetBounds(m, y, w - 2 * m, os.gp(20));
    y += os.gp(28);
  }
  comboRow(fieldCombo);
  comboRow(numBox);
  comboRow(duplicateBox);
  comboRow(Hcombo);
  comboRow(Vcombo);
  for (TcheckBox* b : {allbox, bothBox, Abox, Bbox, notAbox, notBbox, inheritAbox, inheritBbox,
                       mergeBox, residualBox})
    checkRow(b, 18, 20);
  checkRow(firstBox, 16, 16);
  checkRow(lastBox, 16, 16);
  if (topid != vec_buffer && fieldBox) listRow(fieldBox, m);
  if (fieldBox2) listRow(fieldBox2, m);
  for (TsliderLite* s : {lineslider, percentSlider})
    if (s) {
      y += os.gp(16);
      s->SetBounds(m, y, w - 2 * m, os.gp(20));
      y += os.gp(28);
    }
  if (refreshBut) {
    y += os.gp(6);
    refreshBut->SetBounds(m, y, os.gp(120), os.gp(20));
    y += os.gp(30);
  }
  if (saveBut) saveBut->SetBounds(m, y, os.gp(120), os.gp(20));
  if (quickBut) quickBut->SetBounds(m, y, os.gp(120), os.gp(20));
  y += os.gp(28);
  const int32_t h = std::max(y, id == vec_topotidy ? os.gp(200) : os.gp(80));
  if (Height() != h) {
    SetBounds(Left(), Top(), w, h);
    if (sidepopOut && sidepopOut->win() == this) sidepopOut->refreshSize();
  }
}

void TvecParam::Paint(Tcanvas& canvas) {
  canvas.Brush.Style = bsSolid;
  canvas.Brush.Color = TColor(dlgColour);
  canvas.Pen.Color = TColor(dlgColour);
  canvas.Rectangle(0, 0, Width(), Height());
  canvas.Font.Name = os.fontname();
  canvas.Font.SetSize(os.fontsize());
  canvas.Brush.Style = bsClear;
  const int32_t th = canvas.TextHeight("X");
  auto fileName = [&](Tcontrol* but, const std::string& name) {
    if (!but || name.empty()) return;
    canvas.Font.Color = clBlue;
    std::string s = name;
    const int32_t room = Width() - 2 * but->Left();
    while (s.size() > 4 && canvas.TextWidth(s) > room) s = "\xE2\x80\xA6" + s.substr(4);
    canvas.TextOut(but->Left(), but->Top() + but->Height() + os.gp(2), s);
  };
  if (utilVec) fileName(openBut, utilVec->filename);
  fileName(secondBut, secondName);
  auto left = [&](Tcontrol* c, const std::string& caption, bool enabled) {
    if (!c || !c->Visible()) return;
    const std::string s = os.wd("utility", caption);
    canvas.Font.Color = enabled ? clBlack : clSilver;
    canvas.TextOut(c->Left() - os.gp(4) - canvas.TextWidth(s), c->Top() + (c->Height() - th) / 2,
                   s);
  };
  auto right = [&](Tcontrol* c, const std::string& caption) {
    if (!c || !c->Visible()) return;
    canvas.Font.Color = clBlack;
    canvas.TextOut(c->Left() + c->Width() + os.gp(4), c->Top() + (c->Height() - th) / 2,
                   os.wd("utility", caption));
  };
  auto above = [&](Tcontrol* c, const std::string& caption) {
    if (!c || !c->Visible()) return;
    canvas.Font.Color = clBlack;
    canvas.TextOut(c->Left(), c->Top() - os.gp(15), os.wd("utility", caption));
  };
  auto on = [](Tedit* e) { return e && e->enabled(); };
  switch (topid) {
  case vec_topology:
    left(minEdit, "minimum sliver area", true);
    right(minEdit, "m2");
    left(maxEdit, "maximum sliver area", true);
    right(maxEdit, "m2");
    left(narrowEdit, "narrowness", true);
    if (id == vec_topotidy) {
      left(snapEdit, "maximum snap", true);
      right(snapEdit, "m");
    }
    above(fieldBox, id == vec_topoheirarchy ? "attribute or attributes containing name"
                                            : "attribute or attributes on which to merge");
    break;
  case vec_clip:
    left(xedit, "minimum X", true);
    left(yedit, "minimum Y", true);
    left(x2edit, "maximum X", true);
    left(y2edit, "maximum Y", true);
    for (Tedit* e : {xedit, yedit, x2edit, y2edit}) right(e, "m");
    break;
  case vec_inherit:
    above(fieldBox, "attributes");
    break;
  case vec_buffer:
    left(widEdit, "fixed buffer width", on(widEdit));
    right(widEdit, "m");
    if (fieldBox) {
      const std::string s = os.wd("utility", "or use data field");
      canvas.Font.Color = clBlack;
      canvas.TextOut(fieldBox->Left() - os.gp(4) - canvas.TextWidth(s), fieldBox->Top() + os.gp(22),
                     s);
    }
    break;
  case vec_transform:
    left(fEdit, "multiply by", true);
    left(Redit, "rotate clockwise by", true);
    right(Redit, "degrees");
    right(xedit, "m");
    right(yedit, "m");
    if (id == vec_shift) {
      left(xedit, "shift east by", true);
      left(yedit, "shift north by", true);
    } else if (id == vec_stretch) {
      left(xedit, "centre X", true);
      left(yedit, "centre Y", true);
    } else if (id == vec_linestopoints2) {
      left(xedit, "spacing of points", true);
    }
    break;
  case vec_labels:
    left(Redit, "clockwise rotation", on(Redit));
    right(Redit, "degrees");
    left(fieldCombo, id == vec_labelarrow ? "arrow type" : "set from data field", true);
    left(xedit, "X shift", true);
    right(xedit, "m");
    left(yedit, "Y shift", true);
    right(yedit, "m");
    above(fieldBox, "horizontal justification");
    above(fieldBox2, "vertical justification");
    if (id == vec_labelset) above(snapEdit, "new caption");
    left(numBox, "keep 1 caption in", true);
    above(lineslider, "label position above or below line");
    above(percentSlider, "label position along line");
    break;
  case vec_duplicates:
    above(fieldBox2, "attribute to test for duplicates");
    break;
  case vec_mergefiles:
    above(duplicateBox, "Duplicates");
    above(fieldBox2, "attribute to test for duplicates");
    break;
  case vec_resample:
    left(xedit, "maximum spacing of vertices", true);
    right(xedit, "m");
    break;
  case vec_text:
    if (id == vec_textheight) {
      left(Redit, "fixed height", on(Redit));
      right(Redit, "m");
    } else if (id == vec_textrotation) {
      left(Redit, "fixed angle", on(Redit));
      right(Redit, "degrees");
    }
    left(fieldCombo, "set from data field", true);
    left(Hcombo, "horizontal", true);
    left(Vcombo, "vertical", true);
    break;
  default:
    break;
  }
  canvas.Brush.Style = bsSolid;
}

// ---- actions -------------------------------------------------------------------------

double TvecParam::editValue(Tedit* e, bool& ok) const {
  double d = 0;
  ok = e && os.StrToDouble(e->text(), d) && std::isfinite(d);
  return ok ? d : 0;
}

bool TvecParam::boxValue(Tedit* e, const char* caption, double& v) {
  bool ok = false;
  const double d = editValue(e, ok);
  if (!ok) {
    message("\"" + os.wd("utility", caption) + "\" does not hold a number");
    return false;
  }
  v = d;
  return true;
}

bool TvecParam::reopen(const std::string& filename) {
  if (!utilVec || !holder || filename.empty()) return false;
  std::string why;
  if (!vecFileUsable(topid, id, filename, why)) {
    // The previous file and its results stay.
    message(why);
    return false;
  }
  TutilityVec& u = *utilVec;
  supress = true;
  const bool ok = u.step1(topid, id, filename, *holder);
  if (id == vec_duplicates || id == vec_mergefiles || id == vec_topomerge) refreshFields();
  if (topid == vec_buffer && refreshBut) refreshBut->setEnabled(u.dw > 0);
  if (topid == vec_buffer && saveBut) saveBut->setEnabled(false);
  if (id == vec_cliptobox) {
    if (TgobArray* g = u.drawing()) {
      ex1 = g->x1;
      ey1 = g->y1;
      ex2 = g->x2;
      ey2 = g->y2;
    }
    doChangedFromEngine();
  }
  supress = false;
  Invalidate();
  if (onFileChanged) onFileChanged(u.drawing());
  return ok;
}

void TvecParam::doChangedFromEngine() {
  if (!utilVec) return;
  TutilityVec& u = *utilVec;
  if (xedit) xedit->setText(num2VP(u.clipx1));
  if (yedit) yedit->setText(num2VP(u.clipy1));
  if (x2edit) x2edit->setText(num2VP(u.clipx2));
  if (y2edit) y2edit->setText(num2VP(u.clipy2));
  if (vpb) {
    vpb->extent = {u.clipx1, u.clipy2, u.clipx2, u.clipy1};
    vpb->Invalidate();
  }
}

bool TvecParam::loadSecond(const std::string& filename) {
  if (!utilVec || filename.empty()) return false;
  TutilityVec& u = *utilVec;
  std::string why;
  const int32_t checkTop = id == vec_intersect ? vec_intersect : 0;
  if (!vecFileUsable(checkTop, id, filename, why)) {
    message(why);
    return false;
  }
  auto g2 = std::make_unique<TgobArray>();
  TreadDra2 r;
  if (!r.Read(*g2, filename)) {
    message(filename + ": cannot be read");
    return false;
  }
  u.setG2(std::move(g2));
  secondName = filename;
  Invalidate();
  if (id == vec_mergefiles) {
    refreshFields();
    redraw();
  } else if (id == vec_cliptopoly) {
    redraw();
  } else {
    u.step2();
  }
  return true;
}

// A buffer run into the second drawing; false, with the box named, when
// the width box does not read (nothing ran).
bool TvecParam::bufferRun() {
  TutilityVec& u = *utilVec;
  TgobArray* g = u.drawing();
  if (!g) return true;
  // The width takes a value as it is typed; one that does not read refuses
  // the run rather than buffer by the last width unseen.
  double typed = 0;
  if (widEdit && widEdit->enabled() && !boxValue(widEdit, "fixed buffer width", typed))
    return false;
  auto out = std::make_unique<TgobArray>();
  out->copy(*g);
  const int32_t field = fieldBox ? fieldBox->getItemId() : col_none;
  const bool residue = residualBox && residualBox->checked();
  const bool made = u.doBuffer(*out, id, field < -98 ? col_none : field, u.dw, residue);
  if (!made || out->count() == 0) {
    u.setG2(nullptr);
    message("no valid buffer zones found");
    if (saveBut) saveBut->setEnabled(false);
  } else {
    u.setG2(std::move(out));
    if (saveBut) saveBut->setEnabled(true);
  }
  return true;
}

void TvecParam::mergeRun() {
  TutilityVec& u = *utilVec;
  auto out = std::make_unique<TgobArray>();
  if (TgobArray* g1 = u.g1(); g1 && !u.colList.empty()) {
    TpolyNet net;
    net.JoinOnAttributes(*g1, *out, u.colList);
  }
  u.setG2(std::move(out));
}

void TvecParam::refresh() {
  if (!utilVec) return;
  TutilityVec& u = *utilVec;
  TgobArray* g = u.drawing();
  auto restore = [&] {
    if (g && u.original()) g->copy(*u.original());
  };
  switch (id) {
  case vec_topotidy: {
    double mn = 0, mx = 0, narrow = 0, snap = 0;
    if (!boxValue(minEdit, "minimum sliver area", mn) ||
        !boxValue(maxEdit, "maximum sliver area", mx) ||
        !boxValue(narrowEdit, "narrowness", narrow) || !boxValue(snapEdit, "maximum snap", snap))
      return;
    u.minsize = mn;
    u.maxsize = mx;
    u.narrowness = narrow;
    u.snap = snap;
    if (g) u.Transform(*g, vec_topotidy);
    break;
  }
  case vec_topomerge:
    mergeRun();
    break;
  case vec_bufferlines:
  case vec_bufferinternal:
  case vec_bufferexternal:
    if (!bufferRun()) return;
    break;
  case vec_linestopoints2:
  case vec_resamplefixed:
  case vec_resamplelossless: {
    double d = 0;
    if (!boxValue(xedit,
                  id == vec_linestopoints2 ? "spacing of points" : "maximum spacing of vertices",
                  d))
      return;
    if (d > 0) u.dx = d;
    restore();
    if (g && !u.Transform(*g, id)) message(u.err());
    break;
  }
  default:
    return;
  }
  if (refreshBut) refreshBut->setEnabled(false);
  log("refreshed " + std::to_string(id));
  redraw();
}

TgobArray* TvecParam::result() {
  if (!utilVec) return nullptr;
  TutilityVec& u = *utilVec;
  switch (topid) {
  case vec_topology:
  case vec_buffer:
    return u.g2();
  case vec_clip:
    return u.g1();
  case vec_mergefiles:
  case vec_duplicates:
  case vec_transform:
  case vec_resample:
    return u.drawing();
  case vec_text:
    if ((id == vec_textheight || id == vec_textrotation) && u.g1()) return u.g1();
    return u.drawing();
  default:
    return u.getG();
  }
}

bool TvecParam::save(const std::string& filename) {
  if (!utilVec || filename.empty()) return false;
  TutilityVec& u = *utilVec;
  log("saveBut " + std::to_string(topid));
  TgobArray* g = u.drawing();
  std::unique_ptr<TgobArray> inherited;
  bool restoreAfter = false;
  switch (topid) {
  case vec_topology:
    if (id == vec_topomerge) {
      mergeRun();
    } else if (!u.g2() && id == vec_topotidy) {
      refresh();
    }
    if (u.g2()) log("fg2.count " + std::to_string(u.g2()->count()));
    break;
  case vec_clip: {
    // The box edges take a value as it is typed; one that does not read
    // refuses the clip rather than leave the last edge in force unseen.
    const std::pair<Tedit*, const char*> edges[] = {
        {xedit, "minimum X"}, {yedit, "minimum Y"}, {x2edit, "maximum X"}, {y2edit, "maximum Y"}};
    double v = 0;
    for (const auto& [e, caption] : edges)
      if (e && !boxValue(e, caption, v)) return false;
    if (g && !u.Transform(*g, id)) {
      message(u.err());
      return false;
    }
    break;
  }
  case vec_intersect:
    if ((inheritAbox && inheritAbox->checked()) || (inheritBbox && inheritBbox->checked()))
      if (TgobArray* r = u.getG(); r && u.overlay())
        u.overlay()->inheritAttributes(*r, inherited, inheritAbox->checked(),
                                       inheritBbox->checked());
    break;
  case vec_inherit:
    u.colList.clear();
    if (fieldBox)
      for (int32_t k = 0; k < fieldBox->Count(); ++k)
        if (fieldBox->Selected(k)) u.colList.push_back(fieldBox->getID(k));
    u.step3();
    break;
  case vec_transform:
    if (!g) break;
    if (id == vec_shift || id == vec_stretch || id == vec_linestopoints2) {
      if (id == vec_linestopoints2) {
        double d = 0;
        if (!boxValue(xedit, "spacing of points", d)) return false;
        if (d > 0) u.dx = d;
      } else {
        const bool shift = id == vec_shift;
        double x = 0, y = 0, f = u.df, r = 0;
        if (!boxValue(xedit, shift ? "shift east by" : "centre X", x) ||
            !boxValue(yedit, shift ? "shift north by" : "centre Y", y))
          return false;
        if (!shift &&
            (!boxValue(fEdit, "multiply by", f) || !boxValue(Redit, "rotate clockwise by", r)))
          return false;
        u.dx = x;
        u.dy = y;
        if (!shift) {
          u.df = f;
          u.dr = r * radPerDegVP;
        }
      }
      if (u.original()) g->copy(*u.original());
      if (!u.Transform(*g, id)) {
        message(u.err());
        return false;
      }
      restoreAfter = true;
    }
    break;
  case vec_labels:
    if (!g) break;
    if (id == vec_labelrotate) {
      double r = 0;
      if (!boxValue(Redit, "clockwise rotation", r)) return false;
      u.dr = -r * radPerDegVP;
      u.iValue = fieldCombo && fieldCombo->getselId() >= 0 ? fieldCombo->getselId() : 999;
    } else if (id == vec_labelshift) {
      double x = 0, y = 0;
      if (!boxValue(xedit, "X shift", x) || !boxValue(yedit, "Y shift", y)) return false;
      u.dx = x;
      u.dy = y;
    } else if (id == vec_labelset) {
      u.strValue = snapEdit ? snapEdit->text() : std::string();
      u.iValue = fieldCombo && fieldCombo->getselId() >= 0 ? fieldCombo->getselId() : 999;
    } else if (id == vec_labelarrow) {
      u.iValue = fieldCombo ? fieldCombo->getselId() : -1;
    }
    u.Transform(*g, id);
    break;
  case vec_duplicates:
    if (g) u.Transform(*g, vec_duplicates);
    break;
  case vec_mergefiles: {
    const int32_t col = fieldBox2 && fieldBox2->ItemIndex() >= 0 ? fieldBox2->getItemId() : -1;
    const int32_t dup = duplicateBox ? duplicateBox->getselId() : dup_allow;
    if (!g || !u.g2()) {
      message("choose the second file first");
      return false;
    }
    if (dup != dup_allow && col == -1) {
      message("choose the attribute to test for duplicates first");
      return false;
    }
    if (!u.mergeFiles(*g, *u.g2(), col, dup)) {
      message(u.err().empty() ? std::string("the files could not be merged") : u.err());
      return false;
    }
    break;
  }
  case vec_resample: {
    if (!g) break;
    double d = 0;
    if (!boxValue(xedit, "maximum spacing of vertices", d)) return false;
    if (d > 0) u.dx = d;
    if (u.original()) g->copy(*u.original());
    if (!u.Transform(*g, id)) {
      message(u.err());
      return false;
    }
    break;
  }
  case vec_text:
    if (!g) break;
    if (id == vec_texttopoints || id == vec_pointtotext) {
      u.Transform(*g, id);
    } else if (id == vec_textjustify) {
      u.iValue = Hcombo ? Hcombo->getselId() : 1006;
      u.iValue2 = Vcombo ? Vcombo->getselId() : 1006;
      u.Transform(*g, id);
    }
    break;
  default:
    break;
  }
  TgobArray* out = inherited ? inherited.get() : result();
  bool written = false;
  if (!out || out->count() == 0) {
    message(topid == vec_topology ? "no data - use \"refresh preview\""
                                  : "the result holds no objects: nothing was written");
  } else {
    TwriteDra w;
    written = w.write(*out, filename);
    if (!written) message("could not write " + filename + (w.err().empty() ? "" : ": " + w.err()));
  }
  if (restoreAfter && g && u.original()) g->copy(*u.original());
  if (written) {
    log("saved " + filename);
    done();
  }
  redraw();
  return written;
}

bool TvecParam::saveHierarchy(int32_t row, const std::string& filename) {
  if (!utilVec || filename.empty()) return false;
  TutilityVec& u = *utilVec;
  TlinksLite* l = u.links();
  TgobArray* g1 = u.g1();
  if (!l || !g1) {
    message("no data - use \"refresh preview\"");
    return false;
  }
  u.colList.clear();
  if (fieldBox)
    for (int32_t k = 0; k < fieldBox->Count(); ++k)
      if (fieldBox->Selected(k)) u.colList.push_back(fieldBox->getID(k));
  TgobArray out;
  bool someEmpty = false;
  if (row == 1) {
    l->SaveAsLines(out, 99);
  } else if (row == 10) {
    l->SavePolys(out, 0);
  } else if (row > 10) {
    l->levelNames.clear();
    TStrings parts;
    bool anyName = false;
    for (int32_t i = 0; i < g1->count(); ++i) {
      std::string name;
      if (Tgob* ob = g1->getItem(i)) {
        u.getLevelCaption(parts, *ob);
        for (size_t k = 0; k < parts.size(); ++k) name += (k ? "|" : "") + parts[k];
      }
      if (name.empty())
        someEmpty = true;
      else
        anyName = true;
      l->levelNames.push_back(name);
    }
    if (!anyName) {
      message("No valid captions were found");
      return false;
    }
    l->SavePolys(out, row - 10);
  } else {
    return false;
  }
  TwriteDra w;
  // Polygons without a name at a level make a group the file cannot hold:
  // the file is completed without it, and the warning below says so.
  const bool written = w.write(out, filename) || (someEmpty && w.replaced && w.obcnt > 0);
  if (!written) {
    message("could not write " + filename + (w.err().empty() ? "" : ": " + w.err()));
    return false;
  }
  if (someEmpty) message("Not all of the polygons had captions");
  done();
  return true;
}

void TvecParam::applyRedit() {
  if (!utilVec || !Redit) return;
  TutilityVec& u = *utilVec;
  bool ok = false;
  const double v = editValue(Redit, ok);
  TgobArray* g = u.drawing();
  if (id == vec_labelrotate) {
    u.dr = v * radPerDegVP;
  } else if (id == vec_textheight || id == vec_textrotation) {
    u.iValue = fieldCombo && fieldCombo->getselId() >= 0 ? fieldCombo->getselId() : 999;
    // A height of 0 or below changes nothing.
    if (id == vec_textheight && u.iValue == 999 && !(v > 0)) return;
    u.dr = v;
    if (g) u.Transform(*g, id);
  }
  redraw();
}

void TvecParam::editChanged(Tedit* e) {
  TutilityVec& u = *utilVec;
  bool ok = false;
  const double v = editValue(e, ok);
  if (id == vec_cliptobox) {
    if (!ok) return;
    // Any value within the drawing's extent, ends included, that keeps the box non-empty.
    if (e == xedit && v >= ex1 && v <= ex2 && v < u.clipx2) u.clipx1 = v;
    if (e == yedit && v >= ey1 && v <= ey2 && v < u.clipy2) u.clipy1 = v;
    if (e == x2edit && v >= ex1 && v <= ex2 && v > u.clipx1) u.clipx2 = v;
    if (e == y2edit && v >= ey1 && v <= ey2 && v > u.clipy1) u.clipy2 = v;
    if (vpb) {
      vpb->extent = {u.clipx1, u.clipy2, u.clipx2, u.clipy1};
      vpb->Invalidate();
    }
    return;
  }
  if (e == xedit) {
    if (!ok) return;
    if (id == vec_linestopoints2 || topid == vec_resample) {
      if (v > 0) {
        u.dx = v;
        if (refreshBut) refreshBut->setEnabled(true);
      }
    } else if (id == vec_labelshift) {
      u.dx = v;
      log("label shift " + num2VP(u.dx) + " " + num2VP(u.dy));
      redraw();
    }
  } else if (e == yedit) {
    if (ok && id == vec_labelshift) {
      u.dy = v;
      log("label shift " + num2VP(u.dx) + " " + num2VP(u.dy));
      redraw();
    }
  } else if (e == widEdit) {
    if (!ok) return;
    if (v > 0) u.dw = v;
    if (refreshBut) refreshBut->setEnabled(v > 0);
  } else if (e == minEdit || e == maxEdit || e == narrowEdit) {
    if (refreshBut) refreshBut->setEnabled(true);
  } else if (e == snapEdit) {
    if (id == vec_labelset) {
      u.strValue = snapEdit->text();
      redraw();
    } else if (refreshBut) {
      refreshBut->setEnabled(true);
    }
  } else if (e == Redit) {
    applyRedit();
  }
}

void TvecParam::doClick(void* sender) {
  setproc("doclick");
  if (!utilVec || !sender) {
    setproc("");
    return;
  }
  TutilityVec& u = *utilVec;
  if (sender == openBut) {
    reopen(openBut->filename());
  } else if (sender == secondBut) {
    loadSecond(secondBut->filename());
  } else if (sender == refreshBut) {
    refresh();
  } else if (sender == saveBut) {
    save(saveBut->filename());
  } else if (sender == quickBut) {
    if (quickBut->resultId > 0) {
      Tpick p;
      if (p.Save(quickBut, "dra", file_dra) && !p.filename().empty())
        saveHierarchy(quickBut->resultId, p.filename());
    }
  } else if (sender == fieldCombo) {
    u.iValue = fieldCombo->getselId();
    const bool fixed = u.iValue == 999 || u.iValue < 0;
    if (topid == vec_labels) {
      if (id == vec_labelrotate && Redit) Redit->setEnabled(fixed);
      if (id == vec_labelset && snapEdit) snapEdit->setEnabled(fixed);
      Invalidate();
      redraw();
    } else if (topid == vec_text && Redit) {
      Redit->setEnabled(fixed);
      Invalidate();
      applyRedit();
    }
  } else if (sender == Hcombo || sender == Vcombo) {
    u.iValue = Hcombo->getselId();
    u.iValue2 = Vcombo->getselId();
    if (TgobArray* g = u.drawing()) u.Transform(*g, vec_textjustify);
    redraw();
  } else if (sender == fieldBox) {
    if (topid == vec_topology) {
      u.colList.clear();
      for (int32_t k = 0; k < fieldBox->Count(); ++k)
        if (fieldBox->Selected(k)) u.colList.push_back(fieldBox->getID(k));
      if (id == vec_topoheirarchy && u.links()) u.links()->RemakeLinkLevels();
      if (id == vec_topomerge && refreshBut) refreshBut->setEnabled(!u.colList.empty());
      redraw();
    } else if (topid == vec_buffer) {
      const bool fixed = fieldBox->ItemIndex() <= 0;
      if (widEdit) widEdit->setEnabled(fixed);
      if (refreshBut) refreshBut->setEnabled(u.dw > 0 || !fixed);
      Invalidate();
    } else if (id == vec_labeljustify) {
      u.iValue = fieldBox->getItemId();
      redraw();
    }
  } else if (sender == fieldBox2) {
    if (id == vec_labeljustify) {
      u.iValue2 = fieldBox2->getItemId();
      redraw();
    } else if (id == vec_duplicates || id == vec_mergefiles) {
      if (fieldBox2->ItemIndex() >= 0) {
        u.colList.assign(1, fieldBox2->getItemId());
        if (saveBut) saveBut->setEnabled(id == vec_duplicates || u.g2() != nullptr);
      }
    }
  } else if (sender == numBox) {
    u.iValue = numBox->getselId();
    redraw();
  } else if (sender == lineslider || sender == percentSlider) {
    u.iValue = int32_t(std::lround(lineslider->getPos()));
    u.iValue2 = int32_t(std::lround(percentSlider->getPos()));
    redraw();
  } else if (sender == duplicateBox) {
    const bool unique = duplicateBox->getIndex() > 0;
    fieldBox2->SetEnabled(unique);
    // Without a key, a merge that allows no duplicates would keep one object.
    if (saveBut) saveBut->setEnabled(u.g2() != nullptr && (!unique || fieldBox2->ItemIndex() >= 0));
    Invalidate();
  } else if (auto* b = dynamic_cast<TcheckBox*>(static_cast<Tcontrol*>(sender))) {
    if (id == vec_intersect) {
      TcheckBox* group[] = {allbox, bothBox, Abox, Bbox, notAbox, notBbox};
      const int32_t results[] = {ir_all, ir_both, ir_first, ir_second, ir_notFirst, ir_notSecond};
      for (int32_t k = 0; k < 6; ++k)
        if (b == group[k]) {
          for (TcheckBox* c : group) c->setchecked(c == b);
          u.intersectResult = results[k];
          redraw();
        }
    } else if (topid == vec_inherit) {
      u.merge = mergeBox && mergeBox->checked();
    } else if (topid == vec_buffer) {
      if (refreshBut) refreshBut->setEnabled(true);
    } else if (id == vec_duplicates && (b == firstBox || b == lastBox)) {
      firstBox->setchecked(b == firstBox);
      lastBox->setchecked(b == lastBox);
      u.iValue = firstBox->checked() ? 1 : 0;
    }
  } else if (auto* e = dynamic_cast<Tedit*>(static_cast<Tcontrol*>(sender))) {
    if (e->Parent() == this) editChanged(e);
  }
  setproc("");
}

} // namespace korvane
