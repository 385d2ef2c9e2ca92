// The vector utility parameter panel: its steps and controls (setStep,
// refreshFields, the layout and captions) and the actions behind them
// (doClick, the refresh runs and the saves).
#include "utilities/vector/r_vecParam.h"

#include "utilities/vector/r_vecParam_ops.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <utility>

#include "drawing/r_Data.h"
#include "drawing/r_Dra.h"
#include "foundation/r_baseGlobals.h"
#include "foundation/r_fileTypes.h"
#include "foundation/r_messages.h"
#include "foundation/r_object.h"
#include "foundation/r_os_numbers.h"
#include "foundation/r_os_screen.h"
#include "foundation/r_os_text.h"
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
  return osNumbers().DoubleToStr(v, 2);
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
  const auto& needs = vecOperation(topid, id).needs;
  TtypeSet types;
  bool any = false;
  for (int32_t t : needs)
    if (t != 0) {
      types.set(t);
      any = true;
    }
  if (any && !DRAcontains(filename, types)) {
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
  SetColor(TColorRef(appState().dlgColour));
  SetBounds(0, 0, osScreen().gp(300), osScreen().gp(300));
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
  b->setcaption(osText().wd("utility", caption));
  b->asRadio = radio;
  b->setColour(appState().dlgColour);
  b->onClick = [this, b](void*) { doClick(b); };
  return b;
}

const TvecOperation& TvecParam::operation() const {
  return vecOperation(topid, id);
}

void TvecParam::fillList(TlistBox& box, TvecFill fill) {
  if (!utilVec) return;
  TutilityVec& u = *utilVec;
  auto columns = [&](TgobArray* g) {
    if (g)
      for (int32_t k = 0; k < g->columns().count(); ++k) box.add(g->columns().getName(k), k);
  };
  auto builtIn = [&](bool styleNumber) {
    box.add(osText().wd("general", "default caption"), col_caption);
    box.add(osText().wd("general", "zq id"), col_id);
    if (styleNumber) box.add(osText().wd("general", "style number"), -2);
  };
  switch (fill) {
  case TvecFill::hierarchyFields:
    box.Clear();
    builtIn(false);
    columns(u.g1());
    box.SetSelected(0, true);
    u.colList.assign(1, col_caption);
    break;
  case TvecFill::mergeFields:
    box.Clear();
    builtIn(true);
    columns(u.g1());
    u.colList.clear();
    if (refreshBut) refreshBut->setEnabled(false);
    break;
  case TvecFill::bufferFields:
    box.Clear();
    box.add(osText().wd("utility", "use fixed buffer width"), col_none);
    builtIn(false);
    columns(u.drawing());
    box.SetItemIndex(0);
    break;
  case TvecFill::inheritFields:
    box.Clear();
    box.add(osText().wd("general", "default caption"), col_caption);
    box.add(osText().wd("general", "default id"), col_id);
    box.add(osText().wd("general", "default style number"), -2);
    columns(u.g2());
    u.colList.clear();
    for (int32_t k = 0; k < box.Count(); ++k) {
      box.SetSelected(k, true);
      u.colList.push_back(box.getID(k));
    }
    break;
  case TvecFill::justifyH:
  case TvecFill::justifyV: {
    const bool h = fill == TvecFill::justifyH;
    box.Clear();
    box.add(osText().wd("utility", "style's justification"), vec_styleJustify);
    box.add(osText().wd("utility", h ? "left justify" : "top justify"), 0);
    box.add(osText().wd("utility", "centre justify"), 6);
    box.add(osText().wd("utility", h ? "right justify" : "bottom justify"), h ? 2 : 8);
    box.setItemID(6);
    (h ? u.iValue : u.iValue2) = 6;
    break;
  }
  case TvecFill::duplicateFields:
    box.Clear();
    builtIn(false);
    columns(u.drawing());
    u.colList.clear();
    if (saveBut) saveBut->setEnabled(false);
    break;
  case TvecFill::mergeFileFields:
    LoadFields(box);
    if (saveBut) saveBut->setEnabled(u.g2() != nullptr);
    break;
  default:
    break;
  }
}

