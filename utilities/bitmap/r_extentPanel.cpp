// TextentPanel: the edge and centre fields, the drawing file's bounds, the
// save button, layout and painting.
#include "utilities/bitmap/r_extentPanel.h"

#include <algorithm>
#include <cmath>

#include "drawing/r_Dra.h"
#include "foundation/r_baseGlobals.h"
#include "foundation/r_fileTypes.h"
#include "foundation/r_messages.h"
#include "foundation/r_os_numbers.h"
#include "foundation/r_os_screen.h"
#include "foundation/r_os_text.h"
#include "graphics/r_Font.h"
#include "platform/gdi/canvas.h"
#include "ui/controls/r_edit.h"
#include "ui/controls/r_edit_hint.h"
#include "ui/frame/r_pick.h"

namespace korvane {

namespace {

double readEP(const Tedit* e) {
  double d = 0;
  return e && osNumbers().StrToDouble(e->text(), d) && std::isfinite(d) ? d : 0;
}

bool isNumberEP(const Tedit* e) {
  double d = 0;
  return e && osNumbers().StrToDouble(e->text(), d) && std::isfinite(d);
}

} // namespace

namespace r_utilityBm {

TextentPanel::TextentPanel(Tcontrol* owner) : TZQcontrol(owner) {
  SetColor(TColorRef(appState().dlgColour));
  SetBounds(0, 0, osScreen().gp(300), osScreen().gp(250));
  auto edit = [this]() {
    auto* e = new Tedit(this);
    e->onChange = [this, e](void*) { doClick(e); };
    return e;
  };
  leftEdit = edit(), topEdit = edit(), rightEdit = edit(), bottomEdit = edit();
  xEdit = edit(), yEdit = edit(), widEdit = edit(), heiEdit = edit();
  saveBut = new Tbutton(this);
  saveBut->setCaption(osText().wd("general", "Save image"));
  saveBut->onClick = [this](void*) { doClick(saveBut); };
  draBut = new Tbutton(this);
  draBut->setCaption("Set extent from DRA file");
  draBut->onClick = [this](void*) { doClick(draBut); };
  doResize();
}

TextentPanel::~TextentPanel() = default;

void TextentPanel::message(const std::string& text) {
  log("message: " + text);
  if (onMessage)
    onMessage(text);
  else
    yo(text);
}

void TextentPanel::put(Tedit* e, double v) {
  e->setText(osNumbers().DoubleToString(v, decplaces));
}

double TextentPanel::x1() const {
  return readEP(leftEdit);
}
double TextentPanel::y1() const {
  return readEP(bottomEdit);
}
double TextentPanel::x2() const {
  return readEP(rightEdit);
}
double TextentPanel::y2() const {
  return readEP(topEdit);
}
void TextentPanel::setX1(double v) {
  put(leftEdit, v), updateCentre();
}
void TextentPanel::setY1(double v) {
  put(bottomEdit, v), updateCentre();
}
void TextentPanel::setX2(double v) {
  put(rightEdit, v), updateCentre();
}
void TextentPanel::setY2(double v) {
  put(topEdit, v), updateCentre();
}

void TextentPanel::setExtent(double left, double bottom, double right, double top) {
  put(leftEdit, left), put(rightEdit, right), put(bottomEdit, bottom), put(topEdit, top);
  updateCentre();
  if (onChanged) onChanged(this);
}

void TextentPanel::updateCentre() {
  const double l = x1(), r = x2(), b = y1(), t = y2();
  put(xEdit, (l + r) / 2), put(widEdit, r - l), put(yEdit, (b + t) / 2), put(heiEdit, t - b);
}

bool TextentPanel::extentFromDrawing(const std::string& filename) {
  double l = 0, b = 0, r = 0, t = 0;
  if (!DraBounds(filename, l, b, r, t) || !(r >= l) || !(t >= b)) {
    message(osText().wd("utility", "The extent of this drawing file cannot be read") + ": " +
            filename);
    return false;
  }
  setExtent(l, b, r, t);
  return true;
}

void TextentPanel::doClick(void* sender) {
  if (!sender) return;
  if (sender == draBut) {
    Tpick p(this);
    const TPoint at = draBut->ClientToScreen(TPoint{draBut->Width(), 0});
    if (p.Open(at.x, at.y, "extent", file_dra) && !p.filename().empty())
      extentFromDrawing(p.filename());
    return;
  }
  if (sender == saveBut) {
    Tpick p(this);
    bSet types;
    types.set(file_bmp);
    types.set(file_tif);
    types.set(file_jpeg);
    const TPoint at = saveBut->ClientToScreen(TPoint{0, 0});
    if (p.Save(at.x, at.y, "bitmap", types) && !p.filename().empty()) {
      saveName = p.filename();
      if (onSave) onSave(this);
    }
    return;
  }
  if (sender == leftEdit || sender == rightEdit || sender == topEdit || sender == bottomEdit) {
    updateCentre();
  } else if (sender == xEdit || sender == yEdit || sender == widEdit || sender == heiEdit) {
    const double cx = readEP(xEdit), cy = readEP(yEdit), w = readEP(widEdit), h = readEP(heiEdit);
    if (isNumberEP(xEdit) || isNumberEP(widEdit))
      put(leftEdit, cx - w / 2), put(rightEdit, cx + w / 2);
    if (isNumberEP(yEdit) || isNumberEP(heiEdit))
      put(bottomEdit, cy - h / 2), put(topEdit, cy + h / 2);
  } else {
    return;
  }
  if (onChanged) onChanged(this);
}

void TextentPanel::Resize() {
  TZQcontrol::Resize();
  doResize();
}

void TextentPanel::doResize() {
  if (!draBut) return;
  const int32_t W = ClientWidth(), fw = osScreen().gp(80), fh = osScreen().gp(20),
                row = osScreen().gp(38);
  const int32_t lx = W / 2 - fw - osScreen().gp(10), rx = W / 2 + osScreen().gp(10);
  int32_t y = osScreen().gp(16);
  topEdit->SetBounds((W - fw) / 2, y, fw, fh);
  y += row;
  leftEdit->SetBounds(lx, y, fw, fh);
  rightEdit->SetBounds(rx, y, fw, fh);
  y += row;
  bottomEdit->SetBounds((W - fw) / 2, y, fw, fh);
  y += row;
  xEdit->SetBounds(lx, y, fw, fh);
  yEdit->SetBounds(rx, y, fw, fh);
  y += row;
  widEdit->SetBounds(lx, y, fw, fh);
  heiEdit->SetBounds(rx, y, fw, fh);
  y += osScreen().gp(28);
  draBut->SetBounds(osScreen().gp(8), y, osScreen().gp(150), fh);
  saveBut->SetBounds(W - osScreen().gp(4) - osScreen().gp(90), ClientHeight() - osScreen().gp(24),
                     osScreen().gp(90), fh);
}

void TextentPanel::Paint(Tcanvas& canvas) {
  TZQcontrol::Paint(canvas);
  canvas.Brush.Style = bsSolid;
  canvas.Brush.Color = TColor(appState().dlgColour);
  canvas.FillRect(ClientRect());
  const std::pair<Tedit*, const char*> caps[] = {
      {topEdit, "top"},    {leftEdit, "left"},  {rightEdit, "right"}, {bottomEdit, "bottom"},
      {xEdit, "centre x"}, {yEdit, "centre y"}, {widEdit, "width"},   {heiEdit, "height"}};
  for (const auto& [e, c] : caps) {
    fontman->CaptionT(canvas, e, osText().wd("utility", c));
    fontman->CaptionR(canvas, e, units);
  }
}

} // namespace r_utilityBm
} // namespace korvane
