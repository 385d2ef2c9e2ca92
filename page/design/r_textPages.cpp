// The text and rich-text box pages.
// Operations: pageTokenRows, the spacing conversions, TtextPage (setP,
// doClick, storeText, Resize, Paint), TrtfPage (setP, doClick, Resize, Paint).
#include "page/design/r_textPages.h"

#include <algorithm>
#include <cmath>

#include "foundation/r_messages.h"
#include "foundation/r_os_screen.h"
#include "foundation/r_os_text.h"
#include "page/model/ui/r_fontPanel.h"
#include "page/model/r_furniture.h"
#include "page/model/ui/r_rtfEdit.h"
#include "page/model/r_textBox.h"
#include "page/model/r_tokenMan.h"
#include "platform/gdi/canvas.h"
#include "ui/controls/r_edit.h"
#include "ui/controls/r_edit_combo.h"
#include "ui/controls/r_edit_slider.h"

namespace korvane {

std::vector<std::string> pageTokenRows(const std::string& heading) {
  std::vector<std::string> rows{heading};
  if (!tokenman) return rows;
  for (const std::string& line : tokenman->getAll()) {
    const size_t eq = line.find('=');
    const std::string name = line.substr(0, eq);
    if (!name.empty()) rows.push_back("<" + name + ">");
  }
  return rows;
}

int32_t lineSpacingToSlider(double spacing) {
  return int32_t(std::lround((spacing - 1) * 100));
}

double sliderToLineSpacing(double position) {
  return position / 100 + 1;
}

int32_t charSpacingToSlider(int32_t spacing) {
  return spacing + 100;
}

int32_t sliderToCharSpacing(double position) {
  return int32_t(std::lround(position)) - 100;
}

namespace {

std::vector<std::string> textSplitBars(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (;;) {
    const size_t bar = text.find('|', start);
    lines.push_back(text.substr(start, bar - start));
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
  return lines;
}

std::string textJoinBars(const std::vector<std::string>& lines) {
  std::string s;
  for (size_t i = 0; i < lines.size(); ++i) s += (i ? "|" : "") + lines[i];
  return s;
}

} // namespace

// ---------------------------------------------------------------------------
// TtextPage

TtextPage::TtextPage(Tcontrol* owner) : TZQcontrol(owner) {
  fontPanel = new TfontPanel(this);
  fontPanel->withJustify = true;
  fontPanel->withVjustify = true;
  fontPanel->onchange = [this](TfontPanel* s) { doClick(s); };
  tokenBox = new TcomboBox(this);
  tokenBox->onClick = [this](void* s) { doClick(s); };
  auto slider = [this](double min, double max) {
    return pageSlider(this, min, max, 1, 0, "%", false, [this](void* s) { doClick(s); });
  };

  lineSlider = slider(0, 100);
  charSlider = slider(100, 150);
  memo = new TMemoPlus(this);
  memo->onChange = [this](void*) {
    if (fsetting || !box) return;
    Tpageitem* target = box;
    const Tfurniture* page = box->furniture;
    typed.typed(memo, typeDelayMs, [this, target, page] { storeText(target, page); });
  };
  SetBounds(0, 0, osScreen().gp(300), osScreen().gp(400));
  Resize();
}

TtextPage::~TtextPage() {
  typed.cancel();
}

void TtextPage::setP(Tpageitem* value) {
  typed.flush();
  box = value;
  Ttextdata* t = box ? box->textData.get() : nullptr;
  if (!t) return;
  fsetting = true;
  memo->setList(textSplitBars(t->text));
  fsetting = false;
  fontPanel->colour = t->colour;
  fontPanel->size = t->size;
  fontPanel->bold = t->bold;
  fontPanel->italic = t->italic;
  fontPanel->hJustify = t->hjustify;
  fontPanel->vjustify = t->vjustify;
  if (!t->fontname.empty()) fontPanel->fontname = t->fontname;
  if (fontPanel->onResize) fontPanel->onResize(*fontPanel);
  lineSlider->setPos(lineSpacingToSlider(t->linespacing));
  charSlider->setPos(charSpacingToSlider(t->charSpacing));
  Invalidate();
}

void TtextPage::storeText(Tpageitem* target, const Tfurniture* page) {
  if (!target || (page && !pageHoldsBox(page, target)) || !target->textData) return;
  std::vector<std::string> lines;
  memo->getLines(lines);
  target->textData->text = textJoinBars(lines);
  log("text typed " + target->textData->text);
  if (onChange) onChange(this);
}

void TtextPage::doClick(void* sender) {
  Ttextdata* t = box ? box->textData.get() : nullptr;
  if (!t) return;
  if (sender == tokenBox) {
    const int32_t i = tokenBox->getIndex();
    if (i <= 0) return;
    const std::string token = tokenBox->Strings(i);
    tokenBox->setIndex(0);
    // Straight in at the caret: the user's clipboard stays as it was.
    memo->insertAtCaret(token);
    return;
  }
  if (sender == fontPanel) {
    t->colour = fontPanel->colour;
    t->bold = fontPanel->bold;
    t->italic = fontPanel->italic;
    t->hjustify = fontPanel->hJustify;
    t->vjustify = fontPanel->vjustify;
    t->fontname = fontPanel->fontname;
    if (fontPanel->size > 1) t->size = fontPanel->size;
  } else if (sender == lineSlider) {
    t->linespacing = sliderToLineSpacing(lineSlider->getPos());
  } else if (sender == charSlider) {
    t->charSpacing = sliderToCharSpacing(charSlider->getPos());
  } else {
    return;
  }
  if (onChange) onChange(this);
}

void TtextPage::Resize() {
  TZQcontrol::Resize();
  const int32_t W = Width(), H = Height(), w = std::max(0, W - osScreen().gp(8));
  fontPanel->SetBounds(osScreen().gp(4), osScreen().gp(16), w, fontPanel->naturalHeight());
  int32_t y = fontPanel->Top() + fontPanel->Height() + osScreen().gp(4);
  tokenBox->SetBounds(osScreen().gp(4), y, w, osScreen().gp(20));
  if (tokenBox->Count() == 0) {
    const auto rows = pageTokenRows(osText().wd("print", "available project and system tokens"));
    for (size_t i = 0; i < rows.size(); ++i) tokenBox->add(rows[i], int32_t(i));
    tokenBox->setIndex(0);
    tokenBox->setEnabled(rows.size() > 1);
  }
  y += osScreen().gp(26);
  lineSlider->SetBounds(W - osScreen().gp(104), y, osScreen().gp(80), osScreen().gp(12));
  y += osScreen().gp(18);
  charSlider->SetBounds(W - osScreen().gp(104), y, osScreen().gp(80), osScreen().gp(12));
  y += osScreen().gp(28);
  memo->SetBounds(osScreen().gp(4), y, w, std::max(osScreen().gp(40), H - y - osScreen().gp(4)));
}

void TtextPage::Paint(Tcanvas& canvas) {
  pageBackground(canvas, Width(), Height());
  pageCaption(canvas, osScreen().gp(4), osScreen().gp(2), osText().wd("style", "font"));
  pageCaption(canvas, osScreen().gp(4), memo->Top() - osScreen().gp(14),
              osText().wd("style", "text"));
  pageCaption(canvas, osScreen().gp(4), lineSlider->Top() - 2,
              osText().wd("style", "line spacing"));
  pageCaption(canvas, osScreen().gp(4), charSlider->Top() - 2,
              osText().wd("style", "character spacing"));
  TZQcontrol::Paint(canvas);
}

// ---------------------------------------------------------------------------
// TrtfPage

TrtfPage::TrtfPage(Tcontrol* owner) : TZQcontrol(owner) {
  editor = new TRtfEdit(this);
  editor->ftokens = pageTokenRows(osText().wd("print", "available project and system tokens"));
  editor->onChange = [this](TRtfEdit* e) { doClick(e); };
  // A formatting control changes the text as much as a key does.
  editor->onChangeParam = [this](TRtfEdit* e) { doClick(e); };
  SetBounds(0, 0, osScreen().gp(300), osScreen().gp(400));
  Resize();
}

TrtfPage::~TrtfPage() = default;

void TrtfPage::setP(Tpageitem* value) {
  box = value;
  if (!box || !box->rtfData) return;
  floading = true;
  try {
    editor->settext(box->rtfData->gettext());
  } catch (...) {
    log("Trtfpage.doClick error a");
  }
  floading = false;
}

void TrtfPage::doClick(void*) {
  if (floading || !box || !box->rtfData) return;
  try {
    box->rtfData->settext(editor->gettext());
  } catch (...) {
    log("Trtfpage error a");
    return;
  }
  if (onChange) onChange(this);
}

void TrtfPage::Resize() {
  TZQcontrol::Resize();
  const int32_t W = Width();
  editor->SetBounds(0, 0, W > 4 ? W - 4 : W, Height());
}

void TrtfPage::Paint(Tcanvas& canvas) {
  pageBackground(canvas, Width(), Height());
  TZQcontrol::Paint(canvas);
}

} // namespace korvane