void TvecParam::fillCombo(TcomboBox& c, TvecFill fill) {
  if (!utilVec) return;
  TutilityVec& u = *utilVec;
  TgobArray* g = u.drawing();
  switch (fill) {
  case TvecFill::thinCounts:
    c.Clear();
    for (int32_t k = 1; k <= 10; ++k) c.add(std::to_string(k), k);
    c.setselid(u.iValue);
    break;
  case TvecFill::duplicateRules:
    c.Clear();
    c.add(osText().wd("utility", "Allow duplicates"), dup_allow);
    c.add(osText().wd("utility", "Do not allow duplicates - keep first instance"), dup_first);
    c.add(osText().wd("utility", "Do not allow duplicates - keep last instance"), dup_last);
    c.setIndex(0);
    break;
  case TvecFill::fieldOrFixed:
    // Without columns the list stays empty and the typed value applies.
    c.Clear();
    if (!g || g->columns().count() == 0) break;
    c.add("fixed value", vec_fixedValue);
    for (int32_t k = 0; k < g->columns().count(); ++k) c.add(g->columns().getName(k), k);
    c.setselid(vec_fixedValue);
    break;
  case TvecFill::arrows:
    c.Clear();
    c.add(osText().wd("style", "Use style definition"), -1);
    c.add("none", 8);
    c.add("simple", 1);
    c.add("arrow", 3);
    c.add("sharp arrow", 4);
    c.add("blob", 5);
    c.add("ring", 6);
    c.add(osText().wd("style", "grocer's label"), 7);
    c.setIndex(0);
    break;
  case TvecFill::textJustifyH:
  case TvecFill::textJustifyV: {
    const bool h = fill == TvecFill::textJustifyH;
    c.Clear();
    c.add("center", vec_justifyCode + 6);
    c.add(h ? "left" : "top", vec_justifyCode + 0);
    c.add(h ? "right" : "bottom", vec_justifyCode + (h ? 2 : 8));
    if (h) c.add("stretch", vec_justifyCode + 32);
    if (g)
      for (int32_t k = 0; k < g->columns().count(); ++k)
        c.add("data: " + g->columns().getName(k), k);
    c.setIndex(0);
    break;
  }
  default:
    break;
  }
}

