#include "editors/r_numberPage.h"

#include <string>

#include "drawing/r_Data.h"
#include "foundation/r_baseGlobals.h"
#include "foundation/r_messages.h"
#include "foundation/r_os_numbers.h"
#include "foundation/r_os_screen.h"
#include "foundation/r_os_text.h"
#include "graphics/r_Font.h"
#include "platform/gdi/canvas.h"
#include "styles/r_microStyle.h"

namespace korvane {

namespace {

const char* numberPageWarning(int32_t type) {
  switch (type) {
  case o_point:
    return "Duplicate point style numbers found";
  case o_line:
    return "Duplicate line style numbers found";
  case o_polyGon:
    return "Duplicate polygon style numbers found";
  case 20:
    return "Duplicate text style numbers found";
  default:
    return nullptr;
  }
}

// A whole number of the box; false leaves the value in force.
bool numberPageValue(const Tedit& box, int32_t& value) {
  return osNumbers().StrToInt(box.text(), value);
}

} // namespace

TnumberPage::TnumberPage(Tcontrol* owner, TmicroStyle* engine) : TZQcontrol(owner) {
  withBackground = true;
  colour = appState().dlgColour;
  if (engine != nullptr) flibrary = &engine->library();
  auto box = [this] {
    auto* e = new Tedit(this);
    e->numeric = edit_integer;
    e->setText("0");
    e->onChange = [this](void* sender) { doClick(sender); };
    return e;
  };
  startEdit = box();
  finishEdit = box();
  firstEdit = box();
  applyBut = new Tbutton(this);
  applyBut->setCaption(osText().wd("style", "Renumber styles in the serial range"));
  applyBut->onClick = [this](void* sender) { doClick(sender); };
  orderBut = new Tbutton(this);
  orderBut->setCaption(osText().wd("style", "Reorder styles by style number"));
  orderBut->onClick = [this](void* sender) { doClick(sender); };
  onResize = [this](Tcontrol&) { doResize(); };
  doResize();
}

TnumberPage::~TnumberPage() = default;

void TnumberPage::setType(int32_t type) {
  fObType = type;
  if (microNum == nullptr || flibrary == nullptr) return;
  duplicates = TmicroNum::duplicatesExist(*flibrary, fObType);
  const int32_t count = TmicroNum::typeCount(*flibrary, fObType);
  for (Tcontrol* c : {static_cast<Tcontrol*>(applyBut), static_cast<Tcontrol*>(startEdit),
                      static_cast<Tcontrol*>(finishEdit), static_cast<Tcontrol*>(firstEdit)})
    c->SetEnabled(count > 0);
  first = start = 0;
  finish = limit = count > 0 ? count - 1 : 0;
  startEdit->setText("0");
  firstEdit->setText("0");
  finishEdit->setText(std::to_string(finish));
  Invalidate();
}

void TnumberPage::reenter() {
  if (flibrary == nullptr) return;
  duplicates = TmicroNum::duplicatesExist(*flibrary, fObType);
  const int32_t count = TmicroNum::typeCount(*flibrary, fObType);
  finish = limit = count > 0 ? count - 1 : 0;
  Invalidate();
}

void TnumberPage::doClick(void* sender) {
  int32_t v = 0;
  if (sender == startEdit) {
    if (numberPageValue(*startEdit, v) && v <= limit) start = v;
    applyBut->setEnabled(start <= finish);
    Invalidate();
  } else if (sender == finishEdit) {
    if (numberPageValue(*finishEdit, v) && v <= limit) finish = v;
    applyBut->setEnabled(start <= finish);
  } else if (sender == firstEdit) {
    if (numberPageValue(*firstEdit, v)) first = v;
  } else if (sender == applyBut) {
    if (flibrary == nullptr || start > finish) return;
    // Numbers are kept modulo 10000: 10005 numbers from 5.
    const int32_t from = ((first % 10000) + 10000) % 10000;
    if (!TmicroNum::renumber(*flibrary, fObType, start, from, finish - start + 1)) {
      yo(osText().wd("style", "failed: style numbers above 9999"));
      return;
    }
    flibrary->changed = true;
    if (microNum != nullptr) microNum->setLib(flibrary);
    if (onChanged) onChanged(this);
    duplicates = TmicroNum::duplicatesExist(*flibrary, fObType);
    Invalidate();
  } else if (sender == orderBut) {
    if (flibrary == nullptr) return;
    TmicroNum::reorder(*flibrary, fObType);
    // The new order is an edit of the set like any other.
    flibrary->changed = true;
    if (onReorder) onReorder(this);
    if (onChanged) onChanged(this);
  }
}

void TnumberPage::doResize() {
  const int32_t x = osScreen().gp(190), w = osScreen().gp(50), h = osScreen().gp(20);
  startEdit->SetBounds(x, osScreen().gp(4), w, h);
  finishEdit->SetBounds(x, osScreen().gp(32), w, h);
  applyBut->SetBounds(osScreen().gp(8), osScreen().gp(60), osScreen().gp(232), h);
  firstEdit->SetBounds(x, osScreen().gp(88), w, h);
  orderBut->SetBounds(osScreen().gp(8), osScreen().gp(156), osScreen().gp(232), h);
}

void TnumberPage::Paint(Tcanvas& canvas) {
  canvas.Brush.Color = TColor(appState().dlgColour);
  canvas.Brush.Style = bsSolid;
  canvas.FillRect(ClientRect());
  canvas.Brush.Style = bsClear;
  canvas.Font.Name = osScreen().ffontname;
  canvas.Font.SetSize(osScreen().fontsize());
  auto caption = [&](const Tedit* box, const std::string& text) {
    canvas.Font.Color = TColor(box->enabled() ? 0 : 0xC0C0C0);
    const int32_t tw = canvas.TextWidth(text), th = canvas.TextHeight(text);
    canvas.TextOut(box->Left() - osScreen().gp(6) - tw, box->Top() + (box->Height() - th) / 2,
                   text);
  };
  caption(startEdit, osText().wd("style", "start serial number #:"));
  caption(finishEdit, osText().wd("style", "finish serial number #:"));
  caption(firstEdit, osText().wd("style", "start style number:"));
  canvas.Font.Color = TColor(0);
  const std::string after = osText().wd("style", "for serial number") + " #" + startEdit->text();
  canvas.TextOut(firstEdit->Left() + firstEdit->Width() + osScreen().gp(6),
                 firstEdit->Top() + (firstEdit->Height() - canvas.TextHeight(after)) / 2, after);
  if (const char* warning = numberPageWarning(fObType); duplicates && warning != nullptr) {
    const std::string t = osText().wd("styles", warning);
    canvas.Font.Color = TColor(0x0000FF);
    canvas.TextOut(applyBut->Left() + applyBut->Width() - canvas.TextWidth(t),
                   applyBut->Top() + applyBut->Height() + osScreen().gp(8), t);
  }
}

} // namespace korvane
