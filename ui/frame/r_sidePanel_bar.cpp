// Side bar and sections: the unit values and help lookup, TsideItem (open,
// close, panel, click), TsideBar (add, find, select, layout, information
// panel, banner, clear) and TsideHeader. Painting is in r_sidePanel_paint.cpp.
#include <algorithm>

#include "foundation/r_ini.h"
#include "foundation/r_os_blend.h"
#include "foundation/r_os_canvas.h"
#include "foundation/r_os_files.h"
#include "foundation/r_os_screen.h"
#include "foundation/r_os_text.h"
#include "graphics/r_Font.h"
#include "graphics/r_wic.h"
#include "platform/gdi/canvas.h"
#include "platform/vcl/application.h"
#include "platform/vcl/screen.h"
#include "ui/controls/r_edit_strip.h"
#include "ui/frame/r_sidePanel.h"
#include "ui/frame/r_sidePanel_menus.h"

namespace korvane {

namespace {

// True when `child` is one of parent's children (never reads `child`, which
// its owner may have freed).
bool sideHoldsChild(const Tcontrol* parent, const Tcontrol* child) {
  for (int32_t i = 0; i < parent->ControlCount(); ++i)
    if (parent->Controls(i) == child) return true;
  return false;
}

} // namespace

int32_t defaultWidth = 300;
TZQini* sideHelpFile = nullptr;

std::string sideHelpValue(const std::string& helpkey) {
  const size_t bar = helpkey.find('|');
  if (bar == std::string::npos || !sideHelpFile) return {};
  const std::string section = helpkey.substr(0, bar), key = helpkey.substr(bar + 1);
  if (section.empty() || key.empty()) return {};
  return sideHelpFile->readString(section, key, "");
}

void splitHelpValue(const std::string& value, std::string& title, std::string& body) {
  const size_t semi = value.find(';');
  title = semi == std::string::npos ? value : value.substr(0, semi);
  body = semi == std::string::npos ? std::string() : value.substr(semi + 1);
  title.erase(std::remove(title.begin(), title.end(), '"'), title.end());
}

// ---------------------------------------------------------------------------
// TsideItem

TsideItem::TsideItem(TsideBar* bar) : TZQcontrol(bar), sidebar(bar) {
  fcapHt = osScreen().gp(16);
  capHt = fcapHt;
  fheight = capHt + osScreen().gp(100);
  SetBounds(0, 0, bar ? bar->Width() - 1 : defaultWidth, capHt);
}

TsideItem::~TsideItem() {
  // The panel belongs to its owner: never freed with the section.
  if (fpanel && sideHoldsChild(this, fpanel)) fpanel->SetParent(nullptr);
}

// Opens or closes; the panel is made on first opening. Height and the
// panel's and page's visibility follow.
void TsideItem::setOpen(bool value) {
  if (fopen && !value && onClose) onClose(this);
  fopen = value;
  if (value) {
    if (!fpanel && onNeedPanel) {
      SetCursor(crHourGlass);
      onNeedPanel(this);
      SetCursor(crDefault);
    }
    SetHeight(fheight);
  } else {
    SetHeight(capHt);
  }
  if (fpanel) {
    if (value) {
      fpanel->SetParent(this);
      fpanel->SetBounds(0, capHt, Width(), Height() - capHt);
    }
    fpanel->SetVisible(value);
  }
  if (fpage) fpage->SetVisible(value);
}

void TsideItem::setPanel(Tcontrol* control) {
  fpanel = control;
  if (!control) {
    fopen = false;
    fheight = capHt;
    SetHeight(capHt);
    return;
  }
  fheight = control->Height() + capHt;
  control->SetParent(this);
  if (fopen) {
    SetHeight(fheight);
    control->SetBounds(0, capHt, Width(), control->Height());
  }
  control->SetVisible(fopen);
}

void TsideItem::doChangeHeight(Tcontrol*) {
  setPanel(fpanel);
  if (onchangesize) onchangesize(this);
}

void TsideItem::setSubCaption(const std::string& text) {
  if (text == fsubcaption) return;
  fsubcaption = text;
  InvalidateRect({0, 0, Width(), capHt});
}

void TsideItem::setStatus(const std::string& text) {
  fStatus = text;
  if (onStatus) onStatus(this);
}

void TsideItem::setEnabled(bool value) {
  fenabled = value;
  SetEnabled(value);
  Invalidate();
}

int32_t TsideItem::getColour() const {
  if (!fenabled) return 0xC0C0C0;
  int32_t c = specialColour != 0 ? specialColour : sidebar ? sidebar->colour : 0x000080;
  if (fopen) c = osBlend().FadeColour(c, 0, 25);
  return c;
}

void TsideItem::doTopClick() {
  if (fy >= capHt) return;
  Screen().SetCursor(crHourGlass);
  setOpen(!fopen);
  if (fopen) {
    if (onchangesize) onchangesize(this);
    // The caption band moved: keep the pointer on it.
    const TPoint p = ClientToScreen({fx, fy});
    SetCursorPos(p.x, p.y);
  } else if (onchangesize) {
    onchangesize(nullptr);
  }
  Screen().SetCursor(crDefault);
}

void TsideItem::MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  fx = x;
  fy = y;
  TZQcontrol::MouseDown(button, shift, x, y);
}