namespace {

// When a fill is made: at step 1 (0), by refreshFields from the drawings
// read (1), or at step 2 (2).
int32_t fillStageVP(TvecFill f) {
  switch (f) {
  case TvecFill::hierarchyFields:
  case TvecFill::bufferFields:
  case TvecFill::justifyH:
  case TvecFill::justifyV:
  case TvecFill::thinCounts:
  case TvecFill::duplicateRules:
    return 0;
  case TvecFill::inheritFields:
    return 2;
  default:
    return 1;
  }
}

} // namespace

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
        osText().wd("utility", id == vec_intersect ? "Change first file" : "Change file"));
    openBut->onResult = [this](void*) { doClick(openBut); };
    auto makeSave = [&] {
      saveBut = new r_pick::TsaveFileButton(this, "dra", file_dra, draTypes);
      saveBut->setCaption(osText().wd("utility", "Save results as"));
      saveBut->onResult = [this](void*) { doClick(saveBut); };
    };
    if (topid == vec_topology && (id == vec_topotidy || id == vec_topomerge)) {
      refreshBut = new Tbutton(this);
      refreshBut->setCaption(osText().wd("utility", "Refresh preview"));
      refreshBut->onClick = [this](void*) { doClick(refreshBut); };
      makeSave();
    } else if (topid == vec_topology && id == vec_topoheirarchy) {
      quickBut = new TquickButton(this);
      quickBut->setCaption(osText().wd("utility", "Save results as"));
      quickBut->onPopulate = [this](Tcontrol* s) { doPopulate(s); };
      quickBut->onresult = [this](Tcontrol*) { doClick(quickBut); };
    } else {
      makeSave();
    }
  }
  const TvecOperation& op = operation();
  if (step == 1) {
    // The operation's controls, in layout order.
    if (op.secondFile) {
      secondBut = new r_pick::TopenFileButton(this, "topology", file_dra, draTypes);
      secondBut->setCaption(osText().wd("utility", op.secondFile));
      secondBut->onResult = [this](void*) { doClick(secondBut); };
    }
    for (const TvecBox& b : op.boxes) {
      if (!b.field) continue;
      Tedit* e = makeEdit(b.value ? u.*b.value / b.shownPer : 0, b.delay, b.reports);
      if (b.text) e->setText(b.text);
      this->*b.field = e;
    }
    if (op.captionBox) {
      snapEdit = new Tedit(this);
      snapEdit->setText(u.strValue);
      snapEdit->delay = 1000;
      snapEdit->onChange = [this](void*) { doClick(snapEdit); };
    }
    for (const TvecCombo& c : op.combos) {
      if (!c.field) continue;
      auto* box = new TcomboBox(this);
      // A pick from the list raises onClick (onChange follows typed text only).
      box->onClick = [this, box](void*) { doClick(box); };
      this->*c.field = box;
      if (fillStageVP(c.fill) == 0) fillCombo(*box, c.fill);
    }
    for (const TvecCheck& c : op.checks) {
      if (!c.field) continue;
      TcheckBox* b = makeCheck(c.caption, c.radio);
      b->setchecked(c.checked);
      if (!c.shown) b->Hide();
      if (c.checked && c.value) u.*c.value = c.choice;
      this->*c.field = b;
    }
    for (const TvecList& l : op.lists) {
      if (!l.field) continue;
      auto* box = new TlistBox(this);
      box->setcheckList(l.checkList);
      box->onClick = [this, box](Tcontrol&) { doClick(box); };
      if (!l.enabled) box->SetEnabled(false);
      this->*l.field = box;
      if (fillStageVP(l.fill) == 0) fillList(*box, l.fill);
    }
    for (const TvecSlider& s : op.sliders) {
      if (!s.field) continue;
      auto* slider = new TsliderLite(this);
      slider->min = s.min;
      slider->max = s.max;
      slider->units = "%";
      slider->setPos(s.pos);
      slider->onChange = [this, slider](void*) { doClick(slider); };
      if (s.value) u.*s.value = s.pos;
      this->*s.field = slider;
    }
    if (op.refresh) {
      refreshBut = new Tbutton(this);
      refreshBut->setCaption(osText().wd("utility", op.refresh));
      refreshBut->onClick = [this](void*) { doClick(refreshBut); };
    }
    if (refreshBut && !op.refreshAtStart) refreshBut->setEnabled(false);
    if (saveBut && !op.saveAtStart) saveBut->setEnabled(false);
    if (op.start) op.start(*this, u);
    refreshFields();
  } else if (step == 2 && op.step2) {
    op.step2(*this, u);
  }
  if (sidepopOut) sidepopOut->refreshSize();
  doResize();
  Invalidate();
}

void TvecParam::refreshFields() {
  if (!utilVec) return;
  const TvecOperation& op = operation();
  for (const TvecList& l : op.lists)
    if (l.field && this->*l.field && fillStageVP(l.fill) == 1) fillList(*(this->*l.field), l.fill);
  for (const TvecCombo& c : op.combos)
    if (c.field && this->*c.field && fillStageVP(c.fill) == 1) fillCombo(*(this->*c.field), c.fill);
}

