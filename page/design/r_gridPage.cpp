// The grid and edge text pages.
// Operations: gridSpacings, TgridPage (setP, doClick, Resize, Paint),
// TedgePage (setP, doClick, storeText, Resize, Paint).
#include "page/design/r_gridPage.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "foundation/r_messages.h"
#include "foundation/r_os_screen.h"
#include "foundation/r_os_text.h"
#include "page/design/r_textPages.h"
#include "page/model/ui/r_fontPanel.h"
#include "page/model/r_furniture.h"
#include "page/model/r_mapBox.h"
#include "platform/gdi/canvas.h"
#include "ui/controls/r_edit.h"
#include "ui/controls/r_edit_colour.h"
#include "ui/controls/r_edit_combo.h"
#include "ui/controls/r_edit_slider.h"

namespace korvane {

std::vector<int32_t> gridSpacings() {
  std::vector<int32_t> rows;
  int32_t v = 5, counter = 2;
  while (v <= 10000) {
    rows.push_back(v);
    v = counter % 3 == 0 ? int32_t(std::lround(v * 2.5)) : v * 2;
    ++counter;
  }
  return rows;
}

// ---------------------------------------------------------------------------
// TgridPage

TgridPage::TgridPage(Tcontrol* owner) : TZQcontrol(owner) {
  fontPanel = new TfontPanel(this);
  fontPanel->onchange = [this](TfontPanel* s) { doClick(s); };
  auto check = [this](const char* caption) {
    auto* c = new TcheckBox(this);
    c->setcaption(osText().wd("print", caption));
    c->onClick = [this](void* s) { doClick(s); };
    return c;
  };
  showGrid = check("show grid");
  autoSpacing = check("automatic grid spacing");
  auto colour = [this](const char* caption) {
    auto* b = new TcolourButton(this);
    b->setCaption(osText().wd("print", caption));
    b->onSelect = [this](void* s) { doClick(s); };
    return b;
  };
  gridColour = colour("grid colour");
  llColour = colour("lat/long font colour");
  opacitySlider = pageSlider(this, 0, 100, 1, 0, "%", false, [this](void* s) { doClick(s); });
  spacingBox = new TcomboBox(this);
  spacingBox->onClick = [this](void* s) { doClick(s); };
  for (int32_t v : gridSpacings()) spacingBox->add(std::to_string(v), v);
  SetBounds(0, 0, osScreen().gp(300), osScreen().gp(300));
  Resize();
}

TgridPage::~TgridPage() = default;

void TgridPage::setP(Tpageitem* value) {
  box = value;
  Tmapdata* m = box ? box->mapData.get() : nullptr;
  if (!m) return;
  fsetting = true;
  if (!m->gridfontname.empty()) fontPanel->fontname = m->gridfontname;
  fontPanel->size = m->gridfontht;
  fontPanel->colour = m->gridcolour;
  fontPanel->bold = m->gridbold;
  fontPanel->italic = m->griditalic;
  if (fontPanel->onResize) fontPanel->onResize(*fontPanel);
  const bool withFont = m->collarType >= c_numbered && m->collarType <= c_fullll;
  fontPanel->setEnable(withFont);
  gridColour->SetVisible(!withFont);
  showGrid->setchecked(m->withGrid);
  autoSpacing->setenabled(true);
  autoSpacing->setchecked(m->gridStep == 0);
  spacingBox->setEnabled(true);
  if (m->gridStep == 0)
    spacingBox->setselid(1000);
  else
    spacingBox->setselid(m->gridStep);
  opacitySlider->setPos(m->gridOpacity);
  opacitySlider->setEnable(showGrid->checked());
  llColour->setcoli(m->LLgridcolour);
  llColour->SetEnabled(m->collarType == c_fullll);
  gridColour->setcoli(m->gridcolour);
  fsetting = false;
  Invalidate();
}

void TgridPage::doClick(void* sender) {
  Tmapdata* m = box ? box->mapData.get() : nullptr;
  if (!m || fsetting) return;
  if (sender == fontPanel) {
    m->gridfontname = fontPanel->fontname;
    m->gridfontht = fontPanel->size;
    m->gridcolour = fontPanel->colour;
    m->gridbold = fontPanel->bold;
    m->griditalic = fontPanel->italic;
  } else if (sender == opacitySlider) {
    m->gridOpacity = int32_t(std::lround(opacitySlider->getPos()));
  } else if (sender == showGrid) {
    m->withGrid = showGrid->checked();
    opacitySlider->setEnable(m->withGrid);
    autoSpacing->setenabled(m->withGrid);
    spacingBox->setEnabled(m->withGrid && !autoSpacing->checked());
    Invalidate();
  } else if (sender == autoSpacing) {
    if (autoSpacing->checked()) {
      m->gridStep = 0;
    } else {
      m->gridStep = 1000;
      spacingBox->setselid(1000);
    }
    spacingBox->setEnabled(!autoSpacing->checked());
    Invalidate();
  } else if (sender == spacingBox) {
    if (spacingBox->getselId() > 0) m->gridStep = spacingBox->getselId();
  } else if (sender == gridColour) {
    if (gridColour->getcolI() >= 0) m->gridcolour = gridColour->getcolI();
  } else if (sender == llColour) {
    if (llColour->getcolI() >= 0) m->LLgridcolour = llColour->getcolI();
  } else {
    return;
  }
  if (onChange) onChange(this);
}

void TgridPage::Resize() {
  TZQcontrol::Resize();
  const int32_t W = Width(), w = std::max(0, W - osScreen().gp(8));
  fontPanel->SetBounds(osScreen().gp(4), osScreen().gp(20), w, fontPanel->naturalHeight());
  const int32_t y0 = osScreen().gp(20) + fontPanel->Height() + osScreen().gp(4);
  showGrid->SetBounds(osScreen().gp(4), y0, osScreen().gp(96), osScreen().gp(16));
  gridColour->SetBounds(osScreen().gp(104), y0, osScreen().gp(100), osScreen().gp(20));
  opacitySlider->SetBounds(osScreen().gp(104), y0 + osScreen().gp(28),
                           std::max(0, W - osScreen().gp(112)), osScreen().gp(12));
  autoSpacing->SetBounds(osScreen().gp(16), y0 + osScreen().gp(46),
                         std::max(0, W - osScreen().gp(16)), osScreen().gp(16));
  spacingBox->SetBounds(osScreen().gp(100), y0 + osScreen().gp(64), osScreen().gp(60),
                        osScreen().gp(20));
  llColour->SetBounds(osScreen().gp(4), y0 + osScreen().gp(92), osScreen().gp(150),
                      osScreen().gp(20));
}

void TgridPage::Paint(Tcanvas& canvas) {
  pageBackground(canvas, Width(), Height());
  pageCaption(canvas, osScreen().gp(4), osScreen().gp(4), osText().wd("print", "grid font"),
              fontPanel->enabled());
  pageCaption(canvas, osScreen().gp(4), opacitySlider->Top() - 2,
              osText().wd("print", "grid line opacity"), opacitySlider->enabled());
  pageCaption(canvas, osScreen().gp(4), spacingBox->Top() + 2, osText().wd("print", "grid spacing"),
              spacingBox->enabled());
  pageCaption(canvas, spacingBox->Left() + spacingBox->Width() + osScreen().gp(4),
              spacingBox->Top() + 2, "m", spacingBox->enabled());
  TZQcontrol::Paint(canvas);
}

// ---------------------------------------------------------------------------
// TedgePage

namespace {

std::string* edgeField(Tmapdata& m, int32_t index) {
  std::string* fields[6] = {&m.tltext, &m.tmtext, &m.trtext, &m.bltext, &m.bmtext, &m.brtext};
  return index >= 0 && index < 6 ? fields[index] : nullptr;
}

} // namespace

TedgePage::TedgePage(Tcontrol* owner) : TZQcontrol(owner) {
  fontPanel = new TfontPanel(this);
  fontPanel->onchange = [this](TfontPanel* s) { doClick(s); };
  tokenBox = new TcomboBox(this);
  tokenBox->onClick = [this](void* s) { doClick(s); };
  for (int32_t i = 0; i < 6; ++i) {
    texts[i] = new TeditPlus(this);
    texts[i]->onChange = [this, i](void*) {
      if (fsetting || !box) return;
      lastEdited = i;
      tokenBox->setEnabled(true);
      Tpageitem* target = box;
      const Tfurniture* page = box->furniture;
      typed.typed(texts[i], typeDelayMs, [this, i, target, page] { storeText(i, target, page); });
    };
  }
  SetBounds(0, 0, osScreen().gp(300), osScreen().gp(360));
  Resize();
}

TedgePage::~TedgePage() {
  typed.cancel();
}

void TedgePage::setP(Tpageitem* value) {
  typed.flush();
  box = value;
  Tmapdata* m = box ? box->mapData.get() : nullptr;
  if (!m) return;
  fsetting = true;
  for (int32_t i = 0; i < 6; ++i) texts[i]->setText(*edgeField(*m, i));
  if (!m->marginFont.empty()) fontPanel->fontname = m->marginFont;
  fontPanel->size = m->marginTextSize;
  fontPanel->colour = m->marginTextColour;
  fontPanel->bold = m->marginBold;
  fontPanel->italic = m->marginItalic;
  if (fontPanel->onResize) fontPanel->onResize(*fontPanel);
  fsetting = false;
  Invalidate();
}

void TedgePage::storeText(int32_t index, Tpageitem* target, const Tfurniture* page) {
  if (!target || (page && !pageHoldsBox(page, target)) || !target->mapData) return;
  *edgeField(*target->mapData, index) = texts[index]->text();
  log("edge text " + std::to_string(index) + " " + texts[index]->text());
  if (onChange) onChange(this);
}

void TedgePage::doClick(void* sender) {
  Tmapdata* m = box ? box->mapData.get() : nullptr;
  if (!m || fsetting) return;
  if (sender == fontPanel) {
    m->marginTextSize = fontPanel->size;
    m->marginBold = fontPanel->bold;
    m->marginItalic = fontPanel->italic;
    m->marginTextColour = fontPanel->colour;
    m->marginFont = fontPanel->fontname;
    if (onChange) onChange(this);
  } else if (sender == tokenBox) {
    const int32_t i = tokenBox->getIndex();
    if (i <= 0 || lastEdited < 0) return;
    const std::string token = tokenBox->Strings(i);
    tokenBox->setIndex(0);
    // Straight in at the caret: the user's clipboard stays as it was.
    texts[lastEdited]->insertAtCaret(token);
  }
}

void TedgePage::Resize() {
  TZQcontrol::Resize();
  const int32_t W = Width(), w = std::max(0, W - osScreen().gp(8));
  fontPanel->SetBounds(0, osScreen().gp(4), W, fontPanel->naturalHeight());
  const int32_t y = fontPanel->Top() + fontPanel->Height();
  tokenBox->SetBounds(osScreen().gp(4), y, w, osScreen().gp(20));
  if (tokenBox->Count() == 0) {
    const auto rows = pageTokenRows(osText().wd("print", "available tokens"));
    for (size_t i = 0; i < rows.size(); ++i) tokenBox->add(rows[i], int32_t(i));
    tokenBox->setIndex(0);
    tokenBox->setEnabled(rows.size() > 1);
  }
  for (int32_t i = 0; i < 6; ++i)
    texts[i]->SetBounds(osScreen().gp(4), y + osScreen().gp(40 + 37 * i), w, osScreen().gp(20));
}

void TedgePage::Paint(Tcanvas& canvas) {
  pageBackground(canvas, Width(), Height());
  const char* captions[6] = {"top left text",    "top centre text",    "top right text",
                             "bottom left text", "bottom centre text", "bottom right text"};
  for (int32_t i = 0; i < 6; ++i)
    pageCaption(canvas, osScreen().gp(4), texts[i]->Top() - osScreen().gp(15),
                osText().wd("print", captions[i]));
  TZQcontrol::Paint(canvas);
}

} // namespace korvane
