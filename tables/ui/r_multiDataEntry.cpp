// The multi-record attribute form: its bar, record choice, "All" view,
// options and object menu around one attribute form.
#include "tables/ui/r_multiDataEntry.h"

#include <algorithm>

#include "drawing/r_Data.h"
#include "foundation/r_os_blend.h"
#include "foundation/r_os_screen.h"
#include "foundation/r_os_text.h"
#include "graphics/r_Font.h"
#include "platform/vcl/menus.h"
#include "tables/ui/r_dataEntry.h"
#include "tables/ui/r_dataOptions.h"
#include "ui/controls/r_edit_slider.h"

namespace korvane {

namespace {

constexpr int32_t kMultiFace = 0xDCDCDC; // (220, 220, 220)

} // namespace

TmultiDataEntry::TmultiDataEntry(Tcontrol* owner) : TZQcontrol(owner) {
  de = new TdataEntry(this);
  allBut = new Tbutton(this);
  allBut->colour = kMultiFace;
  allBut->setCaption(osText().wd("general", "All"));
  allBut->onClick = [this](void* s) { doClick(s); };
  for (int32_t i = 0; i < 9; ++i) {
    but[i] = new Tbutton(this);
    but[i]->setCaption(std::to_string(i + 1));
    but[i]->colour = kMultiFace;
    but[i]->onClick = [this](void* s) { doClick(s); };
  }
  slider = new TsliderLite(this);
  slider->backColour = 0xC0C0C0;
  slider->onChange = [this](void* s) { doClick(s); };
  optBut = new Tbutton(this);
  optBut->option = but_setup;
  optBut->SetHint(osText().wd("general", "options"));
  optBut->onClick = [this](void* s) { doClick(s); };
}

TmultiDataEntry::~TmultiDataEntry() = default;

Tgob* TmultiDataEntry::recordGob(int32_t index) const {
  if (fg) return index >= 0 && index < fg->count() ? fg->getItem(index) : nullptr;
  if (fhits) return dataEntryHitGob(fhits->getitem(index));
  return index == 0 ? fgob : nullptr;
}

void TmultiDataEntry::captionAll() {
  allBut->setCaption(osText().wd("general", "All") + " " + std::to_string(frecords));
  allBut->colour = kMultiFace;
  allBut->hovercolour = 0;
  allBut->redraw();
}

void TmultiDataEntry::setRecords(int32_t count) {
  frecords = std::max(0, count);
  captionAll();
}

void TmultiDataEntry::setFname(const std::string& name) {
  fname = name;
  de->setGroup(name.empty() ? std::string("data options") : name);
}

void TmultiDataEntry::setG(TgobArray* g) {
  fg = g;
  fhits = nullptr;
  fgob = nullptr;
  setRecords(g ? g->count() : 0);
  showFirst();
}

void TmultiDataEntry::setHits(ThitList* hits) {
  fhits = hits;
  fg = nullptr;
  fgob = nullptr;
  setRecords(hits ? hits->count() : 0);
  showFirst();
}

void TmultiDataEntry::showFirst() {
  de->onChanged = onChanged;
  de->onExtChanged = onExtChanged;
  layoutBar();
  if (frecords == 0) {
    de->fg = nullptr;
    de->fhits = nullptr;
    de->setGob(nullptr);
  } else if (de->gob() != recordGob(0)) {
    de->dataLink = dataLink;
    de->setGob(recordGob(0));
    setRecord(0);
  }
  Invalidate();
}

void TmultiDataEntry::setGob(Tgob* gob) {
  fgob = gob;
  fg = nullptr;
  fhits = nullptr;
  setRecords(gob ? 1 : 0);
  de->onChanged = onChanged;
  de->onExtChanged = onExtChanged;
  de->dataLink = dataLink;
  de->fg = nullptr;
  de->fhits = nullptr;
  layoutBar();
  de->setGob(gob);
  frecord = 0;
  Invalidate();
}

void TmultiDataEntry::setRecord(int32_t index) {
  frecord = index;
  const int32_t hover = osBlend().FadeColour(0xEAC8AC, 0x0000FF, 4);
  if (frecords > 9) {
    slider->setPos(index + 1);
  } else {
    for (int32_t i = 0; i < 9; ++i) {
      but[i]->colour = i == index ? activeColour : kMultiFace;
      but[i]->hovercolour = i == index ? hover : 0;
      but[i]->redraw();
    }
  }
  allBut->colour = index < 0 ? 0xEAC8AC : kMultiFace;
  allBut->hovercolour = index < 0 ? hover : 0;
  allBut->redraw();
  if (fg)
    for (int32_t i = 0; i < fg->count(); ++i)
      if (Tgob* ob = fg->getItem(i)) ob->state = i == index ? gob_select : gob_selectgroup;
  if (onRecord) onRecord(this);
  Invalidate();
}

void TmultiDataEntry::showRecord(int32_t index) {
  setRecord(index);
  de->setGob(recordGob(index));
}

int32_t TmultiDataEntry::NaturalHeight() {
  if (frecords == 0) return osScreen().gp(30);
  return osScreen().gp(24) + de->NaturalHeight();
}

void TmultiDataEntry::doClick(void* sender) {
  if (sender == slider) {
    showRecord(std::clamp(int32_t(slider->getPos() + 0.5) - 1, 0, std::max(0, frecords - 1)));
  } else if (sender == allBut) {
    if (frecord < 0) {
      showRecord(0);
      captionAll();
      slider->SetVisible(frecords > 9);
    } else {
      setRecord(-1);
      slider->SetVisible(false);
      de->fg = fg;
      de->fhits = fhits;
      de->setGob(nullptr);
      allBut->setCaption(osText().wd("data", "Show one"));
      allBut->redraw();
    }
  } else if (sender == optBut) {
    Tgob* first = recordGob(0);
    TgobArray* drawing = fg ? fg : first ? first->g : nullptr;
    TdataOptions dlg(de, nullptr, fname, drawing ? &drawing->columns() : nullptr);
    if (dlg.execute(optBut) == 1) {
      de->setGob(recordGob(0));
      if (onSizeChanged) onSizeChanged(this);
    }
  } else {
    for (int32_t i = 0; i < 9; ++i) {
      if (sender != but[i]) continue;
      if (frecord < 0) captionAll();
      showRecord(i);
    }
  }
  layoutBar();
  Invalidate();
}

void TmultiDataEntry::layoutBar() {
  const int32_t barH = osScreen().gp(24);
  optBut->SetBounds(osScreen().gp(2), osScreen().gp(2), osScreen().gp(22), osScreen().gp(20));
  optBut->SetVisible(true);
  if (frecords < 2) {
    allBut->SetVisible(false);
    slider->SetVisible(false);
    for (Tbutton* b : but) b->SetVisible(false);
  } else {
    int32_t x = osScreen().gp(26);
    butWid = (fontman ? fontman->TextWidth(osScreen().ffontname, osScreen().fontsize(),
                                           osText().wd("data", "Show one"))
                      : osScreen().gp(60)) +
             20;
    allBut->autoSize = false;
    allBut->SetBounds(x, osScreen().gp(2), butWid, osScreen().gp(20));
    allBut->SetVisible(true);
    x += butWid;
    slider->rightMargin = osScreen().gp(24);
    slider->min = 1;
    slider->max = std::max(1, frecords);
    slider->SetBounds(x + osScreen().gp(8), osScreen().gp(6),
                      std::max(osScreen().gp(20), Width() - x - osScreen().gp(28)),
                      osScreen().gp(12));
    slider->SetVisible(frecords > 9 && frecord >= 0);
    for (int32_t i = 0; i < 9; ++i) {
      but[i]->SetBounds(x, osScreen().gp(2), osScreen().gp(20), osScreen().gp(20));
      x += but[i]->Width();
      but[i]->SetVisible(i < frecords && frecords <= 9);
    }
  }
  de->SetBounds(0, barH, Width(), std::max(1, Height() - barH));
  de->SetVisible(true);
}

void TmultiDataEntry::Resize() {
  TZQcontrol::Resize();
  layoutBar();
}

std::vector<std::pair<std::string, int32_t>> TmultiDataEntry::menuItems() const {
  std::vector<std::pair<std::string, int32_t>> out;
  if (frecord < 0 || frecords == 0) return out;
  const std::string n = " " + std::to_string(frecord + 1);
  out.push_back({osText().wd("data", "de-select object") + n, action_deselect});
  out.push_back({osText().wd("data", "go to object") + n, action_goto});
  if (isLive) {
    if (frecord < frecords - 1)
      out.push_back({osText().wd("data", "move object") + n + " " + osText().wd("general", "up"),
                     action_moveup});
    if (frecord > 0)
      out.push_back({osText().wd("data", "move object") + n + " " + osText().wd("general", "down"),
                     action_movedown});
    out.push_back({osText().wd("data", "permanently delete object") + n, action_delete});
  }
  return out;
}

void TmultiDataEntry::MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  TZQcontrol::MouseUp(button, shift, x, y);
  if (button != TMouseButton::mbLeft || menuBox.right <= menuBox.left) return;
  if (x < menuBox.left || x >= menuBox.right || y < menuBox.top || y >= menuBox.bottom) return;
  const auto items = menuItems();
  if (items.empty()) return;
  TPopupMenu menu;
  for (const auto& [caption, command] : items) menu.Items.Add(caption, command);
  const TPoint at = ClientToScreen(TPoint{menuBox.left, menuBox.bottom});
  const int32_t chosen = menu.Track(at.x, at.y);
  if (chosen == 0) return;
  action = chosen;
  if (onAction) onAction(this);
}

void TmultiDataEntry::Paint(Tcanvas& c) {
  c.Brush.Style = bsSolid;
  c.Brush.Color = 0xC0C0C0;
  c.Pen.Style = psClear;
  c.FillRect(TRect{0, 0, Width(), std::min(Height(), 50)});
  menuBox = TRect{};
  if (frecord >= 0 && frecords > 0) {
    const TRect strip{Width() - osScreen().gp(16), 0, Width(), osScreen().gp(20)};
    c.Pen.Style = psSolid;
    c.Pen.Color = 0x800000;
    c.Brush.Color = 0x800000;
    const int32_t cy = strip.top + strip.height() / 2, x0 = strip.left + osScreen().gp(5);
    const TPoint tri[3] = {
        {x0, cy - osScreen().gp(5)}, {x0, cy + osScreen().gp(5)}, {x0 + osScreen().gp(6), cy}};
    c.Polygon(tri, 3);
    menuBox = strip;
  }
}

} // namespace korvane