void TvecParam::LoadFields(TlistBox& box) {
  box.Clear();
  if (!utilVec) return;
  TutilityVec& u = *utilVec;
  u.colList.clear();
  box.add(osText().wd("general", "default caption"), col_caption);
  box.add(osText().wd("general", "zq id"), col_id);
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
  m.add(osText().wd("utility", "save boundaries"), 1);
  m.add(osText().wd("utility", "save level 0 polygons (the outline)"), 10);
  if (utilVec)
    if (TlinksLite* l = utilVec->links())
      for (int32_t n = 1; n <= l->maxLevel(); ++n)
        m.add(osText().wd("utility", "save level " + std::to_string(n) + " polygons "), 10 + n);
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
  const TvecOperation& op = operation();
  const int32_t w = Width();
  const int32_t m = osScreen().gp(4);
  int32_t y = m;
  if (openBut) openBut->SetBounds(m, y, osScreen().gp(120), osScreen().gp(20));
  y += osScreen().gp(44);
  if (secondBut) {
    secondBut->SetBounds(m, y, osScreen().gp(160), osScreen().gp(20));
    y += osScreen().gp(44);
  }
  auto listRow = [&](TlistBox* l, int32_t left) {
    if (!l) return;
    y += osScreen().gp(16);
    const int32_t h = std::min(osScreen().gp(240), std::max(osScreen().gp(40), l->getNheight()));
    l->SetBounds(left, y, w - left - m, h);
    y += h + osScreen().gp(8);
  };
  for (const TvecBox& b : op.boxes)
    if (Tedit* e = b.field ? this->*b.field : nullptr) {
      e->SetBounds(osScreen().gp(120), y, osScreen().gp(80), osScreen().gp(20));
      y += osScreen().gp(24);
    }
  for (const TvecList& l : op.lists)
    if (l.field && l.secondColumn) listRow(this->*l.field, osScreen().gp(120));
  if (op.captionBox && snapEdit) {
    y += osScreen().gp(16);
    snapEdit->SetBounds(m, y, w - 2 * m, osScreen().gp(20));
    y += osScreen().gp(28);
  }
  for (const TvecCombo& c : op.combos)
    if (TcomboBox* box = c.field ? this->*c.field : nullptr) {
      box->SetBounds(osScreen().gp(120), y, std::max(osScreen().gp(60), w - osScreen().gp(124)),
                     osScreen().gp(20));
      y += osScreen().gp(38);
    }
  for (const TvecCheck& c : op.checks)
    if (TcheckBox* b = c.field ? this->*c.field : nullptr; b && b->Visible()) {
      b->SetBounds(m, y, w - 2 * m, osScreen().gp(c.compact ? 16 : 18));
      y += osScreen().gp(c.compact ? 16 : 20);
    }
  for (const TvecList& l : op.lists)
    if (l.field && !l.secondColumn) listRow(this->*l.field, m);
  for (const TvecSlider& s : op.sliders)
    if (TsliderLite* slider = s.field ? this->*s.field : nullptr) {
      y += osScreen().gp(16);
      slider->SetBounds(m, y, w - 2 * m, osScreen().gp(20));
      y += osScreen().gp(28);
    }
  if (refreshBut) {
    y += osScreen().gp(6);
    refreshBut->SetBounds(m, y, osScreen().gp(120), osScreen().gp(20));
    y += osScreen().gp(30);
  }
  if (saveBut) saveBut->SetBounds(m, y, osScreen().gp(120), osScreen().gp(20));
  if (quickBut) quickBut->SetBounds(m, y, osScreen().gp(120), osScreen().gp(20));
  y += osScreen().gp(28);
  const int32_t h = std::max(y, osScreen().gp(op.minHeight));
  if (Height() != h) {
    SetBounds(Left(), Top(), w, h);
    if (sidepopOut && sidepopOut->win() == this) sidepopOut->refreshSize();
  }
}

