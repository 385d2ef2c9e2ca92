#include "editors/r_styleSearch.h"

#include <algorithm>

#include "foundation/r_baseGlobals.h"
#include "foundation/r_ini.h"
#include "foundation/r_os_blend.h"
#include "foundation/r_os_numbers.h"
#include "foundation/r_os_screen.h"
#include "foundation/r_os_text.h"
#include "graphics/r_Font.h"
#include "platform/gdi/canvas.h"
#include "styles/r_microStyle.h"

namespace korvane {

namespace {
constexpr const char* styleListSearchKey = "style list search";
} // namespace

uint8_t styleListWithFlags() {
  TZQini& ini = settings();
  if (ini.valueExists("settings", styleListSearchKey))
    return uint8_t(ini.readInteger("settings", styleListSearchKey, 0) & 0xF);
  int32_t old = 0;
  if (osNumbers().StrToInt(ini.readString("settings", "with search", ""), old))
    return uint8_t(old & 0xF);
  return 0;
}

void writeStyleListWithFlags(uint8_t flags) {
  settings().writeInteger("settings", styleListSearchKey, flags);
}

uint8_t styleListTypeBit(int32_t type) {
  switch (type) {
  case 1:
    return 1;
  case 2:
    return 2;
  case 6:
    return 4;
  case 20:
    return 8;
  default:
    return 0;
  }
}

bool styleNameHolds(const TmicroLibraryItem& style, const std::string& text) {
  if (text.empty()) return true;
  return osText().FoldCase(style.name).find(osText().FoldCase(text)) != std::string::npos;
}

TmicroSearch::TmicroSearch(Tcontrol* owner) : TZQcontrol(owner) {
  withBackground = true;
  colour = appState().dlgColour;
  auto bind = [this](void* sender) {
    if (active) doClick(sender);
  };
  nameEdit = new TeditPlus(this);
  nameEdit->delay = 500;
  nameEdit->onChange = bind;
  memo = new TMemoPlus(this);
  memo->delay = 500;
  memo->onChange = bind;
  minEdit = new Tedit(this);
  minEdit->delay = 500;
  minEdit->setText("0");
  minEdit->onChange = bind;
  maxEdit = new Tedit(this);
  maxEdit->delay = 500;
  maxEdit->setText("99999");
  maxEdit->onChange = bind;
  onResize = [this](Tcontrol&) { doResize(); };
  SetBounds(Left(), Top(), Width(), osScreen().gp(113));
}

bool TmicroSearch::valid(const TmicroLibraryItem& style) const {
  if (style.UserStyleNum < min || style.UserStyleNum > max) return false;
  if (!name.empty() && osText().FoldCase(style.name).find(name) == std::string::npos) return false;
  if (notes.empty()) return true;
  if (style.category.empty()) return false;
  std::vector<std::string> items;
  std::string rest = style.category;
  while (!rest.empty()) items.push_back(osText().FoldCase(osText().GetnextEx(rest, '|')));
  for (const std::string& wanted : notes) {
    const std::string w = osText().FoldCase(wanted);
    if (std::find(items.begin(), items.end(), w) == items.end()) return false;
  }
  return true;
}

void TmicroSearch::update() {
  const bool was = active;
  active = false;
  nameEdit->setText(name);
  minEdit->setText(std::to_string(min));
  maxEdit->setText(std::to_string(max));
  memo->setList(notes);
  active = was;
}

void TmicroSearch::clear() {
  min = 0;
  max = 99999;
  name.clear();
  notes.clear();
  update();
}

void TmicroSearch::setactive(bool on) {
  active = on;
}

void TmicroSearch::doClick(void* sender) {
  int32_t n = 0;
  if (sender == nameEdit) {
    name = osText().FoldCase(nameEdit->text());
  } else if (sender == memo) {
    notes.clear();
    memo->getLines(notes);
    notes.erase(std::remove_if(notes.begin(), notes.end(),
                               [](const std::string& s) { return osText().Trim(s).empty(); }),
                notes.end());
  } else if (sender == minEdit) {
    if (!osNumbers().StrToInt(minEdit->text(), n)) return;
    min = n;
  } else if (sender == maxEdit) {
    if (!osNumbers().StrToInt(maxEdit->text(), n)) return;
    max = n;
  } else {
    return;
  }
  if (onchange) onchange(this);
}

void TmicroSearch::doResize() {
  const int32_t W = ClientWidth();
  auto gp = [](int32_t v) { return osScreen().gp(v); };
  const int32_t inner = std::max(int32_t(0), W - gp(160) - gp(4));
  const int32_t A = std::max(int32_t(20), (inner - gp(40)) / 2);
  const int32_t gap = std::max(gp(40), inner - 2 * A);
  nameEdit->SetBounds(gp(100), gp(4), std::max(int32_t(20), W - gp(104)), gp(20));
  memo->SetBounds(gp(100), gp(28), std::max(int32_t(20), W - gp(104)), gp(56));
  minEdit->SetBounds(gp(160), gp(88), A, gp(20));
  maxEdit->SetBounds(gp(160) + A + gap, gp(88), A, gp(20));
}

void TmicroSearch::Paint(Tcanvas& canvas) {
  canvas.Brush.Color = TColor(osBlend().FadeColour(0x00FFFF, 0xFFFFFF, 85));
  canvas.Brush.Style = bsSolid;
  canvas.Pen.Color = TColor(0x808080);
  canvas.Rectangle(0, 0, ClientWidth(), ClientHeight());
  if (!fontman) return;
  TfontMan& f = *fontman;
  f.CaptionL(canvas, nameEdit, osText().wd("styles", "search on name"));
  canvas.Brush.Style = bsClear;
  int32_t y = memo->Top();
  for (const char* line : {"search on", "user-defined", "categories"}) {
    const std::string t = osText().wd("styles", line);
    f.TopTextOut(canvas, memo->Left() - osScreen().gp(4) - canvas.TextWidth(t), y, t);
    y += osScreen().gp(12);
  }
  f.CaptionL(canvas, minEdit, osText().wd("styles", "include style numbers from"));
  f.CaptionL(canvas, maxEdit, osText().wd("styles", "up to"));
}

void drawStyleListRow(Tcanvas& cv, const TRect& rect, TmicroLibraryItem& style, TmicroStyle& ms,
                      bool selected, int32_t pad) {
  cv.Brush.Style = bsSolid;
  cv.Brush.Color = TColor(selected ? osBlend().selColour : 0xFFFFFF);
  cv.FillRect(rect);
  int32_t x = rect.left + pad;
  auto textFont = [&] {
    cv.Font.Name = osScreen().ffontname;
    cv.Font.SetSize(osScreen().fontsize());
    cv.Font.Color = TColor(selected ? 0xFFFFFF : 0);
    cv.Brush.Style = bsClear;
  };
  textFont();
  if (fontman)
    fontman->VCentredText(cv, x, rect.top, rect.bottom, std::to_string(style.UserStyleNum));
  x += osScreen().gp(36);
  const TRect box{x, rect.top + osScreen().gp(2), x + osScreen().gp(72),
                  rect.bottom - osScreen().gp(2)};
  cv.Brush.Style = bsSolid;
  cv.Brush.Color = TColor(0xFFFFFF);
  ms.DrawPreview(cv, box, style, osScreen().getppmm());
  textFont();
  if (fontman)
    fontman->VCentredText(cv, box.right + osScreen().gp(8), rect.top, rect.bottom, style.name);
}

} // namespace korvane
