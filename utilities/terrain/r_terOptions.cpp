// The 3D terrain section's option panels: the operation options
// (TterOptions), the extent entry (TextentPanel) and the SRTM extract's
// coordinate system (TprojOptions).
#include <cmath>
#include <string>

#include "coords/r_LL.h"
#include "drawing/r_Dra.h"
#include "drawing/r_Data.h"
#include "foundation/r_baseGlobals.h"
#include "foundation/r_fileTypes.h"
#include "foundation/r_ini.h"
#include "foundation/r_messages.h"
#include "foundation/r_object.h"
#include "foundation/r_os_filetypes.h"
#include "foundation/r_os_numbers.h"
#include "foundation/r_os_screen.h"
#include "foundation/r_os_text.h"
#include "layers/ui/r_projChoose.h"
#include "platform/gdi/canvas.h"
#include "storage/r_dbase.h"
#include "terrain/r_srtm.h"
#include "ui/controls/r_edit.h"
#include "ui/controls/r_edit_combo.h"
#include "ui/frame/r_pick.h"
#include "utilities/terrain/r_terConvert.h"
#include "utilities/terrain/r_slopeOptions.h"
#include "utilities/terrain/r_terPanel.h"

namespace korvane {

namespace {

void leftOfTO(Tcanvas& canvas, const Tcontrol* c, const std::string& text) {
  if (!c || !c->Visible()) return;
  const int32_t ty = c->Top() + (c->Height() - canvas.TextHeight("X")) / 2;
  canvas.TextOut(c->Left() - osScreen().gp(4) - canvas.TextWidth(text), ty, text);
}

void rightOfTO(Tcanvas& canvas, const Tcontrol* c, const std::string& text) {
  if (!c || !c->Visible()) return;
  const int32_t ty = c->Top() + (c->Height() - canvas.TextHeight("X")) / 2;
  canvas.TextOut(c->Left() + c->Width() + osScreen().gp(3), ty, text);
}

void aboveTO(Tcanvas& canvas, const Tcontrol* c, const std::string& text) {
  if (!c || !c->Visible()) return;
  canvas.TextOut(c->Left(), c->Top() - canvas.TextHeight("X") - osScreen().gp(1), text);
}

struct TprojEntryTO {
  const char* caption;
  int32_t id;
};

constexpr TprojEntryTO kSystemsTO[] = {{"GB National Grid", p_UKgrid},
                                       {"Irish Grid", p_irish},
                                       {"Irish Grid (Transverse Mercator)", p_irishtm},
                                       {"WGS84 Psuedo-Mercator", 69},
                                       {"EPSG", p_epsg},
                                       {"raw latitude and longitude", p_latlong_wgs84},
                                       {"undefined XY", p_genericXY}};

} // namespace

void terFillDialog(Tcontrol& c, Tcanvas& canvas) {
  canvas.Brush.Style = bsSolid;
  canvas.Brush.Color = TColor(appState().dlgColour);
  canvas.Pen.Color = TColor(appState().dlgColour);
  canvas.Rectangle(0, 0, c.Width(), c.Height());
  canvas.Font.Name = osScreen().fontname();
  canvas.Font.SetSize(osScreen().fontsize());
  canvas.Font.Color = clBlack;
  canvas.Brush.Style = bsClear;
}

// ---------------------------------------------------------------------------
TextentPanel::TextentPanel(Tcontrol* owner) : TZQcontrol(owner) {
  SetParent(owner);
  SetColor(TColorRef(appState().dlgColour));
  SetBounds(0, 0, osScreen().gp(300), osScreen().gp(225));
  auto edit = [this] {
    auto* e = new Tedit(this);
    e->onChange = [this, e](void*) { doClick(e); };
    return e;
  };
  topEdit = edit();
  leftEdit = edit();
  rightEdit = edit();
  bottomEdit = edit();
  xEdit = edit();
  yEdit = edit();
  widEdit = edit();
  heiEdit = edit();
  draBut = new Tbutton(this);
  draBut->setCaption("Set extent from DRA file");
  draBut->onClick = [this](void*) { doClick(draBut); };
  chooseDra = [this](std::string& file) {
    Tpick p;
    if (!p.Open(draBut, "extent", file_dra) || p.filename().empty()) return false;
    file = p.filename();
    return true;
  };
  doResize();
}

TextentPanel::~TextentPanel() = default;

void TextentPanel::Resize() {
  TZQcontrol::Resize();
  doResize();
}

double TextentPanel::read(const Tedit* e) const {
  return e ? osNumbers().StrToDouble(e->text()) : 0;
}

void TextentPanel::write(Tedit* e, double v) {
  if (e) e->setText(osNumbers().DoubleToString(v, decplaces));
}

double TextentPanel::x1() const {
  return read(leftEdit);
}
double TextentPanel::y1() const {
  return read(bottomEdit);
}
double TextentPanel::x2() const {
  return read(rightEdit);
}
double TextentPanel::y2() const {
  return read(topEdit);
}
void TextentPanel::setx1(double v) {
  write(leftEdit, v);
  updateCentre();
}
void TextentPanel::sety1(double v) {
  write(bottomEdit, v);
  updateCentre();
}
void TextentPanel::setx2(double v) {
  write(rightEdit, v);
  updateCentre();
}
void TextentPanel::sety2(double v) {
  write(topEdit, v);
  updateCentre();
}

void TextentPanel::setExtent(double ax1, double ay1, double ax2, double ay2) {
  write(leftEdit, ax1);
  write(rightEdit, ax2);
  write(bottomEdit, ay1);
  write(topEdit, ay2);
  updateCentre();
}

void TextentPanel::updateCentre() {
  const double l = x1(), r = x2(), b = y1(), t = y2();
  write(xEdit, (l + r) / 2);
  write(widEdit, r - l);
  write(yEdit, (b + t) / 2);
  write(heiEdit, t - b);
}

void TextentPanel::doClick(void* sender) {
  if (sender == draBut) {
    std::string file;
    double a = 0, b = 0, c = 0, d = 0;
    if (!chooseDra || !chooseDra(file)) return;
    if (DraBounds(file, a, b, c, d)) setExtent(a, b, c, d);
    return;
  }
  if (sender == leftEdit || sender == topEdit || sender == rightEdit || sender == bottomEdit) {
    updateCentre();
  } else if (sender == xEdit || sender == yEdit || sender == widEdit || sender == heiEdit) {
    double cx = 0, cy = 0, w = 0, h = 0;
    const bool hx = osNumbers().StrToDouble(xEdit->text(), cx),
               hy = osNumbers().StrToDouble(yEdit->text(), cy);
    const bool hw = osNumbers().StrToDouble(widEdit->text(), w),
               hh = osNumbers().StrToDouble(heiEdit->text(), h);
    if (!hx) cx = 0;
    if (!hy) cy = 0;
    if (!hw) w = 0;
    if (!hh) h = 0;
    if (hx || hw) {
      write(leftEdit, cx - w / 2);
      write(rightEdit, cx + w / 2);
    }
    if (hy || hh) {
      write(bottomEdit, cy - h / 2);
      write(topEdit, cy + h / 2);
    }
  } else {
    return;
  }
  log("extent " + leftEdit->text() + " " + bottomEdit->text() + " " + rightEdit->text() + " " +
      topEdit->text());
  if (onChanged) onChanged(this);
}

void TextentPanel::doResize() {
  if (!draBut) return;
  const int32_t W = int32_t(std::lround(Width() / std::max(0.01, osScreen().gp(100) / 100.0)));
  auto at = [](Tedit* e, int32_t x, int32_t y) {
    e->SetBounds(osScreen().gp(x), osScreen().gp(y), osScreen().gp(80), osScreen().gp(20));
  };
  at(topEdit, (W - 80) / 2, 16);
  at(leftEdit, W / 2 - 90, 54);
  at(rightEdit, W / 2 + 10, 54);
  at(bottomEdit, (W - 80) / 2, 92);
  at(xEdit, W / 2 - 90, 130);
  at(yEdit, W / 2 + 10, 130);
  at(widEdit, W / 2 - 90, 168);
  at(heiEdit, W / 2 + 10, 168);
  draBut->SetBounds(osScreen().gp(8), osScreen().gp(196), osScreen().gp(170), osScreen().gp(20));
}

void TextentPanel::Paint(Tcanvas& canvas) {
  terFillDialog(*this, canvas);
  const std::pair<Tedit*, const char*> caps[] = {
      {topEdit, "top"},    {leftEdit, "left"},  {rightEdit, "right"}, {bottomEdit, "bottom"},
      {xEdit, "centre x"}, {yEdit, "centre y"}, {widEdit, "width"},   {heiEdit, "height"}};
  for (const auto& [e, c] : caps) {
    aboveTO(canvas, e, osText().wd("utility", c));
    rightOfTO(canvas, e, units);
  }
}

// ---------------------------------------------------------------------------
TprojOptions::TprojOptions(Tcontrol* owner) : TZQcontrol(owner) {
  SetParent(owner);
  SetColor(TColorRef(appState().dlgColour));
  TlatLong2& conv = getLL2();
  SetBounds(0, 0, osScreen().gp(300), osScreen().gp(160));
  projBox = new TcomboBox(this);
  for (const TprojEntryTO& e : kSystemsTO) projBox->add(osText().wd("general", e.caption), e.id);
  projBox->onClick = [this](void*) { doClick(projBox); };
  projBox->onChange = [this](void*) { doClick(projBox); };
  epsgBox = new TepsgPanel(this, &conv.getEpsg());
  epsgBox->onChange = [this](void*) { doClick(epsgBox); };
  epsgBox->Hide();
  saveBut = new Tbutton(this);
  saveBut->setCaption(osText().wd("general", "Save as"));
  doResize();
}

TprojOptions::~TprojOptions() = default;

void TprojOptions::Resize() {
  TZQcontrol::Resize();
  doResize();
}

void TprojOptions::setsave(bool value) {
  fwithSave = value;
  SetBounds(Left(), Top(), Width(), osScreen().gp(value ? 160 : 136));
  if (saveBut) saveBut->SetVisible(value);
}

void TprojOptions::store() {
  settings().writestring("preferences", "projection", projString(projType, epsgCode));
  log("projection stored: " + projString(projType, epsgCode) + " (" + std::to_string(projType) +
      " " + std::to_string(epsgCode) + ")");
}

void TprojOptions::load() {
  const std::string s = settings().readString("preferences", "projection", "UK National Grid");
  int32_t type = projType, code = epsgCode;
  projCode(s, type, code);
  projType = type;
  epsgCode = terSystemEpsg(type, code);
  if (type == p_epsg && epsgBox) epsgBox->setCode(code);
  if (projBox) projBox->setselid(projType);
  if (epsgBox) epsgBox->SetVisible(projType == p_epsg);
}

void terLogList(Tcontrol* c, const char* name) {
  if (!c || !c->Visible() || (c->Parent() && !c->Parent()->Visible())) return;
  const TPoint at = c->ClientToScreen({c->Width() / 2, c->Height() / 2});
  log(std::string("terrain control ") + name + " at " + std::to_string(at.x) + " " +
      std::to_string(at.y));
  log(std::string("terrain list ") + name + " bottom " +
      std::to_string(c->ClientToScreen({0, c->Height()}).y));
}

void TprojOptions::doClick(void* sender) {
  if (sender == projBox) {
    projType = projBox->getselId();
    // A listed system brings its own code; "EPSG" takes the chooser's.
    epsgCode = projType == p_epsg ? (epsgBox->epsgCode() ? epsgBox->epsgCode() : epsgCode)
                                  : terSystemEpsg(projType, epsgCode);
    epsgBox->SetVisible(projType == p_epsg);
    Invalidate();
    store();
    if (epsgBox->epsgBox) terLogList(epsgBox->epsgBox, "epsg code");
  } else if (sender == epsgBox) {
    epsgCode = epsgBox->epsgCode();
    store();
  }
}

void TprojOptions::doResize() {
  if (!saveBut) return;
  projBox->SetBounds(osScreen().gp(4), osScreen().gp(18), Width() - osScreen().gp(8),
                     osScreen().gp(20));
  epsgBox->SetBounds(osScreen().gp(4), osScreen().gp(62), Width() - osScreen().gp(8),
                     epsgBox->Height());
  load();
  saveBut->SetBounds(Width() - osScreen().gp(4) - osScreen().gp(70), Height() - osScreen().gp(24),
                     osScreen().gp(70), osScreen().gp(20));
  saveBut->SetVisible(fwithSave);
}

void TprojOptions::Paint(Tcanvas& canvas) {
  terFillDialog(*this, canvas);
  canvas.TextOut(osScreen().gp(4), osScreen().gp(2), osText().wd("general", "projection system"));
  if (epsgBox && epsgBox->Visible())
    canvas.TextOut(osScreen().gp(4), osScreen().gp(46), osText().wd("general", "EPSG code"));
}

// ---------------------------------------------------------------------------
TterOptions::TterOptions(Tcontrol* owner) : TZQcontrol(owner) {
  SetParent(owner);
  SetColor(TColorRef(appState().dlgColour));
  SetBounds(0, 0, osScreen().gp(300), osScreen().gp(300));
  extentPanel = new TextentPanel(this);
  extentPanel->Hide();
  auto button = [this](const std::string& caption) {
    auto* b = new Tbutton(this);
    b->setCaption(caption);
    b->onClick = [this, b](void*) { doClick(b); };
    return b;
  };
  saveBut = button(osText().wd("general", "Save as"));
  spaceEdit = new Tedit(this);
  spaceEdit->setText("50");
  spaceEdit->delay = 1000;
  spaceEdit->onChange = [this](void*) { doClick(spaceEdit); };
  pixelEdit = new Tedit(this);
  pixelEdit->setText("1000");
  pixelEdit->onChange = [this](void*) { doClick(pixelEdit); };
  auto box = [this](const char* caption) {
    auto* b = new TcheckBox(this);
    b->setcaption(osText().wd("utility", caption));
    b->setColour(appState().dlgColour);
    b->onClick = [this, b](void*) { doClick(b); };
    return b;
  };
  singleBox = box("Single contour only");
  zeroBox = box("Include sea-level contour");
  updateBut = button(osText().wd("utility", "Update"));
  bmSaveBut = button(osText().wd("general", "Save as"));
  doResize();
}

TterOptions::~TterOptions() = default;

void TterOptions::Resize() {
  TZQcontrol::Resize();
  doResize();
}

int32_t TterOptions::baseHeight(int32_t option) {
  switch (option) {
  case ter_opSpot:
    return 60;
  case ter_opExtract:
    return 28;
  case ter_opContours:
    return 104;
  case ter_opBitmap:
    return 28 + 270;
  case ter_opTerraform:
    return 60;
  case ter_opSrtm:
    return 200;
  case ter_opFromContours:
    return 90;
  case ter_optFields:
    return 120;
  default:
    return 0;
  }
}

bool TterOptions::extentShown(int32_t option, bool isGB) {
  return option == ter_opSrtm || ((option == ter_opExtract || isGB) && option != ter_opTerraform);
}

void TterOptions::setOption(int32_t value) {
  foption = value;
  const bool ext = extentShown(value, isGB);
  extentPanel->SetVisible(ext);
  if (po) {
    delete po;
    po = nullptr;
  }
  spaceEdit->SetVisible(value == ter_opSpot || value == ter_opContours ||
                        value == ter_opFromContours);
  singleBox->SetVisible(value == ter_opContours);
  zeroBox->SetVisible(value == ter_opContours);
  pixelEdit->SetVisible(value == ter_opBitmap);
  saveBut->SetVisible(value != ter_optFields && value != ter_opBitmap && value != ter_opTerraform);
  updateBut->SetVisible(value == ter_opTerraform);
  bmSaveBut->SetVisible(value == ter_opTerraform);
  if (value == ter_opBitmap && !slopeOpts) {
    slopeOpts = new TslopeOptions(this);
    slopeOpts->onNeedUpdate = [this](TzqObject*) {
      if (onPreview) onPreview(this);
    };
    slopeOpts->onSave = [this](void*) {
      if (onSaveBitmap) onSaveBitmap(this);
    };
  }
  if (slopeOpts) slopeOpts->SetVisible(value == ter_opBitmap);
  if (value == ter_opSrtm) {
    po = new TprojOptions(this);
    po->setsave(false);
    extentPanel->setExtent(
        settings().readFloatUK("srtm", "x1", 100000), settings().readFloatUK("srtm", "y1", 100000),
        settings().readFloatUK("srtm", "x2", 105000), settings().readFloatUK("srtm", "y2", 105000));
    log("srtm extent " + extentPanel->leftEdit->text() + " " + extentPanel->bottomEdit->text() +
        " " + extentPanel->rightEdit->text() + " " + extentPanel->topEdit->text());
  }
  if ((value == ter_opFromContours || value == ter_optFields) && !xBox) {
    xBox = new TcomboBox(this);
  }
  if (value == ter_optFields && !yBox) {
    yBox = new TcomboBox(this);
    zBox = new TcomboBox(this);
    importBut = new Tbutton(this);
    importBut->setCaption(osText().wd("utility", "Import surface"));
    importBut->onClick = [this](void*) { doClick(importBut); };
  }
  if (xBox) xBox->SetVisible(value == ter_opFromContours || value == ter_optFields);
  for (Tcontrol* c : {static_cast<Tcontrol*>(yBox), static_cast<Tcontrol*>(zBox),
                      static_cast<Tcontrol*>(importBut)})
    if (c) c->SetVisible(value == ter_optFields);
  SetBounds(Left(), Top(), Width(),
            osScreen().gp(baseHeight(value)) + (ext ? extentPanel->Height() : 0));
  doResize();
  Invalidate();
  log("terrain options " + std::to_string(value) + (ext ? " with extent" : "") + ", height " +
      std::to_string(Height()));
}

void TterOptions::setFile(const std::string& value) {
  fsource = value;
  if (foption == ter_opSrtm) {
    srtm = std::make_unique<Tsrtm>();
    srtm->setDirH(value);
  } else if (foption == ter_opFromContours && xBox) {
    xBox->Clear();
    const int32_t type = osFileTypes().getFileType(value);
    if (type == file_dra || type == file_shp) {
      xBox->add(osText().wd("utility", "default caption"), -10);
      xBox->add(osText().wd("utility", "default ID"), -4);
      if (type == file_dra) {
        TreadDraIni ini;
        ini.setname(value);
        Tcolumns& cols = ini.columns();
        for (int32_t i = 0; i < cols.getcount(); ++i)
          if (cols.a[size_t(i)]) xBox->add(cols.a[size_t(i)]->name, i);
      } else if (value.size() > 3) {
        Tdbf dbf;
        dbf.setfname(value.substr(0, value.size() - 3) + "dbf");
        for (int32_t i = 0; i < dbf.getcols(); ++i) xBox->add(dbf.ColumnName(i), i);
      }
    }
    xBox->setIndex(0);
  } else if (foption == ter_optFields && xBox && yBox && zBox) {
    const std::vector<std::string> names = spotHeaderNames(value);
    for (TcomboBox* b : {xBox, yBox, zBox}) b->Clear();
    for (const std::string& n : names)
      for (TcomboBox* b : {xBox, yBox, zBox}) b->add(n, 0);
    xBox->setIndex(spotFieldIndex(names, "X"));
    yBox->setIndex(spotFieldIndex(names, "Y"));
    zBox->setIndex(spotFieldIndex(names, "Z"));
    log("spot fields " + xBox->gettext() + " " + yBox->gettext() + " " + zBox->gettext());
  }
}

void TterOptions::doClick(void* sender) {
  if (sender == importBut) {
    if (onSave) onSave(importBut);
  } else if (sender == saveBut) {
    if (onSave) onSave(this);
  } else if (sender == updateBut) {
    if (onPreview) onPreview(this);
  } else if (sender == bmSaveBut) {
    if (onSaveBitmap) onSaveBitmap(this);
  } else if (sender == spaceEdit) {
    double v = 0;
    if (osNumbers().StrToDouble(spaceEdit->text(), v) && v > 0 && std::isfinite(v)) {
      spacing = v;
      log("spacing " + osNumbers().DoubleToStringUK(v, 6));
      if (onChange) onChange(spaceEdit);
    } else {
      log("spacing ignored: " + spaceEdit->text());
    }
  } else if (sender == pixelEdit) {
    int32_t v = 0;
    if (osNumbers().StrToInt(pixelEdit->text(), v) && v > 0) {
      pixelwidth = v;
      if (updateBut) updateBut->setEnabled(true);
      if (slopeOpts) slopeOpts->updateBut->setEnabled(true);
      if (onChange) onChange(this);
    }
  } else if (sender == singleBox || sender == zeroBox) {
    if (onChange) onChange(spaceEdit);
  }
}

void TterOptions::doResize() {
  if (!bmSaveBut) return;
  const int32_t W = Width(), H = Height();
  int32_t top = 0;
  if (extentPanel->Visible() && foption != ter_opSrtm) {
    extentPanel->SetBounds(0, 0, W, extentPanel->Height());
    top = extentPanel->Height();
  }
  auto g = [](int32_t v) { return osScreen().gp(v); };
  switch (foption) {
  case ter_opSpot:
    spaceEdit->SetBounds(W / 2, top + g(4), g(60), g(20));
    break;
  case ter_opContours:
    spaceEdit->SetBounds(W / 3, top + g(4), g(60), g(20));
    singleBox->SetBounds(W / 3, top + g(28), W - W / 3, g(16));
    zeroBox->SetBounds(W / 3, top + g(48), W - W / 3, g(16));
    break;
  case ter_opBitmap:
    pixelEdit->SetBounds(W / 2 + g(10), top + g(4), g(60), g(20));
    if (slopeOpts) slopeOpts->SetBounds(0, top + g(28), W, std::max(g(100), H - top - g(28)));
    break;
  case ter_opSrtm:
    if (po) {
      po->SetBounds(0, top, W, po->Height());
      extentPanel->SetBounds(0, top + po->Height(), W, extentPanel->Height());
    }
    break;
  case ter_opFromContours:
    spaceEdit->SetBounds(W / 2, top + g(4), g(60), g(20));
    if (xBox) xBox->SetBounds(W / 2, top + g(28), W / 2 - g(4), g(20));
    break;
  case ter_optFields:
    if (xBox && yBox && zBox) {
      xBox->SetBounds(W / 2, top + g(4), W / 2 - g(4), g(20));
      yBox->SetBounds(W / 2, top + g(32), W / 2 - g(4), g(20));
      zBox->SetBounds(W / 2, top + g(60), W / 2 - g(4), g(20));
    }
    break;
  default:
    break;
  }
  const int32_t bw = g(90);
  saveBut->SetBounds(W - g(4) - bw, H - g(24), bw, g(20));
  bmSaveBut->SetBounds(W - g(4) - bw, H - g(24), bw, g(20));
  updateBut->SetBounds(bmSaveBut->Left() - g(4) - bw, H - g(24), bw, g(20));
  if (importBut) importBut->SetBounds(W - g(4) - bw, H - g(24), bw, g(20));
}

void TterOptions::saveGB() {
  const std::string focus =
      terFocusText(extentPanel->x1(), extentPanel->y1(), extentPanel->x2(), extentPanel->y2());
  settings().writestring("preferences", "GB focus", focus);
  log("GB focus " + focus);
}

bool TterOptions::loadGB() {
  const std::string s = settings().readString("preferences", "GB focus", "");
  double a = 0, b = 0, c = 0, d = 0;
  if (s.empty() || !terParseFocus(s, a, b, c, d)) return false;
  extentPanel->setExtent(a, b, c, d);
  return true;
}

void TterOptions::Paint(Tcanvas& canvas) {
  terFillDialog(*this, canvas);
  if (spaceEdit->Visible()) {
    leftOfTO(
        canvas, spaceEdit,
        osText().wd("utility", foption == ter_opContours ? "contour spacing" : "grid spacing"));
    rightOfTO(canvas, spaceEdit, "m");
  }
  leftOfTO(canvas, pixelEdit, osText().wd("utility", "pixel width"));
  if (xBox)
    leftOfTO(canvas, xBox,
             osText().wd("utility",
                         foption == ter_opFromContours ? "field containing height" : "X field"));
  if (yBox) leftOfTO(canvas, yBox, osText().wd("utility", "Y field"));
  if (zBox) leftOfTO(canvas, zBox, osText().wd("utility", "Z field"));
}

} // namespace korvane