void TvecParam::Paint(Tcanvas& canvas) {
  canvas.Brush.Style = bsSolid;
  canvas.Brush.Color = TColor(appState().dlgColour);
  canvas.Pen.Color = TColor(appState().dlgColour);
  canvas.Rectangle(0, 0, Width(), Height());
  canvas.Font.Name = osScreen().fontname();
  canvas.Font.SetSize(osScreen().fontsize());
  canvas.Brush.Style = bsClear;
  const int32_t th = canvas.TextHeight("X");
  auto fileName = [&](Tcontrol* but, const std::string& name) {
    if (!but || name.empty()) return;
    canvas.Font.Color = clBlue;
    std::string s = name;
    const int32_t room = Width() - 2 * but->Left();
    while (s.size() > 4 && canvas.TextWidth(s) > room) s = "\xE2\x80\xA6" + s.substr(4);
    canvas.TextOut(but->Left(), but->Top() + but->Height() + osScreen().gp(2), s);
  };
  if (utilVec) fileName(openBut, utilVec->filename);
  fileName(secondBut, secondName);
  // Captions stand only beside controls that exist and show; a disabled
  // control's caption is silver.
  auto caption = [&](Tcontrol* c, const char* text, TvecCaptionAt at) {
    if (!c || !text || !c->Visible()) return;
    const std::string s = osText().wd("utility", text);
    canvas.Font.Color = c->Enabled() ? clBlack : clSilver;
    switch (at) {
    case TvecCaptionAt::left:
      canvas.TextOut(c->Left() - osScreen().gp(4) - canvas.TextWidth(s),
                     c->Top() + (c->Height() - th) / 2, s);
      break;
    case TvecCaptionAt::above:
      canvas.Font.Color = clBlack;
      canvas.TextOut(c->Left(), c->Top() - osScreen().gp(15), s);
      break;
    case TvecCaptionAt::band:
      canvas.Font.Color = clBlack;
      canvas.TextOut(c->Left() - osScreen().gp(4) - canvas.TextWidth(s),
                     c->Top() + osScreen().gp(22), s);
      break;
    }
  };
  const TvecOperation& op = operation();
  for (const TvecBox& b : op.boxes) {
    Tedit* e = b.field ? this->*b.field : nullptr;
    caption(e, b.caption, TvecCaptionAt::left);
    if (e && b.unit && e->Visible()) {
      canvas.Font.Color = clBlack;
      canvas.TextOut(e->Left() + e->Width() + osScreen().gp(4), e->Top() + (e->Height() - th) / 2,
                     osText().wd("utility", b.unit));
    }
  }
  if (op.captionBox) caption(snapEdit, "new caption", TvecCaptionAt::above);
  for (const TvecCombo& c : op.combos)
    if (c.field) caption(this->*c.field, c.caption, c.at);
  for (const TvecList& l : op.lists)
    if (l.field) caption(this->*l.field, l.caption, l.at);
  for (const TvecSlider& s : op.sliders)
    if (s.field) caption(this->*s.field, s.caption, TvecCaptionAt::above);
  canvas.Brush.Style = bsSolid;
}

// ---- actions -------------------------------------------------------------------------

double TvecParam::editValue(Tedit* e, bool& ok) const {
  double d = 0;
  ok = e && osNumbers().StrToDouble(e->text(), d) && std::isfinite(d);
  return ok ? d : 0;
}

