#include "layers/ui/r_layerPageFiles.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "foundation/r_baseGlobals.h"
#include "foundation/r_checked.h"
#include "foundation/r_fileTypes.h"
#include "foundation/r_object.h"
#include "foundation/r_os_files.h"
#include "foundation/r_os_filetypes.h"
#include "foundation/r_os_numbers.h"
#include "foundation/r_os_screen.h"
#include "foundation/r_os_text.h"
#include "graphics/r_Font.h"
#include "layers/r_layer.h"
#include "layers/r_layerFile.h"
#include "layers/r_layers_stack.h"
#include "platform/gdi/canvas.h"
#include "raster/r_imageMan.h"
#include "ui/controls/r_edit_colour.h"
#include "ui/controls/r_edit_combo.h"
#include "ui/controls/r_edit_slider.h"
#include "platform/core/text_case.h"

namespace korvane {

std::function<TpredefinedOptions*(Tlayer& layer)> predefinedOptionsOf;
std::function<bool(int32_t libraryCode)> UKdataPresent;

namespace {

// The name less as many leading characters as the folder has.
std::string pfRelative(const std::string& name, const std::string& folder) {
  return name.size() > folder.size() ? name.substr(folder.size()) : name;
}

bool pfDataPresent(int32_t code) {
  return UKdataPresent && UKdataPresent(code);
}

} // namespace

// ===========================================================================
// Files page

TfilesPage::TfilesPage(Tcontrol* owner) : TZQcontrol(owner) {
  withBackground = true;
  colour = appState().dlgColour;
  fList = new TlistBox(this);
  fList->SetColor(TColorRef(appState().dlgColour));
  fList->onClick = [this](Tcontrol&) { doClick(fList); };
  auto button = [this](const std::string& caption, int32_t option, const std::string& hint) {
    auto* b = new Tbutton(this);
    b->option = option;
    b->setCaption(caption);
    if (!hint.empty()) {
      b->SetHint(hint);
      b->SetShowHint(true);
    }
    b->onClick = [this](void* sender) { doClick(sender); };
    return b;
  };
  changeBut = button(osText().wd("layer", "Change files"), but_normal, "");
  upBut = button("", but_up, osText().wd("layer", "Move file up drawing order"));
  downBut = button("", but_down, osText().wd("layer", "Move file down drawing order"));
  delBut = button(osText().wd("layer", "Remove"), but_normal, "");
  onResize = [this](Tcontrol&) {
    if (flayer) layout();
  };
}

TfilesPage::~TfilesPage() = default;

void TfilesPage::fill() {
  fList->Clear();
  asDir = flayer->imageDir != nullptr;
  if (asDir) {
    dir = flayer->imageDir->directory();
    if (!dir.empty() && dir.back() != '/') dir += '/';
    for (int32_t i = 0; i < flayer->imageDir->count(); ++i)
      fList->add(pfRelative(flayer->imageDir->fileName(i), dir), i);
  } else if (!flayer->valid) {
    if (flayer->missingFiles)
      for (const std::string& n : *flayer->missingFiles) fList->add(n, 0);
  } else if (flayer->getcount() > 0) {
    dir = osFiles().ExtractFilePath(flayer->getItem(0)->filename());
    for (int32_t i = 0; i < flayer->getcount(); ++i)
      fList->add(pfRelative(flayer->getItem(i)->filename(), dir), i);
  }
}

void TfilesPage::setLayer(Tlayer* layer) {
  if (!layer || layer == flayer) return;
  flayer = layer;
  fill();
  fList->scrollToTop();
  layout();
  refreshButtons();
}

void TfilesPage::refreshButtons() {
  if (!flayer || asDir) {
    for (Tbutton* b : {changeBut, upBut, downBut, delBut}) b->SetVisible(false);
    return;
  }
  for (Tbutton* b : {changeBut, upBut, downBut, delBut}) b->SetVisible(flayer->valid);
  const int32_t sel = fList->ItemIndex(), n = fList->Count();
  upBut->setEnabled(sel > 0);
  downBut->setEnabled(sel >= 0 && sel < n - 1);
  const bool canRemove = flayer->getcount() > 1 && sel >= 0;
  delBut->setEnabled(canRemove);
  if (canRemove) {
    delBut->SetHint("Remove \"" + fList->Strings(sel) + "\" from the layer");
    delBut->SetShowHint(true);
  } else {
    delBut->SetHint("");
    delBut->SetShowHint(false);
  }
}

void TfilesPage::layout() {
  const bool valid = flayer && flayer->valid && !asDir;
  const int32_t top = osScreen().gp(50);
  upBut->setBounds(osScreen().gp(4), top, osScreen().gp(20), osScreen().gp(20));
  downBut->setBounds(osScreen().gp(26), top, osScreen().gp(20), osScreen().gp(20));
  delBut->setBounds(osScreen().gp(4), osScreen().gp(74));
  changeBut->setBoundsR(ClientWidth() - osScreen().gp(4), ClientHeight() - osScreen().gp(24));
  int32_t left = osScreen().gp(50);
  if (delBut->Width() > osScreen().gp(42)) left = delBut->Width() + osScreen().gp(8);
  if (!valid) left = osScreen().gp(4);
  const int32_t bottom =
      valid ? ClientHeight() - osScreen().gp(28) : ClientHeight() - osScreen().gp(4);
  fList->setbounds(left, top, ClientWidth() - osScreen().gp(4) - left, bottom - top);
}

void TfilesPage::doClick(void* sender) {
  if (flayer) {
    const int32_t sel = fList->ItemIndex();
    if (sender == upBut && sel > 0) {
      if (flayer->moveUp(sel)) {
        const std::string a = fList->Strings(sel), b = fList->Strings(sel - 1);
        fList->SetString(sel - 1, a);
        fList->SetString(sel, b);
        fList->SetItemIndex(sel - 1);
      }
      refreshButtons();
    } else if (sender == downBut && sel >= 0 && sel < fList->Count() - 1) {
      if (flayer->moveDown(sel)) {
        const std::string a = fList->Strings(sel), b = fList->Strings(sel + 1);
        fList->SetString(sel + 1, a);
        fList->SetString(sel, b);
        fList->SetItemIndex(sel + 1);
      }
      refreshButtons();
    } else if (sender == delBut && sel >= 0 && flayer->getcount() > 1) {
      flayer->delete_(sel);
      fList->Delete(sel);
      fList->SetItemIndex(-1);
      refreshButtons();
    } else if (sender == fList) {
      refreshButtons();
    } else if (sender == changeBut) {
      runChooser();
    } else if (sender == dlg && dlg && lb) {
      // Before the chooser shows: the folder's files of the layer's type,
      // the layer's own files selected.
      TStrings names;
      osFiles().ShortFileList(dir, osFileTypes().getEXT(flayer->ftype), names);
      std::sort(names.begin(), names.end());
      lb->Clear();
      for (const std::string& n : names) {
        const int32_t row = lb->add(n, 0);
        for (int32_t i = 0; i < flayer->getcount(); ++i)
          if (osFiles().ExtractFileName(flayer->getItem(i)->filename()) == n) {
            if (lb->MultiSelect())
              lb->SetSelected(row, true);
            else
              lb->SetItemIndex(row);
          }
      }
    }
  }
  if (onChange) onChange(this);
}

void TfilesPage::runChooser() {
  const bool wms = flayer->ftype == file_wms;
  TZQdlg d(nullptr);
  auto* chooser = new TlistBox(nullptr);
  chooser->SetBounds(0, 0, osScreen().gp(300), osScreen().gp(350));
  chooser->SetMultiSelect(!wms);
  dlg = &d;
  lb = chooser;
  d.SetCaption(osText().wd("layer", wms ? "Choose file" : "Choose files"));
  d.lowercaption = dir;
  d.onPreShow = [this](void*) { doClick(dlg); };
  d.onResult = [this](void* sender) { doChangeFiles(sender); };
  d.showModal(chooser);
  lb = nullptr;
  dlg = nullptr;
  delete chooser;
}

void TfilesPage::doChangeFiles(void* /*sender*/) {
  if (!flayer || !lb) return;
  TStrings chosen;
  for (int32_t i = 0; i < lb->Count(); ++i) {
    const bool on = lb->MultiSelect() ? lb->Selected(i) : i == lb->ItemIndex();
    if (on) chosen.push_back(dir + lb->Strings(i));
  }
  // OK with nothing chosen keeps the layer's files: a layer without files is
  // not something the other pages or the editor can show.
  if (chosen.empty()) return;
  flayer->changeFiles(chosen);
  Tlayer* l = flayer;
  flayer = nullptr;
  setLayer(l);
  Invalidate();
}

void TfilesPage::Paint(Tcanvas& canvas) {
  TZQcontrol::Paint(canvas);
  if (!flayer) return;
  canvas.Brush.Color = TColor(appState().dlgColour);
  canvas.Brush.Style = bsSolid;
  canvas.FillRect(ClientRect());
  canvas.Brush.Style = bsClear;
  canvas.Font.Name = osScreen().ffontname;
  canvas.Font.SetSize(osScreen().fontsize());
  canvas.Font.Color = clBlack;
  if (!flayer->valid && !asDir) {
    canvas.TextOut(osScreen().gp(4), osScreen().gp(4), osText().wd("layer", "Missing files"));
    return;
  }
  const std::string ext = asciiUpper(osFileTypes().getEXT(flayer->ftype));
  const int32_t n = flayer->getcount();
  canvas.TextOut(osScreen().gp(4), osScreen().gp(4),
                 n == 1
                     ? "1 " + osText().wd("layer", "file of type") + " " + ext
                     : std::to_string(n) + " " + osText().wd("layer", "files of type") + " " + ext);
  canvas.TextOut(osScreen().gp(4), osScreen().gp(20), osFileTypes().fileDescription(flayer->ftype));
  canvas.Font.Color = clBlue;
  canvas.TextOut(osScreen().gp(4), osScreen().gp(36),
                 osScreen().shortenedFilename(canvas, ClientWidth() - osScreen().gp(8), dir));
}

// ===========================================================================
// Predefined page

TpredefinedPage::TpredefinedPage(Tcontrol* owner) : TZQcontrol(owner) {
  withBackground = true;
  colour = appState().dlgColour;
  auto box = [this](const std::string& caption) {
    auto* b = new TcheckBox(this);
    b->setcaption(caption);
    b->onClick = [this](void* sender) { doClick(sender); };
    b->Hide();
    return b;
  };
  terBox = box("show 3D terrain (can be slow for large extents)");
  contourBox = box("show contours");
  shadeBox = box("show slope shading");
  extraBox = box("show Open Map legacy features");
  forestBox = box("show National Forest Inventory");
  roadsBox = box("show forestry roads");
  idBox = box("show Land Registry IDs");
  textBox = box("show text labels");
  contourEdit = new Tedit(this);
  contourEdit->onChange = [this](void* sender) { doClick(sender); };
  contourEdit->Hide();
  auto slider = [this](double lo, double hi) {
    auto* s = new TsliderLite(this);
    s->min = lo;
    s->max = hi;
    s->setStep(1);
    s->units = "%";
    s->onChange = [this](void* sender) { doClick(sender); };
    s->Hide();
    return s;
  };
  shadeEdit = slider(0, 100);
  zoomBox = slider(50, 250);
}

TpredefinedPage::~TpredefinedPage() = default;

void TpredefinedPage::setLayer(Tlayer* layer) {
  if (!layer || layer == flayer) return;
  flayer = layer;
  for (Tcontrol* c :
       std::initializer_list<Tcontrol*>{terBox, contourBox, shadeBox, extraBox, forestBox, roadsBox,
                                        idBox, textBox, contourEdit, shadeEdit, zoomBox})
    c->Hide();
  predefined = layer->predefined;
  po = predefinedOptionsOf ? predefinedOptionsOf(*layer) : nullptr;
  if (!po) return;
  const int32_t x = osScreen().gp(20), y = osScreen().gp(8), w = osScreen().gp(200),
                h = osScreen().gp(18);
  auto show = [](TcheckBox* b, bool value, int32_t l, int32_t t, int32_t width, int32_t height) {
    b->setchecked(value);
    b->SetBounds(l, t, width, height);
    b->Show();
  };
  switch (predefined) {
  case os_openmap:
  case os_vectormaplocal:
    show(extraBox, po->withExtra, x, y, w, h);
    show(forestBox, po->withForest, x, y + osScreen().gp(24), w, h);
    show(roadsBox, po->withForestRoads, x, y + osScreen().gp(48), w, h);
    extraBox->setenabled(pfDataPresent(os_extra));
    forestBox->setenabled(pfDataPresent(uk_forest));
    roadsBox->setenabled(pfDataPresent(uk_forestroads));
    break;
  case os_terrain:
  case ni_ter:
    show(contourBox, po->withContours, x + osScreen().gp(20), y, osScreen().gp(180), h);
    contourEdit->setText(osNumbers().DoubleToStringUK(po->contourSpacing, 2));
    contourEdit->SetBounds(x + osScreen().gp(80), y + osScreen().gp(20), osScreen().gp(60),
                           osScreen().gp(20));
    contourEdit->Show();
    show(shadeBox, po->withShade, x + osScreen().gp(20), y + osScreen().gp(68), osScreen().gp(180),
         h);
    shadeEdit->setPos(po->shadeIntensity);
    shadeEdit->SetBounds(x + osScreen().gp(80), y + osScreen().gp(88), osScreen().gp(100),
                         osScreen().gp(12));
    shadeEdit->Show();
    enableTerrain();
    break;
  case os_online:
    zoomBox->setPos(po->zoomFactor * 100);
    zoomBox->SetBounds(x + osScreen().gp(100), y, osScreen().gp(200), osScreen().gp(12));
    zoomBox->Show();
    break;
  case os_zoomStack:
    show(textBox, po->withText, x, y, w, h);
    break;
  case uk_landregistry:
    show(idBox, po->withLandRegIds, x, y, w, h);
    break;
  case uk_forest:
    show(roadsBox, po->withForestRoads, x, y, w, h);
    roadsBox->setenabled(pfDataPresent(uk_forestroads));
    break;
  default:
    break;
  }
  Invalidate();
}

void TpredefinedPage::enableTerrain() {
  const bool terrain = predefined == os_terrain || predefined == ni_ter ||
                       (terBox->enabled() && terBox->checked() && terBox->Visible());
  contourBox->setenabled(terrain);
  shadeBox->setenabled(terrain);
  contourEdit->setEnabled(contourBox->enabled() && contourBox->checked());
  shadeEdit->setEnable(shadeBox->enabled() && shadeBox->checked());
  Invalidate();
}

void TpredefinedPage::doClick(void* sender) {
  if (po) {
    if (sender == terBox) po->withTer = terBox->checked();
    if (sender == contourBox) po->withContours = contourBox->checked();
    if (sender == shadeBox) po->withShade = shadeBox->checked();
    if (sender == extraBox) po->withExtra = extraBox->checked();
    if (sender == forestBox) po->withForest = forestBox->checked();
    if (sender == roadsBox) po->withForestRoads = roadsBox->checked();
    if (sender == idBox) po->withLandRegIds = idBox->checked();
    if (sender == textBox) po->withText = textBox->checked();
    if (sender == contourEdit) {
      double v = 0;
      if (osNumbers().StrToDoubleUK(contourEdit->text(), v)) po->contourSpacing = v;
    }
    if (sender == shadeEdit) po->shadeIntensity = int32_t(std::lround(shadeEdit->getPos()));
    if (sender == zoomBox) po->zoomFactor = zoomBox->getPos() / 100;
    if (sender == terBox || sender == contourBox || sender == shadeBox) enableTerrain();
  }
  if (onChange) onChange(this);
}

void TpredefinedPage::Paint(Tcanvas& canvas) {
  TZQcontrol::Paint(canvas);
  if (!flayer || !fontman) return;
  TfontMan& f = *fontman;
  if (contourEdit->Visible()) {
    f.CaptionL(canvas, contourEdit, "contour spacing");
    f.CaptionR(canvas, contourEdit, "metres");
  }
  if (shadeEdit->Visible()) f.CaptionL(canvas, shadeEdit, "shade intensity");
  if (zoomBox->Visible()) {
    f.CaptionL(canvas, zoomBox, "zoom multiplier");
    canvas.Font.Color = clBlack;
    canvas.Brush.Style = bsClear;
    const std::string text =
        "This layer uses Ordnance Survey \"Open Data\" which requires a copyright "
        "acknowledgement. It is the users responsibility to ensure that the copyright "
        "requirements are met. Please see the Ordnance Survey web site for deatils";
    f.WordWrap(canvas, osScreen().gp(20), zoomBox->Top() + zoomBox->Height() + osScreen().gp(20),
               osScreen().gp(300), text);
  }
}

// ===========================================================================
// Live layer options page

ToptionsPage::ToptionsPage(Tcontrol* owner) : TZQcontrol(owner) {
  withBackground = true;
  colour = appState().dlgColour;
  auto box = [this](const std::string& caption) {
    auto* b = new TcheckBox(this);
    b->setcaption(osText().wd("live", caption));
    b->onClick = [this](void* sender) { doClick(sender); };
    return b;
  };
  gridBox = box("Show grid");
  stepBox = new TcomboBox(this);
  stepBox->onClick = [this](void* sender) { doClick(sender); };
  colourBut = new TcolourButton(this);
  colourBut->setCaption(osText().wd("live", "Grid colour"));
  colourBut->onSelect = [this](void* sender) { doClick(sender); };
  gridNumBox = box("Show grid numbers");
  centreBox = box("Show centre location");
  vBox = box("Show vertices");
  overlapBox = box("Highlight polygon overlaps in red");
  autoBox = box("Generate automatic sequential ID");
  prefixEdit = new Tedit(this);
  prefixEdit->onChange = [this](void* sender) { doClick(sender); };
  prefixEdit->setEnabled(false);
  serialEdit = new Tedit(this);
  serialEdit->onChange = [this](void* sender) { doClick(sender); };
  serialEdit->setEnabled(false);
  onResize = [this](Tcontrol&) { load(); };
}

ToptionsPage::~ToptionsPage() = default;

void ToptionsPage::load() {
  if (stepBox->Count() == 0) {
    stepBox->add(osText().wd("live", "automatic spacing"), 0);
    const struct {
      const char* text;
      int32_t metres;
    } steps[] = {{"10 km", 10000}, {"5 km", 5000}, {"2.5 km", 2500}, {"1 km", 1000},
                 {"500 m", 500},   {"250 m", 250}, {"100 m", 100},   {"50 m", 50},
                 {"25 m", 25},     {"10 m", 10},   {"5 m", 5},       {"1 m", 1}};
    for (const auto& s : steps) stepBox->add(s.text, s.metres);
  }
  gridBox->SetBounds(osScreen().gp(8), osScreen().gp(8), gridBox->Width(), osScreen().gp(16));
  stepBox->SetBounds(osScreen().gp(108), osScreen().gp(28), osScreen().gp(180), osScreen().gp(20));
  colourBut->setBounds(osScreen().gp(296), osScreen().gp(28));
  gridNumBox->SetBounds(osScreen().gp(108), osScreen().gp(52), gridNumBox->Width(),
                        osScreen().gp(20));
  centreBox->SetBounds(osScreen().gp(8), osScreen().gp(72), centreBox->Width(), osScreen().gp(16));
  vBox->SetBounds(osScreen().gp(8), osScreen().gp(92), vBox->Width(), osScreen().gp(16));
  overlapBox->SetBounds(osScreen().gp(8), osScreen().gp(112), overlapBox->Width(),
                        osScreen().gp(16));
  autoBox->SetBounds(osScreen().gp(8), osScreen().gp(132), autoBox->Width(), osScreen().gp(16));
  prefixEdit->SetBounds(osScreen().gp(100), osScreen().gp(152), osScreen().gp(200),
                        osScreen().gp(20));
  serialEdit->SetBounds(osScreen().gp(390), osScreen().gp(152), osScreen().gp(50),
                        osScreen().gp(20));
  if (!livelayer) return;
  Tlayer& l = *livelayer;
  gridBox->setchecked(l.showGrid);
  int32_t step = 0;
  if (!roundHalfAwayToInt32(l.showgridstep, step)) step = 0;
  for (int32_t i = 0; i < stepBox->Count(); ++i)
    if (stepBox->getID(i) == step) stepBox->SetItemIndex(i);
  if (layers) colourBut->setcolour(layers->gridcolour, 100);
  gridNumBox->setchecked(l.showGridNum);
  centreBox->setchecked(l.showCentre);
  vBox->setchecked(l.styleChoice && l.styleChoice->showVertices);
  overlapBox->setchecked(l.showOverlaps);
  autoBox->setchecked(l.autoId);
  prefixEdit->setText(l.autoIDprefix);
  serialEdit->setText(std::to_string(l.autoIDnext));
  stepBox->SetEnabled(l.showGrid);
  colourBut->setEnabled(l.showGrid);
  gridNumBox->setenabled(l.showGrid);
  prefixEdit->setEnabled(l.autoId);
  serialEdit->setEnabled(l.autoId);
}

void ToptionsPage::reenter() {
  if (livelayer) serialEdit->setText(std::to_string(livelayer->autoIDnext));
}

void ToptionsPage::doClick(void* sender) {
  if (!livelayer) return;
  Tlayer& l = *livelayer;
  void* reported = this;
  if (sender == gridBox) {
    l.showGrid = gridBox->checked();
    stepBox->SetEnabled(l.showGrid);
    colourBut->setEnabled(l.showGrid);
    gridNumBox->setenabled(l.showGrid);
    Invalidate();
    reported = stepBox;
  } else if (sender == colourBut) {
    if (layers) layers->gridcolour = std::max(0, colourBut->getcolI());
    reported = stepBox;
  } else if (sender == stepBox) {
    if (stepBox->ItemIndex() >= 0) l.showgridstep = stepBox->getID(stepBox->ItemIndex());
    reported = stepBox;
  } else if (sender == gridNumBox) {
    l.showGridNum = gridNumBox->checked();
    reported = stepBox;
  } else if (sender == centreBox) {
    l.showCentre = centreBox->checked();
  } else if (sender == overlapBox) {
    l.showOverlaps = overlapBox->checked();
  } else if (sender == vBox) {
    if (l.styleChoice) l.styleChoice->showVertices = vBox->checked();
  } else if (sender == autoBox) {
    l.autoId = autoBox->checked();
    prefixEdit->setEnabled(l.autoId);
    serialEdit->setEnabled(l.autoId);
    Invalidate();
  } else if (sender == prefixEdit) {
    l.autoIDprefix = prefixEdit->text();
  } else if (sender == serialEdit) {
    const std::string t = serialEdit->text();
    char* end = nullptr;
    const long v = std::strtol(t.c_str(), &end, 10);
    if (!t.empty() && end && *end == 0 && v >= INT32_MIN && v <= INT32_MAX)
      l.autoIDnext = int32_t(v);
  } else {
    return;
  }
  if (onChanged) onChanged(reported);
}

void ToptionsPage::Paint(Tcanvas& canvas) {
  TZQcontrol::Paint(canvas);
  if (!fontman) return;
  TfontMan& f = *fontman;
  f.CaptionL(canvas, stepBox, osText().wd("live", "grid spacing"));
  f.CaptionL(canvas, prefixEdit, osText().wd("live", "prefix"));
  f.CaptionL(canvas, serialEdit, osText().wd("live", "next number"));
}

} // namespace korvane