void TsideItem::MouseMove(TShiftState shift, int32_t x, int32_t y) {
  fx = x;
  fy = y;
  SetCursor(y < capHt ? crHandPoint : crDefault);
  const bool onButton = !buttonCaption.empty() && buttonBox.right > buttonBox.left &&
                        osCanvas().PtInRect(buttonBox, x, y);
  SetHint(onButton ? osText().wd("general", "Save project") : std::string());
  SetShowHint(onButton);
  TZQcontrol::MouseMove(shift, x, y);
}

void TsideItem::Click() {
  TZQcontrol::Click();
  doTopClick();
}

void TsideItem::MouseEnter() {
  TZQcontrol::MouseEnter();
  if (!helpString.empty() && sidebar) sidebar->setHelp(helpString);
}

void TsideItem::MouseLeave() {
  TZQcontrol::MouseLeave();
  if (!helpString.empty() && sidebar) sidebar->setInfoText(std::string());
}

void TsideItem::Resize() {
  TZQcontrol::Resize();
  if (quickArrow)
    quickArrow->SetBounds(Width() - quickArrow->Width() - 2, 0, quickArrow->Width(),
                          std::min(capHt, quickArrow->Height()));
}

// ---------------------------------------------------------------------------
// TsideHeader

TsideHeader::TsideHeader(TsideBar* bar) : TZQcontrol(bar), sb(bar) {
  if (bar) {
    bar->topPanel = this;
    SetBounds(0, 0, bar->Width() - 1, 0);
  }
}

int32_t TsideHeader::height() {
  if (caption.empty() || !fontman) return 0;
  TwordWrapLite ww;
  Tcanvas& c = fontman->refCanvas(osScreen().fontname(), osScreen().fontsize());
  ww.canvas = &c;
  ww.setwidth((sb ? sb->Width() : Width()) - osScreen().gp(8));
  ww.setvalue(caption);
  return ww.height() + osScreen().gp(10);
}

// ---------------------------------------------------------------------------
// TsideBar

TsideBar::TsideBar(Tcontrol* owner) : TZQcontrol(owner) {
  SetBounds(0, 0, defaultWidth, 400);
  tools = std::make_unique<TminiToolStrip>(this);
  infoPanel = std::make_unique<TinfoPanel>(this);
  infoPanel->ww->setLinespacing(1.0);
  infoPanel->ww->hangingIndent = 0;
  infoPanel->SetBounds(0, 0, Width() - 1, 0);
  infoPanel->Hide();
}

TsideBar::~TsideBar() {
  clear();
  bm.reset();
}

TsideItem* TsideBar::add(const std::string& caption) {
  auto s = std::make_unique<TsideItem>(this);
  s->caption = caption;
  s->onNeedPanel = onNeedPanel;
  s->onStatus = [this](Tcontrol* sender) { doStatus(sender); };
  s->onchangesize = [this](Tcontrol* sender) { doChangeOpen(sender); };
  s->onClose = [this](Tcontrol* sender) { doClose(sender); };
  // Sections stay under the information panel, bottom panel and tool strip.
  s->SendToBack();
  a.push_back(std::move(s));
  return a.back().get();
}

TsideItem* TsideBar::add(const std::string& caption, int32_t id) {
  TsideItem* s = add(caption);
  s->code = id;
  return s;
}

TsideItem* TsideBar::find(int32_t id) const {
  for (auto it = a.rbegin(); it != a.rend(); ++it)
    if ((*it)->code == id) return it->get();
  return nullptr;
}

void TsideBar::open(int32_t id) {
  TsideItem* s = find(id);
  if (s && s != selected()) setSel(s);
}

TsideItem* TsideBar::selected() {
  for (auto& s : a)
    if (s.get() == fselected) return fselected;
  fselected = nullptr;
  return nullptr;
}

void TsideBar::setSel(TsideItem* section) {
  if (!section) {
    fselected = nullptr;
    doChangeOpen(nullptr);
    return;
  }
  section->previouslySelected = selected();
  fselected = section;
  section->setOpen(true);
  doChangeOpen(section);
}

TsideItem* TsideBar::getitem(int32_t index) const {
  return index >= 0 && index < count() ? a[size_t(index)].get() : nullptr;
}

int32_t TsideBar::getMaxHeight() const {
  int32_t h = Height();
  for (auto& s : a) h -= s->capHt;
  if (infoPanel && infoPanel->Visible()) h -= infoPanel->Height();
  return h;
}