bool TvecParam::boxValue(Tedit* e, const char* caption, double& v) {
  bool ok = false;
  const double d = editValue(e, ok);
  if (!ok) {
    message("\"" + osText().wd("utility", caption) + "\" does not hold a number");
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

bool TvecParam::readBoxes(const TvecOperation& op) {
  TutilityVec& u = *utilVec;
  double v[4] = {};
  // All boxes are read before any value is set.
  for (size_t k = 0; k < op.boxes.size(); ++k) {
    const TvecBox& b = op.boxes[k];
    Tedit* e = b.field ? this->*b.field : nullptr;
    if (!e || b.read == TvecRead::none || !e->enabled()) continue;
    if (!boxValue(e, b.caption, v[k])) return false;
  }
  for (size_t k = 0; k < op.boxes.size(); ++k) {
    const TvecBox& b = op.boxes[k];
    Tedit* e = b.field ? this->*b.field : nullptr;
    if (!e || !b.value || !e->enabled()) continue;
    if (b.read == TvecRead::set || (b.read == TvecRead::above && v[k] > 0))
      u.*b.value = v[k] * b.toEngine;
  }
  return true;
}

void TvecParam::readChoices(const TvecOperation& op) {
  TutilityVec& u = *utilVec;
  for (const TvecCombo& c : op.combos) {
    TcomboBox* box = c.field ? this->*c.field : nullptr;
    if (!c.value) continue;
    const int32_t chosen = box ? box->getselId() : -1;
    u.*c.value = chosen >= 0 ? chosen : c.noChoice;
  }
  if (op.captionBox) u.strValue = snapEdit ? snapEdit->text() : std::string();
}

// A buffer run into the second drawing; false, with the box named, when
// the width box does not read (nothing ran).
bool TvecParam::bufferRun() {
  TutilityVec& u = *utilVec;
  TgobArray* g = u.drawing();
  if (!g) return true;
  // The width takes a value as it is typed; one that does not read refuses
  // the run rather than buffer by the last width unseen.
  if (!readBoxes(operation())) return false;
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
  const TvecOperation& op = operation();
  switch (op.refreshRun) {
  case TvecRun::tidy:
    if (!readBoxes(op)) return;
    if (g) u.Transform(*g, id);
    break;
  case TvecRun::merge:
    mergeRun();
    break;
  case TvecRun::buffer:
    if (!bufferRun()) return;
    break;
  case TvecRun::fromOriginal:
    if (!readBoxes(op)) return;
    if (g && u.original()) g->copy(*u.original());
    if (g && !u.Transform(*g, id)) message(u.err());
    break;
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
  switch (operation().written) {
  case TvecOut::g2:
    return u.g2();
  case TvecOut::g1:
    return u.g1();
  case TvecOut::drawing:
    return u.drawing();
  case TvecOut::g1OrDrawing:
    return u.g1() ? u.g1() : u.drawing();
  case TvecOut::getG:
    break;
  }
  return u.getG();
}

bool TvecParam::save(const std::string& filename) {
  if (!utilVec || filename.empty()) return false;
  TutilityVec& u = *utilVec;
  log("saveBut " + std::to_string(topid));
  TgobArray* g = u.drawing();
  const TvecOperation& op = operation();
  std::unique_ptr<TgobArray> inherited;
  bool restoreAfter = false;
  switch (op.saveRun) {
  case TvecRun::none:
    break;
  case TvecRun::tidy:
    // A save before any refresh refreshes first.
    if (!u.g2()) refresh();
    break;
  case TvecRun::merge:
    mergeRun();
    break;
  case TvecRun::buffer:
    break;
  case TvecRun::transform:
    // The boxes take a value as it is typed; one that does not read refuses
    // the run rather than leave the last value in force unseen.
    if (!readBoxes(op)) return false;
    if (!g) break;
    readChoices(op);
    if (!u.Transform(*g, id)) {
      message(u.err());
      return false;
    }
    break;
  case TvecRun::fromOriginal:
    if (!g) break;
    if (!readBoxes(op)) return false;
    if (u.original()) g->copy(*u.original());
    if (!u.Transform(*g, id)) {
      message(u.err());
      return false;
    }
    restoreAfter = op.restoreAfterSave;
    break;
  case TvecRun::inherit:
    u.colList.clear();
    if (fieldBox)
      for (int32_t k = 0; k < fieldBox->Count(); ++k)
        if (fieldBox->Selected(k)) u.colList.push_back(fieldBox->getID(k));
    u.step3();
    break;
  case TvecRun::intersect:
    if ((inheritAbox && inheritAbox->checked()) || (inheritBbox && inheritBbox->checked()))
      if (TgobArray* r = u.getG(); r && u.overlay())
        u.overlay()->inheritAttributes(*r, inherited, inheritAbox->checked(),
                                       inheritBbox->checked());
    break;
  case TvecRun::mergeFiles: {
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
  }
  if (topid == vec_topology && u.g2()) log("fg2.count " + std::to_string(u.g2()->count()));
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
    u.iValue = fieldCombo && fieldCombo->getselId() >= 0 ? fieldCombo->getselId() : vec_fixedValue;
    // A height of 0 or below changes nothing.
    if (id == vec_textheight && u.iValue == vec_fixedValue && !(v > 0)) return;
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
    const bool fixed = u.iValue == vec_fixedValue || u.iValue < 0;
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
    const TvecOperation& op = operation();
    const TvecCheck* radio = nullptr;
    for (const TvecCheck& c : op.checks)
      if (c.radio && c.field && this->*c.field == b) radio = &c;
    if (radio) {
      // The panel keeps exactly one of a radio group checked.
      for (const TvecCheck& c : op.checks)
        if (c.radio && c.field && this->*c.field) (this->*c.field)->setchecked(&c == radio);
      if (radio->value) u.*radio->value = radio->choice;
      redraw();
    } else if (topid == vec_inherit) {
      u.merge = mergeBox && mergeBox->checked();
    } else if (topid == vec_buffer) {
      if (refreshBut) refreshBut->setEnabled(true);
    }
  } else if (auto* e = dynamic_cast<Tedit*>(static_cast<Tcontrol*>(sender))) {
    if (e->Parent() == this) editChanged(e);
  }
  setproc("");
}

} // namespace korvane
