// The terrain shading options (see r_slopeOptions.h).
#include "utilities/terrain/r_slopeOptions.h"

#include <cmath>
#include <memory>

#include "foundation/r_baseGlobals.h"
#include "foundation/r_fileTypes.h"
#include "foundation/r_ini.h"
#include "foundation/r_messages.h"
#include "foundation/r_os_screen.h"
#include "foundation/r_os_text.h"
#include "graphics/r_Font.h"
#include "platform/gdi/canvas.h"
#include "terrain/r_slope.h"
#include "ui/controls/r_edit_colour.h"
#include "ui/controls/r_edit_combo.h"
#include "ui/controls/r_edit_filebtn.h"
#include "ui/controls/r_edit_slider.h"
#include "ui/controls/r_edit_tabs.h"
#include "utilities/terrain/r_terPanel.h"

namespace korvane {

namespace {

int32_t sg(int32_t v) {
  return osScreen().gp(v);
}

bSet slopeStyleTypes() {
  bSet s;
  s.set(file_terstyle);
  return s;
}

} // namespace

// ---- the pages' common part ----

TslopeBasePage::TslopeBasePage(Tcontrol* owner) : TZQcontrol(owner) {
  SetParent(owner);
  SetColor(TColorRef(appState().dlgColour));
  SetBounds(0, 0, sg(300), sg(230));
}

TcheckBox* TslopeBasePage::box(const std::string& caption) {
  auto* b = new TcheckBox(this);
  b->setcaption(osText().wd("utility", caption));
  b->setColour(appState().dlgColour);
  b->onClick = [this, b](void*) {
    if (!filling) doClick(b);
  };
  return b;
}

TsliderLite* TslopeBasePage::slider(double min, double max, double step, const std::string& units) {
  auto* s = new TsliderLite(this);
  s->min = min;
  s->max = max;
  s->setStep(step);
  s->units = units;
  s->backColour = appState().dlgColour;
  s->onChange = [this, s](void*) {
    if (!filling) doClick(s);
  };
  return s;
}

TcolourButton* TslopeBasePage::colour(const std::string& caption) {
  auto* b = new TcolourButton(this);
  b->setCaption(caption);
  b->onSelect = [this, b](void*) {
    if (!filling) doClick(b);
  };
  return b;
}

Tbutton* TslopeBasePage::button(const std::string& caption) {
  auto* b = new Tbutton(this);
  b->setCaption(osText().wd("utility", caption));
  b->onClick = [this, b](void*) { doClick(b); };
  return b;
}

void TslopeBasePage::setslope(Tslope* s) {
  fslope = s;
  if (!s) return;
  filling = true;
  fromModel();
  filling = false;
  UpdateButtons();
}

void TslopeBasePage::changed() {
  if (onChanged) onChanged(this);
}

void TslopeBasePage::Resize() {
  TZQcontrol::Resize();
  doResize();
}

void TslopeBasePage::doResize() {
  const int32_t w = Width();
  if (showBox) showBox->SetBounds(sg(4), sg(4), w - sg(4), sg(18));
  if (intensityBox) intensityBox->SetBounds(w / 2, sg(28), w / 2 - sg(4), sg(12));
}

void TslopeBasePage::caption(Tcanvas& canvas, const Tcontrol* c, const std::string& text) {
  if (!c || !c->Visible()) return;
  const bool on = c->Enabled() && !(dynamic_cast<const TsliderLite*>(c) &&
                                    !static_cast<const TsliderLite*>(c)->enabled());
  fontman->CaptionL(canvas, c, osText().wd("utility", text),
                    on ? int32_t(clBlack) : int32_t(clGray));
}

void TslopeBasePage::Paint(Tcanvas& canvas) {
  terFillDialog(*this, canvas);
  captions(canvas);
}

// ---- altitude ----

TaltPage::TaltPage(Tcontrol* owner) : TslopeBasePage(owner) {
  showBox = box("show altitude");
  intensityBox = slider(0, 100, 1, "%");
  const char* heights[] = {"150", "300", "450", "1000", "1500"};
  but[0] = colour(osText().wd("utility", "sea level and below"));
  but[1] = colour(osText().wd("utility", "above sea level"));
  for (int32_t i = 0; i < 5; ++i)
    but[i + 2] = colour(std::string(heights[i]) + "m " + osText().wd("utility", "and above"));
  for (int32_t i = 0; i < 7; ++i) but[i]->Tag = i;
  backBut = colour(osText().wd("utility", "Background colour"));
  saveBut = new r_edit::TsaveFileButton(this, "colours", file_terstyle, slopeStyleTypes());
  saveBut->setCaption(osText().wd("utility", "Save settings"));
  saveBut->onResult = [this](void*) {
    if (!saveBut->filename().empty()) saveSettings(saveBut->filename());
  };
  loadBut = new r_edit::TopenFileButton(this, "colours", file_terstyle, slopeStyleTypes());
  loadBut->setCaption(osText().wd("utility", "Load settings"));
  loadBut->onResult = [this](void*) {
    if (!loadBut->filename().empty()) loadSettings(loadBut->filename());
  };
  defaultBut = button("Default settings");
}

void TaltPage::fromModel() {
  const int32_t c[7] = {fslope->mMinus0, fslope->m0,    fslope->m150, fslope->m300,
                        fslope->m450,    fslope->m1000, fslope->m1500};
  showBox->setchecked(fslope->withalt);
  intensityBox->setPos(fslope->altPercent);
  for (int32_t i = 0; i < 7; ++i) but[i]->setcoli(c[i]);
  backBut->setcoli(fslope->backColour);
}

void TaltPage::UpdateButtons() {
  const bool on = fslope && fslope->withalt;
  for (TcolourButton* b : but) b->setEnabled(on);
  intensityBox->setEnable(on);
  backBut->setEnabled(!on);
  Invalidate();
}

bool TaltPage::saveSettings(const std::string& file) {
  if (!fslope) return false;
  TZQini ini(file);
  ini.EraseSection("slope");
  fslope->saveToIni(ini, "slope");
  if (!ini.save()) {
    log("cannot write " + file + ": " + ini.err());
    return false;
  }
  return true;
}

void TaltPage::loadSettings(const std::string& file) {
  if (!fslope) return;
  {
    TZQini ini(file, true);
    fslope->loadfromIni(ini, "slope");
  }
  setslope(fslope);
  changed();
}

void TaltPage::loadDefaults() {
  if (!fslope) return;
  fslope->LoadDefault();
  setslope(fslope);
  changed();
}

void TaltPage::doClick(void* sender) {
  if (!fslope) return;
  if (sender == defaultBut) {
    loadDefaults();
    return;
  }
  if (sender == showBox) {
    fslope->withalt = showBox->checked();
    UpdateButtons();
  } else if (sender == intensityBox) {
    fslope->altPercent = uint32_t(std::max(0, intensityBox->getPosi()));
  } else if (sender == backBut) {
    fslope->backColour = backBut->getcolI();
  } else if (auto* b = dynamic_cast<TcolourButton*>(static_cast<Tcontrol*>(sender))) {
    int32_t* field[7] = {&fslope->mMinus0, &fslope->m0,    &fslope->m150, &fslope->m300,
                         &fslope->m450,    &fslope->m1000, &fslope->m1500};
    if (b->Tag < 0 || b->Tag > 6) return;
    *field[b->Tag] = b->getcolI();
  } else {
    return;
  }
  changed();
}

void TaltPage::doResize() {
  TslopeBasePage::doResize();
  const int32_t w = Width(), bw = sg(150);
  for (int32_t i = 0; i < 7; ++i) but[i]->SetBounds(sg(24), sg(46 + 22 * i), bw, sg(20));
  backBut->SetBounds(sg(24), sg(200), bw, sg(20));
  const int32_t rw = sg(110);
  defaultBut->SetBounds(w - sg(4) - rw, sg(156), rw, sg(20));
  loadBut->SetBounds(w - sg(4) - rw, sg(178), rw, sg(20));
  saveBut->SetBounds(w - sg(4) - rw, sg(200), rw, sg(20));
}

void TaltPage::captions(Tcanvas& canvas) {
  caption(canvas, intensityBox, "altitude intensity");
}

// ---- slope ----

TslopePage::TslopePage(Tcontrol* owner) : TslopeBasePage(owner) {
  showBox = box("show slope");
  intensityBox = slider(0, 100, 1, "%");
  directionBox = box("with direction");
  colourBut = colour(osText().wd("utility", "Choose shadow colour"));
}

void TslopePage::fromModel() {
  showBox->setchecked(fslope->withSlope);
  directionBox->setchecked(fslope->withSlopePlus);
  intensityBox->setPos(fslope->slopePercent);
  colourBut->setcoli(fslope->slopeColour);
}

void TslopePage::UpdateButtons() {
  const bool on = fslope && fslope->withSlope;
  intensityBox->setEnable(on);
  directionBox->setenabled(on);
  colourBut->setEnabled(on);
  Invalidate();
}

void TslopePage::doClick(void* sender) {
  if (!fslope) return;
  if (sender == showBox) {
    fslope->withSlope = showBox->checked();
    UpdateButtons();
  } else if (sender == directionBox) {
    fslope->withSlopePlus = showBox->checked() && directionBox->checked();
  } else if (sender == intensityBox) {
    fslope->slopePercent = uint32_t(std::max(0, intensityBox->getPosi()));
  } else if (sender == colourBut) {
    fslope->slopeColour = colourBut->getcolI();
  } else {
    return;
  }
  changed();
}

void TslopePage::doResize() {
  TslopeBasePage::doResize();
  directionBox->SetBounds(sg(24), sg(48), Width() - sg(24), sg(18));
  colourBut->SetBounds(sg(24), sg(68), sg(150), sg(20));
}

void TslopePage::captions(Tcanvas& canvas) {
  caption(canvas, intensityBox, "slope intensity");
}

// ---- contours ----

TcontourPage::TcontourPage(Tcontrol* owner) : TslopeBasePage(owner) {
  showBox = box("show contours");
  intensityBox = slider(0, 100, 1, "%");
  colourBut = colour(osText().wd("utility", "Contour colour"));
  spaceBox = new TcomboBox(this);
  spaceBox->onClick = [this](void*) {
    if (!filling) doClick(spaceBox);
  };
}

void TcontourPage::fromModel() {
  if (spaceBox->Items().empty()) {
    for (int32_t m : {1, 2, 5, 10, 20, 25, 50, 100}) spaceBox->add(std::to_string(m) + "m", m);
    ++fills;
  }
  showBox->setchecked(fslope->withContours);
  intensityBox->setPos(fslope->contourPercent);
  colourBut->setcoli(fslope->contour);
  // A spacing the list does not hold leaves the list as it is.
  spaceBox->setselid(int32_t(fslope->contourSpacing));
}

void TcontourPage::UpdateButtons() {
  const bool on = fslope && fslope->withContours;
  intensityBox->setEnable(on);
  colourBut->setEnabled(on);
  spaceBox->setEnabled(on);
  Invalidate();
}

void TcontourPage::doClick(void* sender) {
  if (!fslope) return;
  if (sender == showBox) {
    fslope->withContours = showBox->checked();
    UpdateButtons();
  } else if (sender == intensityBox) {
    fslope->contourPercent = uint32_t(std::max(0, intensityBox->getPosi()));
  } else if (sender == colourBut) {
    fslope->contour = colourBut->getcolI();
  } else if (sender == spaceBox) {
    const int32_t id = spaceBox->getselId();
    if (id <= 0) return;
    fslope->contourSpacing = uint32_t(id);
  } else {
    return;
  }
  changed();
}

void TcontourPage::doResize() {
  TslopeBasePage::doResize();
  const int32_t w = Width();
  colourBut->SetBounds(sg(24), sg(48), sg(150), sg(20));
  spaceBox->SetBounds(w / 2, sg(72), w / 2 - sg(4), sg(20));
}

void TcontourPage::captions(Tcanvas& canvas) {
  caption(canvas, intensityBox, "contour intensity");
  caption(canvas, spaceBox, "contour vertical spacing");
}

// ---- catchment ----

TcatchPage::TcatchPage(Tcontrol* owner) : TslopeBasePage(owner) {
  showBox = box("show catchment");
  intensityBox = slider(0, 100, 1, "%");
}

void TcatchPage::fromModel() {
  showBox->setchecked(fslope->withDirection);
  intensityBox->setPos(fslope->directionPercent);
}

void TcatchPage::UpdateButtons() {
  intensityBox->setEnable(fslope && fslope->withDirection);
  Invalidate();
}

void TcatchPage::doClick(void* sender) {
  if (!fslope) return;
  if (sender == showBox) {
    fslope->withDirection = showBox->checked();
    UpdateButtons();
  } else if (sender == intensityBox) {
    fslope->directionPercent = uint32_t(std::max(0, intensityBox->getPosi()));
  } else {
    return;
  }
  changed();
}

void TcatchPage::captions(Tcanvas& canvas) {
  caption(canvas, intensityBox, "catchment intensity");
}

// ---- ridges ----

TforcePage::TforcePage(Tcontrol* owner) : TslopeBasePage(owner) {
  showBox = box("show ridges and valleys");
  intensityBox = slider(0, 100, 1, "%");
  spaceBox = slider(0.4, 5.0, 0.1, "mm");
  spaceBox->setDec(1);
  slopeBox = slider(0, 5.0, 1, "\xC2\xB0");
  limitBox = slider(0, 100, 1, "%");
  for (TsliderLite* s : {intensityBox, spaceBox, slopeBox, limitBox}) s->rightMargin = sg(44);
}

void TforcePage::fromModel() {
  showBox->setchecked(fslope->withForce);
  intensityBox->setPos(fslope->forcePercent);
  spaceBox->setPos(fslope->forceSpacingMM);
  slopeBox->setPos(fslope->forceMinSlope);
  limitBox->setPos(fslope->forceLimit);
}

void TforcePage::UpdateButtons() {
  const bool on = fslope && fslope->withForce;
  for (TsliderLite* s : {intensityBox, spaceBox, slopeBox, limitBox}) s->setEnable(on);
  Invalidate();
}

void TforcePage::doClick(void* sender) {
  if (!fslope) return;
  if (sender == showBox) {
    fslope->withForce = showBox->checked();
    UpdateButtons();
  } else if (sender == intensityBox) {
    fslope->forcePercent = uint32_t(std::max(0, intensityBox->getPosi()));
  } else if (sender == spaceBox) {
    fslope->forceSpacingMM = spaceBox->getPos();
  } else if (sender == slopeBox) {
    fslope->forceMinSlope = slopeBox->getPos();
  } else if (sender == limitBox) {
    fslope->forceLimit = uint32_t(std::max(0, limitBox->getPosi()));
  } else {
    return;
  }
  changed();
}

void TforcePage::doResize() {
  TslopeBasePage::doResize();
  const int32_t w = Width();
  spaceBox->SetBounds(w / 2, sg(48), w / 2 - sg(4), sg(12));
  slopeBox->SetBounds(w / 2, sg(68), w / 2 - sg(4), sg(12));
  limitBox->SetBounds(w / 2, sg(88), w / 2 - sg(4), sg(12));
}

void TforcePage::captions(Tcanvas& canvas) {
  caption(canvas, intensityBox, "intensity");
  caption(canvas, spaceBox, "sample spacing");
  caption(canvas, slopeBox, "minimum slope");
  caption(canvas, limitBox, "fineness");
}

// ---- the panel ----

TslopeOptions::TslopeOptions(Tcontrol* owner) : TZQcontrol(owner) {
  SetParent(owner);
  SetColor(TColorRef(appState().dlgColour));
  withsave = true;
  if (!slope) slope = std::make_unique<Tslope>();
  auto mkButton = [this](const std::string& caption) {
    auto* b = new Tbutton(this);
    b->setCaption(caption);
    b->onClick = [this, b](void*) { doClick(b); };
    return b;
  };
  updateBut = mkButton(osText().wd("utility", "Update"));
  saveBut = mkButton(osText().wd("utility", "Save as"));
  tabs = new Ttabs(this);
  tabs->SetColor(TColorRef(appState().dlgColour));
  const char* names[] = {"altitude", "slope", "contour", "catchment", "ridges"};
  Ttab* first = nullptr;
  for (int32_t id = 1; id <= 5; ++id) {
    Ttab* t = tabs->add(osText().wd("surface", names[id - 1]), id);
    if (!first) first = t;
    t->onNeedPage = [this](void* sender) {
      auto* tab = static_cast<Ttab*>(sender);
      TslopeBasePage* p = nullptr;
      switch (tab->id) {
      case 1:
        p = altPage = new TaltPage(this);
        break;
      case 2:
        p = slopepage = new TslopePage(this);
        break;
      case 3:
        p = contourPage = new TcontourPage(this);
        break;
      case 4:
        p = catchPage = new TcatchPage(this);
        break;
      default:
        p = forcepage = new TforcePage(this);
        break;
      }
      p->onChanged = [this](void* s) { doChanged(s); };
      tab->setPage(p);
    };
  }
  tabs->onTab = [this](void* sender) { doClick(sender); };
  SetBounds(0, 0, sg(300), sg(270));
  onResize = [this](Tcontrol&) { doResize(); };
  doResize();
  tabs->setSel(first);
}

TslopeOptions::~TslopeOptions() = default;

void TslopeOptions::Resize() {
  TZQcontrol::Resize();
  doResize();
}

TslopeBasePage* TslopeOptions::page(int32_t id) const {
  switch (id) {
  case 1:
    return altPage;
  case 2:
    return slopepage;
  case 3:
    return contourPage;
  case 4:
    return catchPage;
  case 5:
    return forcepage;
  default:
    return nullptr;
  }
}

void TslopeOptions::selectTab(int32_t id) {
  tabs->setid(id);
}

void TslopeOptions::doClick(void* sender) {
  if (sender == updateBut) {
    if (onNeedUpdate) onNeedUpdate(slope.get());
    updateBut->setEnabled(false);
    saveBut->setEnabled(true);
    return;
  }
  if (sender == saveBut) {
    if (onSave) onSave(this);
    return;
  }
  auto* tab = static_cast<Ttab*>(sender);
  if (!tab) return;
  if (TslopeBasePage* p = page(tab->id)) p->setslope(slope.get());
}

void TslopeOptions::doChanged(void* sender) {
  if (onChanged) onChanged(sender);
  updateBut->setEnabled(true);
  saveBut->setEnabled(false);
}

void TslopeOptions::setWithSave(bool on) {
  withsave = on;
  doResize();
}

void TslopeOptions::doResize() {
  if (!tabs || !saveBut) return;
  const int32_t W = Width(), H = Height(), bw = sg(80);
  tabs->SetBounds(0, 0, W, std::max(0, H - sg(24)));
  saveBut->SetVisible(withsave);
  int32_t right = W - sg(4);
  if (withsave) {
    saveBut->SetBounds(right - bw, H - sg(24), bw, sg(20));
    right -= bw + sg(4);
  }
  updateBut->SetBounds(right - bw, H - sg(24), bw, sg(20));
}

} // namespace korvane
