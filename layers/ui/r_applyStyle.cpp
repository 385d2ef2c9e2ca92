#include "layers/ui/r_applyStyle.h"

#include <cstdlib>
#include <string>

#include "drawing/r_Data.h"
#include "foundation/r_os_blend.h"
#include "foundation/r_os_canvas.h"
#include "foundation/r_os_screen.h"
#include "foundation/r_os_text.h"
#include "graphics/r_Font.h"
#include "layers/r_styleChoice.h"
#include "platform/gdi/canvas.h"
#include "storage/r_dataLinks.h"
#include "styles/r_microStyle.h"
#include "ui/controls/r_edit_tabs.h"

namespace korvane {

std::function<std::unique_ptr<TstylePickList>(Tcontrol* owner, TmicroStyle* ms)> makeStylePickList;

namespace {

// The four kinds in the order of their slots and tabs, with their tab captions.
struct ApplyStyleKind {
  int32_t kind;
  const char* caption;
};
constexpr ApplyStyleKind applyStyleKinds[] = {
    {o_polyGon, "polygons"}, {o_line, "lines"}, {o_point, "points"}, {o_text, "text"}};
// The kinds' names in a sentence, in slot order.
constexpr const char* applyStyleKindNames[] = {"polygon", "line", "point", "text"};

// A whole decimal number, nothing else.
bool applyStyleWhole(const std::string& s, int32_t& out) {
  if (s.empty() || s.size() > 9) return false;
  int32_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  out = v;
  return true;
}

} // namespace

TapplyStyle2::TapplyStyle2() {
  cancelBut->Hide();
  okbut->setCaption(osText().wd("general", "Apply"));
  okbut->setEnabled(false);
  withClose = true;
  SetBounds(Left(), Top(), osScreen().gp(350), osScreen().gp(600));
  onPreShow = [this](void*) { doPreShow(); };
  filterBox = new TcheckBox(this);
  filterBox->setcaption(osText().wd("styles", "Filter"));
  Resize();
}

TapplyStyle2::~TapplyStyle2() {
  polys.clear();
  lines.clear();
  points.clear();
  texts.clear();
  pp.reset();
}

void TapplyStyle2::setSc(TstyleChoice* value) {
  fsc = value;
  setms(fsc ? fsc->getms() : nullptr);
}

void TapplyStyle2::setms(TmicroStyle* value) {
  ms = value;
  pp.reset();
  if (makeStylePickList) pp = makeStylePickList(this, ms);
  if (pp) pp->onChange = [this] { doPick(); };
}

void TapplyStyle2::setG(TgobArray* value) {
  fg = value;
  polys.clear();
  lines.clear();
  points.clear();
  texts.clear();
  fobType = 0;
  if (!fg) return;
  for (int32_t i = 0; i < fg->count(); ++i) {
    Tgob* o = fg->getItem(i);
    if (!o) continue;
    if (fobType == 0) fobType = o->obType();
    switch (o->obType()) {
    case o_polyGon:
      polys.push_back(i);
      break;
    case o_line:
      lines.push_back(i);
      break;
    case o_point:
      points.push_back(i);
      break;
    case o_text:
      texts.push_back(i);
      break;
    default:
      break;
    }
  }
  const int kinds =
      int(!polys.empty()) + int(!lines.empty()) + int(!points.empty()) + int(!texts.empty());
  if (kinds > 1 && !tabs) {
    tabs = new Ttabs(this);
    tabs->onTab = [this](void*) { doTab(); };
  }
}

int32_t TapplyStyle2::slotOfKind(int32_t kind) const {
  switch (kind) {
  case o_polyGon:
    return 0;
  case o_line:
    return 1;
  case o_point:
    return 2;
  case o_text:
    return 3;
  default:
    return -1;
  }
}

int32_t* TapplyStyle2::indexOfKind(int32_t kind) {
  switch (kind) {
  case o_polyGon:
    return &polyIndex;
  case o_line:
    return &lineIndex;
  case o_point:
    return &pointIndex;
  case o_text:
    return &textIndex;
  default:
    return nullptr;
  }
}

void TapplyStyle2::SetType(int32_t kind) {
  fobType = kind;
  if (pp) {
    pp->setKind(kind);
    const int32_t* at = indexOfKind(kind);
    pp->setIndex(at ? *at : -1);
    filterBox->setchecked(pp->getwith(kind));
  }
  showEmptyNote();
}

std::string TapplyStyle2::emptyReason(int32_t kind) const {
  const int32_t slot = slotOfKind(kind);
  if (slot < 0) return std::string();
  const std::string typeName = applyStyleKindNames[slot];
  if (!ms) return osText().wd("styles", "There is no style set to choose a style from.");
  bool ofKind = false;
  TmicroLibrary& lib = ms->library();
  for (int32_t i = 0; i < lib.getcount() && !ofKind; ++i) {
    const TmicroLibraryItem* st = lib.getItem(i);
    ofKind = st && st->obtype == kind && !st->isDefault();
  }
  if (!ofKind) return osText().wd("styles", "The style set has no " + typeName + " styles.");
  if (pp && pp->count() == 0)
    return osText().wd("styles", "No " + typeName + " style matches the filter.");
  return std::string();
}

void TapplyStyle2::showEmptyNote() {
  emptyNote = emptyReason(fobType);
  if (Tcontrol* list = pp ? pp->control() : nullptr) list->SetVisible(emptyNote.empty());
  Invalidate();
}

void TapplyStyle2::doPreShow() {
  const int32_t W = Width(), H = Height();
  closeBox =
      TRect{W - osScreen().gp(18), osScreen().gp(2), W - osScreen().gp(4), osScreen().gp(16)};
  Tcontrol* list = pp ? pp->control() : nullptr;
  if (tabs) {
    tabs->clear();
    const std::vector<int32_t>* present[4] = {&polys, &lines, &points, &texts};
    for (int k = 0; k < 4; ++k)
      if (!present[k]->empty())
        tabs->add(osText().wd("general", applyStyleKinds[k].caption), applyStyleKinds[k].kind);
    const int32_t th = tabs->gettabheight();
    tabs->SetBounds(1, osScreen().gp(18), W - 2, th);
    filterBox->BringToFront();
    int32_t tabsEnd = 0;
    if (Ttab* last = tabs->gettab(tabs->getcount() - 1)) tabsEnd = last->tabbox.right + 1;
    filterBox->SetBounds(tabsEnd + osScreen().gp(4), osScreen().gp(18) + osScreen().gp(2), W,
                         osScreen().gp(16));
    if (list)
      list->SetBounds(1, osScreen().gp(18) + th, W - 2,
                      H - osScreen().gp(28) - (osScreen().gp(18) + th));
    if (Ttab* first = tabs->gettab(0)) {
      tabs->setSel(first);
      SetType(first->id);
    }
  } else {
    filterBox->SetBounds(osScreen().gp(4), osScreen().gp(18) + osScreen().gp(2), W,
                         osScreen().gp(16));
    if (list)
      list->SetBounds(1, 2 * osScreen().gp(18), W - 2,
                      H - osScreen().gp(28) - 2 * osScreen().gp(18));
    SetType(fobType);
  }
  if (pp) filterBox->setchecked(pp->getwith(fobType));
  filterBox->onClick = [this](void*) {
    if (pp) pp->switchFilter();
    showEmptyNote();
  };
}

void TapplyStyle2::doTab() {
  if (tabs && tabs->getid() >= 0) SetType(tabs->getid());
}

void TapplyStyle2::doPick() {
  const int32_t slot = slotOfKind(fobType);
  if (slot >= 0 && pp) {
    *indexOfKind(fobType) = pp->index();
    p[slot] = pp->current();
  }
  okbut->setEnabled(true);
}

void TapplyStyle2::MouseMove(TShiftState shift, int32_t x, int32_t y) {
  TmodalControl::MouseMove(shift, x, y);
}

void TapplyStyle2::MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  // A click on the close cross ends the dialog with Cancel (the base does it).
  TmodalControl::MouseUp(button, shift, x, y);
}