// The layout: every section but `section` closed, the given one open; the
// sections stacked from the top panel down, then the bottom panel and the
// information panel at infoY.
void TsideBar::doChangeOpen(Tcontrol* section) {
  const int32_t y0 = topPanel ? topPanel->Height() : 0;
  fselected = nullptr;
  setInfoText(std::string());
  int32_t sum = 0;
  for (auto& s : a) {
    if (s.get() != section) {
      s->setOpen(false);
    } else {
      if (s->onNeedSize) {
        s->onNeedSize(s.get());
        s->fheight = std::min(s->fheight, getMaxHeight() + s->capHt);
      }
      s->setOpen(true);
    }
    s->SetVisible(!s->hidden);
  }
  // Set after the pass: closing a section further down reports through
  // doClose, which clears fselected.
  for (auto& s : a)
    if (s.get() == section) fselected = s.get();
  for (auto& s : a)
    if (s.get() != fselected && !s->hidden) sum += s->Height();
  if (bottomPanel && bottomPanel->Visible()) sum += bottomPanel->Height();
  if (infoPanel && infoPanel->Visible()) {
    infoPanel->SetWidth(Width());
    sum += infoPanel->Height();
  }
  const int32_t w = Width() - 1;
  int32_t y = y0;
  for (auto& s : a) {
    if (s.get() != fselected) {
      s->setOpen(false);
      s->SetBounds(0, y, w, s->Height());
      if (!s->hidden) y += s->Height();
      continue;
    }
    int32_t h = s->Height();
    if (s->fopen && s->defaultHeight != 0) {
      h = Height() - sum;
      if (s->maxheight > 0 && s->maxheight < h) h = s->maxheight;
    }
    s->SetBounds(0, y, w, h);
    if (s->fpanel && s->fopen) s->fpanel->SetBounds(0, s->capHt, s->Width(), s->fpanel->Height());
    if (!s->hidden) y += h;
  }
  if (bottomPanel) {
    bottomPanel->SetBounds(0, y, w, bottomPanel->Height());
    y += bottomPanel->Height();
  }
  infoY = y;
  if (infoPanel) infoPanel->SetBounds(0, infoY, w, infoPanel->Height());
  if (onOpen && fselected) onOpen(fselected);
  Invalidate();
}

void TsideBar::doStatus(Tcontrol* sender) {
  if (onStatus) onStatus(sender);
}

void TsideBar::doClose(Tcontrol* section) {
  auto* s = dynamic_cast<TsideItem*>(section);
  if (s && s->fpage) s->fpage->Hide();
  if (onClose) onClose(section);
  doStatus(nullptr);
  fselected = nullptr;
}

void TsideBar::setInfoText(const std::string& value) {
  std::string title, body;
  splitHelpValue(value, title, body);
  setInfoText(title, body);
}

void TsideBar::setInfoText(const std::string& title, const std::string& value) {
  if (!infoPanel) return;
  if (value == infoPanel->text() && !value.empty()) return;
  std::string t = title, v = value;
  if (v.empty() && !fPopText.empty()) splitHelpValue(fPopText, t, v);
  infoPanel->setTitle(v.empty() ? std::string() : t);
  infoPanel->setText(v);
  if (!v.empty()) {
    infoPanel->SetBounds(0, infoY, Width() - 1, infoPanel->Height());
    infoPanel->Show();
  } else {
    infoPanel->Hide();
  }
}

void TsideBar::setPopUpInfoText(const std::string& text) {
  fPopText = text;
  setInfoText(std::string());
}

void TsideBar::setHelp(const std::string& helpkey) {
  const std::string value = sideHelpValue(helpkey);
  setInfoText(value);
}

void TsideBar::setBanner(const std::string& filename) {
  bm.reset();
  if (filename.empty() || !osFiles().FileExists(filename)) return;
  auto b = std::make_unique<Tbitmap>(1, 1);
  if (BMload(*b, filename)) bm = std::move(b);
  Invalidate();
}

void TsideBar::NullFill(Tcanvas& canvas, const TRect& box) const {
  osCanvas().NullFill(canvas, box, osBlend().FadeColour(colour, 0xFFFFFF, 93),
                      osBlend().FadeColour(colour, 0xFFFFFF, 97));
}

bool TsideBar::releasePanel(Tcontrol* panel) {
  bool found = false;
  for (auto& s : a) {
    if (s->fpanel != panel) continue;
    if (sideHoldsChild(s.get(), panel)) panel->SetParent(nullptr);
    s->fpanel = nullptr;
    found = true;
  }
  return found;
}

void TsideBar::clear() {
  setproc("clear");
  seterr("panels");
  for (auto& s : a) {
    if (s->fpanel && sideHoldsChild(s.get(), s->fpanel)) s->fpanel->SetParent(nullptr);
    s->fpanel = nullptr;
  }
  seterr("sections");
  a.clear();
  fselected = nullptr;
  setproc("");
}

void TsideBar::Resize() {
  TZQcontrol::Resize();
  if (auto* h = dynamic_cast<TsideHeader*>(topPanel)) h->SetHeight(h->height());
  if (topPanel) topPanel->SetBounds(0, 0, Width() - 1, topPanel->Height());
  if (tools) tools->SetBounds(0, Height() - tools->Height(), Width(), tools->Height());
  const int32_t mh = getMaxHeight();
  for (auto& s : a) {
    if (s->maxheight > 0) s->maxheight = mh;
    if (auto* sub = dynamic_cast<TsubSideBar*>(s->fpanel)) sub->setMaxHeight(mh);
  }
  if (onOpen) onOpen(fselected);
  doChangeOpen(fselected);
}

} // namespace korvane
