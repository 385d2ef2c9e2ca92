// The map collar page.
// Operations: mapInnerBox, saveMapInnerBox, TcollarPage (setP,
// updateButtons, doClick, doSaveBox, infoLines, Resize, Paint).
#include "page/design/r_collarPage.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "drawing/r_Data.h"
#include "drawing/r_Dra.h"
#include "foundation/r_baseGlobals.h"
#include "foundation/r_fileTypes.h"
#include "foundation/r_ini.h"
#include "foundation/r_messages.h"
#include "foundation/r_os_numbers.h"
#include "foundation/r_os_screen.h"
#include "foundation/r_os_text.h"
#include "foundation/r_units.h"
#include "page/design/r_pageEdits.h"
#include "page/model/r_furniture.h"
#include "page/model/r_mapBox.h"
#include "platform/core/pl_save.h"
#include "platform/gdi/canvas.h"
#include "ui/controls/r_edit.h"
#include "ui/controls/r_edit_colour.h"
#include "ui/controls/r_edit_combo.h"
#include "ui/controls/r_edit_slider.h"
#include "ui/frame/r_pick.h"

namespace korvane {

namespace {

constexpr const char* kCollarWords[4] = {"North", "East", "South", "West"};

} // namespace

bool mapInnerBox(const Tpageitem& box, TinnerBox& inner) {
  const Tmapdata* m = box.mapData.get();
  if (!m) return false;
  const double margin = m->marginmm();
  inner.widthmm = box.fwidth - 2 * margin;
  inner.heightmm = box.fheight - 2 * margin;
  m->getExtent(inner.widthmm, inner.heightmm, inner.minx, inner.miny, inner.maxx, inner.maxy);
  return std::isfinite(inner.minx) && std::isfinite(inner.miny) && std::isfinite(inner.maxx) &&
         std::isfinite(inner.maxy);
}

bool saveMapInnerBox(const Tpageitem& box, bool asDra, const std::string& filename,
                     std::string& why) {
  TinnerBox b;
  if (!mapInnerBox(box, b)) {
    why = "the map box has no extent";
    return false;
  }
  if (asDra) {
    TgobArray g;
    const Txyvalues ring{
        {b.minx, b.miny}, {b.minx, b.maxy}, {b.maxx, b.maxy}, {b.maxx, b.miny}, {b.minx, b.miny}};
    g.add(o_polyGon, ring);
    TwriteDra w;
    if (!w.write(g, filename)) {
      why = w.err().empty() ? "the drawing could not be written" : w.err();
      return false;
    }
    return true;
  }
  const std::string text = "minX = " + pageFixed(b.minx, 3) + "\nminY = " + pageFixed(b.miny, 3) +
                           "\nmaxX = " + pageFixed(b.maxx, 3) + "\nmaxY = " + pageFixed(b.maxy, 3) +
                           "\n";
  return platform::saveFileBytes(filename, text, why);
}

TcollarPage::TcollarPage(Tcontrol* owner) : TZQcontrol(owner) {
  typeBox = new TcomboBox(this);
  typeBox->onClick = [this](void* s) { doClick(s); };
  auto slider = [this](double min, double max, double step, int32_t dec, bool log,
                       const char* units) {
    return pageSlider(this, min, max, step, dec, units, log, [this](void* s) { doClick(s); });
  };

  borderSlider = slider(0.1, 5.0, 0.1, 1, true, "mm");
  frameSlider = slider(1.5, 10.0, 0.1, 1, false, "mm");
  collarSlider = slider(3.0, 25.0, 0.1, 1, true, "mm");
  opacitySlider = slider(5, 100, 1, 0, true, "%");
  colourBut = new TcolourButton(this);
  colourBut->setCaption(osText().wd("print", "Collar colour"));
  colourBut->onSelect = [this](void* s) { doClick(s); };
  saveBut = new TZQbutton(this);
  saveBut->setCaption(osText().wd("print", "Save current bounding box"));
  saveBut->onClick = [this](void*) { doSaveBox(); };
  chooseBoxFile = [this](std::string& filename) {
    TpopUpMenu3 menu(this);
    menu.add(osText().wd("print", "as DRA file"), 1);
    menu.add(osText().wd("print", "as text file"), 20);
    if (!menu.PopUpRight(saveBut)) return 0;
    const int32_t kind = menu.result;
    if (kind != 1 && kind != 20) return 0;
    Tpick pick;
    const int32_t type = kind == 1 ? file_dra : file_txt;
    if (!pick.Save(saveBut, type == file_dra ? "dra" : "txt", type)) return 0;
    filename = pick.filename();
    return kind;
  };
  onFailure = [](const std::string& what, const std::string& why) { pageReportFailure(what, why); };
  for (int32_t i = 0; i < 4; ++i) {
    words[i] = new Tedit(this);
    words[i]->setText(settings().wd(kCollarWords[i]));
    words[i]->onChange = [this](void* s) { doClick(s); };
  }
  SetBounds(0, 0, osScreen().gp(300), osScreen().gp(350));
  Resize();
}

TcollarPage::~TcollarPage() = default;

void TcollarPage::setP(Tpageitem* value) {
  box = value;
  Tmapdata* m = box ? box->mapData.get() : nullptr;
  if (!m) return;
  if (typeBox->Count() == 0) Resize();
  fsetting = true;
  typeBox->setselid(m->collarType);
  borderSlider->setPos(m->linewidth);
  frameSlider->setPos(m->framewidth);
  collarSlider->setPos(m->collarwidth);
  opacitySlider->setPos(double(m->opacity));
  colourBut->setcoli(m->collarcolour);
  for (int32_t i = 0; i < 4; ++i) words[i]->setText(settings().wd(kCollarWords[i]));
  fsetting = false;
  updateButtons();
  Invalidate();
}

void TcollarPage::updateButtons() {
  const int32_t t = box && box->mapData ? box->mapData->collarType : c_none;
  borderSlider->setEnable(t >= 1 && t <= 5);
  frameSlider->setEnable(t >= 2 && t <= 5);
  collarSlider->setEnable(t == 4 || t == 5);
  colourBut->SetEnabled(collarSlider->enabled());
  opacitySlider->setEnable(collarSlider->enabled());
  for (Tedit* w : words) w->setEnabled(t == 5);
}

void TcollarPage::doClick(void* sender) {
  Tmapdata* m = box ? box->mapData.get() : nullptr;
  if (!m || fsetting) return;
  for (int32_t i = 0; i < 4; ++i)
    if (sender == words[i]) {
      settings().writestring("words", kCollarWords[i], words[i]->text());
      settings().save();
      if (onChange) onChange(this);
      return;
    }
  if (sender == typeBox) {
    const int32_t id = typeBox->getselId();
    if (id < c_none || id > c_fullll) return;
    m->collarType = id;
    updateButtons();
  } else if (sender == borderSlider) {
    m->linewidth = borderSlider->getPos();
  } else if (sender == frameSlider) {
    m->framewidth = frameSlider->getPos();
  } else if (sender == collarSlider) {
    m->collarwidth = collarSlider->getPos();
  } else if (sender == opacitySlider) {
    m->opacity = int32_t(std::lround(opacitySlider->getPos()));
  } else if (sender == colourBut) {
    const int32_t c = colourBut->getcolI();
    if (c >= 0) m->collarcolour = c;
  } else {
    return;
  }
  Invalidate();
  if (onChange) onChange(this);
}

void TcollarPage::doSaveBox() {
  if (!box || !box->mapData) return;
  std::string filename;
  const int32_t kind = chooseBoxFile ? chooseBoxFile(filename) : 0;
  if ((kind != 1 && kind != 20) || filename.empty()) return;
  std::string why;
  if (saveMapInnerBox(*box, kind == 1, filename, why)) {
    log("collar box saved " + filename);
    return;
  }
  seterr(why);
  log("collar box not saved " + filename + ": " + why);
  if (onFailure)
    onFailure(osText().wd("print", "The bounding box could not be saved") + ": " + filename, why);
}

std::vector<std::string> TcollarPage::infoLines() const {
  TinnerBox b;
  if (!box || !mapInnerBox(*box, b)) return {};
  const double scale = box->mapData->scale;
  std::vector<std::string> lines;
  lines.push_back(osText().wd("print", "inner box") + ": " + pageFixed(b.widthmm, 2) + "mm x " +
                  pageFixed(b.heightmm, 2) + "mm");
  lines.push_back(osText().wd("print", "at current scale") + ": " +
                  pageFixed(b.widthmm * scale / 1000, 2) + "m x " +
                  pageFixed(b.heightmm * scale / 1000, 2) + "m");
  const int32_t dp = units ? units->appropriateDecPlaces(scale) : 1;
  lines.push_back("min X = " + osNumbers().DoubleToStr(b.minx, dp));
  lines.push_back("min Y = " + osNumbers().DoubleToStr(b.miny, dp));
  lines.push_back("max X = " + osNumbers().DoubleToStr(b.maxx, dp));
  lines.push_back("max Y = " + osNumbers().DoubleToStr(b.maxy, dp));
  return lines;
}

void TcollarPage::Resize() {
  TZQcontrol::Resize();
  const int32_t W = Width();
  typeBox->SetBounds(osScreen().gp(4), osScreen().gp(20), std::max(0, W - osScreen().gp(8)),
                     osScreen().gp(20));
  if (typeBox->Count() == 0) {
    const char* names[6] = {"no border",      "single line border", "simple frame",
                            "numbered frame", "full frame",         "full frame with lat/long"};
    for (int32_t i = 0; i < 6; ++i) typeBox->add(osText().wd("print", names[i]), i);
  }
  const int32_t sx = W - osScreen().gp(180) - osScreen().gp(6);
  borderSlider->SetBounds(sx, osScreen().gp(44), osScreen().gp(180), osScreen().gp(12));
  frameSlider->SetBounds(sx, osScreen().gp(64), osScreen().gp(180), osScreen().gp(12));
  colourBut->SetBounds(osScreen().gp(4), osScreen().gp(84), osScreen().gp(110), osScreen().gp(20));
  collarSlider->SetBounds(sx, osScreen().gp(108), osScreen().gp(180), osScreen().gp(12));
  opacitySlider->SetBounds(sx, osScreen().gp(128), osScreen().gp(180), osScreen().gp(12));
  infoBox = TRect{osScreen().gp(4), osScreen().gp(158), W, osScreen().gp(238)};
  const int32_t bw = osScreen().gp(170);
  saveBut->SetBounds(W - osScreen().gp(4) - bw, osScreen().gp(218), bw, osScreen().gp(20));
  for (int32_t i = 0; i < 4; ++i)
    words[i]->SetBounds(saveBut->Left(), osScreen().gp(248 + 24 * i), osScreen().gp(80),
                        osScreen().gp(20));
}

void TcollarPage::Paint(Tcanvas& canvas) {
  pageBackground(canvas, Width(), Height());
  pageCaption(canvas, osScreen().gp(4), osScreen().gp(4), osText().wd("print", "collar type"));
  const int32_t lx = osScreen().gp(4);
  pageCaption(canvas, lx, borderSlider->Top() - 2, osText().wd("print", "border"),
              borderSlider->enabled());
  pageCaption(canvas, lx, frameSlider->Top() - 2, osText().wd("print", "frame"),
              frameSlider->enabled());
  pageCaption(canvas, lx, collarSlider->Top() - 2, osText().wd("print", "collar"),
              collarSlider->enabled());
  pageCaption(canvas, lx, opacitySlider->Top() - 2, osText().wd("print", "opacity"),
              opacitySlider->enabled());
  const char* captions[4] = {"word for North", "word for East", "word for South", "word for West"};
  for (int32_t i = 0; i < 4; ++i)
    pageCaption(canvas, lx, words[i]->Top() + 2, osText().wd("print", captions[i]),
                words[i]->enabled());
  // The information box.
  canvas.Brush.Style = bsSolid;
  canvas.Brush.Color = TColor(appState().dlgColour);
  canvas.FillRect(infoBox);
  canvas.Font.Color = TColor(0xFF0000);
  canvas.Brush.Style = bsClear;
  const std::vector<std::string> lines = infoLines();
  for (size_t i = 0; i < lines.size(); ++i) {
    const int32_t y = infoBox.top + (i < 2 ? osScreen().gp(14) * int32_t(i)
                                           : osScreen().gp(30 + 14 * int32_t(i - 2)));
    canvas.TextOut(infoBox.left, y, lines[i]);
  }
  canvas.Font.Color = clBlack;
  canvas.Brush.Style = bsSolid;
  TZQcontrol::Paint(canvas);
}

} // namespace korvane