void TapplyStyle2::apply() {
  if (!fg || !fsc) return;
  const int32_t option = fsc->option;
  const int32_t field = fsc->fieldid;
  for (int32_t i = 0; i < fg->count(); ++i) {
    Tgob* o = fg->getItem(i);
    if (!o) continue;
    const int32_t slot = slotOfKind(o->obType());
    if (slot < 0 || !p[slot]) continue;
    const TmicroLibraryItem& st = *p[slot];
    const int32_t n = st.UserStyleNum % 10000;
    std::string value;
    if (option == style_stylenumber) {
      o->setcol(col_stylenum, std::to_string(n));
      continue;
    }
    if (option == style_datanum) {
      value = std::to_string(n);
    } else if (option == style_dataname) {
      value = st.name;
    } else {
      continue;
    }
    if (field == col_stylenum) {
      int32_t num = 0;
      if (option == style_datanum)
        o->setcol(col_stylenum, value);
      else if (applyStyleWhole(value, num))
        o->setcol(col_stylenum, std::to_string(num));
    } else if (field == col_caption || field == col_id || (field >= 0 && field <= 999)) {
      o->setcol(field, value);
    } else if (field >= 1000 && field <= 9999) {
      if (fsc->dataLink && fsc->dataLink->data) fsc->dataLink->setValue(o, field - 1000, value);
    }
  }
}

void TapplyStyle2::Paint(Tcanvas& canvas) {
  TmodalControl::Paint(canvas);
  try {
    const int32_t W = Width();
    canvas.Brush.Style = bsSolid;
    canvas.Brush.Color = osBlend().selColour;
    canvas.FillRect(TRect{1, 1, W - 1, osScreen().gp(18)});
    canvas.Font.Name = osScreen().ffontname;
    canvas.Font.SetSize(osScreen().fontsize());
    canvas.Font.Color = 0xFFFFFF;
    canvas.Brush.Style = bsClear;
    if (fontman)
      fontman->VCentredText(canvas, osScreen().gp(4), 1, osScreen().gp(18),
                            osText().wd("style", "Apply style"));
    canvas.Pen.Color = 0xFFFFFF;
    osCanvas().drawCloseCross(canvas, closeBox);
    if (!emptyNote.empty()) {
      // In place of the list, its words wrapped to the dialog's width.
      const int32_t top =
          (tabs ? tabs->Top() + tabs->Height() : 2 * osScreen().gp(18)) + osScreen().gp(8);
      const int32_t left = osScreen().gp(8), right = W - osScreen().gp(8);
      canvas.Font.Color = 0;
      int32_t y = top;
      std::string line;
      size_t at = 0;
      while (at <= emptyNote.size()) {
        size_t end = emptyNote.find(' ', at);
        if (end == std::string::npos) end = emptyNote.size();
        const std::string word = emptyNote.substr(at, end - at);
        const std::string joined = line.empty() ? word : line + " " + word;
        if (!line.empty() && left + canvas.TextWidth(joined) > right) {
          canvas.TextOut(left, y, line);
          y += canvas.TextHeight("Ag") + osScreen().gp(2);
          line = word;
        } else {
          line = joined;
        }
        at = end + 1;
      }
      if (!line.empty()) canvas.TextOut(left, y, line);
    }
  } catch (...) {
    // The title band stays as far as it was drawn.
  }
}

} // namespace korvane
