// The poster sheets panel (see r_posterPanel.h). Operations: construction,
// update, selectAll, deselectAll, sheetAt, doMouseMove, doMouseDown,
// printSelected, Paint.
#include "page/design/r_posterPanel.h"

#include <algorithm>
#include <cmath>

#include "foundation/r_baseGlobals.h"
#include "foundation/r_messages.h"
#include "foundation/r_os_screen.h"
#include "foundation/r_os_text.h"
#include "page/model/r_furniture.h"
#include "page/model/r_pageOutput.h"
#include "platform/gdi/canvas.h"
#include "ui/controls/r_edit.h"

namespace korvane {

namespace {

constexpr int32_t kPosterRed = 0x0000FF, kPosterGrey245 = 0xF5F5F5, kPosterGrey220 = 0xDCDCDC;
constexpr int32_t kPosterBlue = 0xFF0000;

} // namespace

TposterPanel::TposterPanel(Tcontrol* owner) : TZQcontrol(owner) {
  SetBounds(Left(), Top(), Width(), osScreen().gp(200));
  onMouseMove = [this](Tcontrol&, TShiftState, int32_t x, int32_t y) { doMouseMove(x, y); };
  onMouseDown = [this](Tcontrol&, TMouseButton, TShiftState, int32_t x, int32_t y) {
    doMouseDown(x, y);
  };
}

TposterPanel::~TposterPanel() = default;

void TposterPanel::captionPrint() {
  if (!printBut) return;
  const bool all = pd.AllSelected();
  printBut->setCaption(all ? osText().wd("page", "Print all") + " " + std::to_string(pd.count()) +
                                 " " + osText().wd("page", "sheets")
                           : osText().wd("page", "Print selected sheets"));
  printBut->setEnabled(pd.getSelCount() > 0);
  log("page print caption: " + printBut->caption());
}

void TposterPanel::update() {
  if (!root) return;
  pd.posterwidth = root->fwidth;
  pd.posterHeight = root->fheight;
  pd.maxpagewidthmm = paperWidth;
  pd.maxpageHeightmm = paperHeight;
  pd.getDefaults(trim, overlap);
  const double a = root->fwidth / root->fheight;
  const int32_t pw = Width(), ph = Height();
  int32_t w = pw - osScreen().gp(20), h = 0;
  if (a * ph > w) {
    h = int32_t(std::lround(w / a));
  } else {
    h = ph - osScreen().gp(4);
    w = int32_t(std::lround(a * h));
  }
  ppmm = w / root->fwidth;
  box = TRect{(pw - w) / 2, (ph - h) / 2, (pw - w) / 2 + w + 1, (ph - h) / 2 + h + 1};
  boxes.clear();
  auto at = [&](double x, double y) {
    return TPoint{box.left + int32_t(std::lround(x * ppmm)),
                  box.top + int32_t(std::lround((root->fheight - y) * ppmm))};
  };
  for (int32_t i = 0; i < pd.count(); ++i) {
    const paneRec s = pd.getItem(i);
    const TPoint tl = at(s.left2, s.top2), br = at(s.right2, s.bottom2);
    boxes.push_back(TRect{tl.x, tl.y, br.x + 1, br.y + 1});
  }
  for (int32_t i = 0; i < pd.count(); ++i) pd.setSel(i, true);
  if (allBut) allBut->setEnabled(false);
  if (noneBut) noneBut->setEnabled(true);
  captionPrint();
  Invalidate();
}

void TposterPanel::selectAll() {
  for (int32_t i = 0; i < pd.count(); ++i) pd.setSel(i, true);
  if (allBut) allBut->setEnabled(false);
  if (noneBut) noneBut->setEnabled(true);
  captionPrint();
  Invalidate();
}

void TposterPanel::deselectAll() {
  for (int32_t i = 0; i < pd.count(); ++i) pd.setSel(i, false);
  if (allBut) allBut->setEnabled(true);
  if (noneBut) noneBut->setEnabled(false);
  captionPrint();
  Invalidate();
}

int32_t TposterPanel::sheetAt(int32_t x, int32_t y) const {
  if (!root || !(ppmm > 0) || x < box.left || x >= box.right || y < box.top || y >= box.bottom)
    return -1;
  return pd.inPane((x - box.left) / ppmm, (box.bottom - y) / ppmm);
}

void TposterPanel::doMouseMove(int32_t x, int32_t y) {
  hit = sheetAt(x, y);
  if (hit >= 0 && hit != lastHit) {
    hintText = osText().wd("page", pd.getSel(hit) ? "click to de-select sheet "
                                                  : "click to select sheet ") +
               std::to_string(hit + 1);
    SetHint(hintText);
    log("page poster hint: " + hintText);
  }
  if (hit < 0) hintText.clear();
  lastHit = hit;
}

void TposterPanel::doMouseDown(int32_t x, int32_t y) {
  hit = sheetAt(x, y);
  if (hit < 0) return;
  pd.setSel(hit, !pd.getSel(hit));
  if (allBut) allBut->setEnabled(!pd.AllSelected());
  if (noneBut) noneBut->setEnabled(pd.count() > 0);
  captionPrint();
  Invalidate();
  lastHit = -1;
}

bool TposterPanel::printSelected(
    int32_t copies, double dpi, double printerDpi,
    const std::function<bool(const std::string& pdf, std::string& why)>& send, std::string& why) {
  if (!furniture || !root) {
    why = "there is no page to print";
    return false;
  }
  return printPageJobs(*furniture, &pd, copies, dpi, printerDpi, paperWidth, paperHeight, send,
                       why);
}

void TposterPanel::Paint(Tcanvas& canvas) {
  TZQcontrol::Paint(canvas);
  if (root && boxes.empty()) update();
  canvas.Brush.Style = bsSolid;
  canvas.Brush.Color = appState().dlgColour;
  canvas.FillRect(ClientRect());
  canvas.Pen.Color = 0;
  canvas.Pen.Width = 1;
  canvas.Brush.Color = 0xFFFFFF;
  canvas.Rectangle(box.left, box.top, box.right, box.bottom);
  for (size_t i = 0; i < boxes.size(); ++i) {
    canvas.Brush.Color = pd.getSel(int32_t(i)) ? 0xFFFFFF : kPosterGrey245;
    canvas.FillRect(boxes[i]);
  }
  canvas.Brush.Style = bsClear;
  canvas.Rectangle(box.left, box.top, box.right, box.bottom);
  if (furniture && root)
    for (Tpageitem* b : furniture->preorder(root)) {
      canvas.Pen.Color = b->ftype == t_map ? kPosterBlue : kPosterGrey220;
      const int32_t l = box.left + int32_t(std::lround(b->getx() * ppmm));
      const int32_t t = box.top + int32_t(std::lround((root->fheight - b->gety()) * ppmm));
      canvas.Rectangle(l, t, l + int32_t(std::lround(b->fwidth * ppmm)),
                       t + int32_t(std::lround(b->fheight * ppmm)));
    }
  canvas.Font.Color = kPosterRed;
  for (size_t i = 0; i < boxes.size(); ++i) {
    const TRect& r = boxes[i];
    canvas.Pen.Color = kPosterRed;
    canvas.Pen.Width = pd.getSel(int32_t(i)) ? 2 : 1;
    canvas.Rectangle(r.left, r.top, r.right, r.bottom);
    const std::string n = std::to_string(i + 1);
    canvas.TextOut((r.left + r.right - canvas.TextWidth(n)) / 2,
                   (r.top + r.bottom - canvas.TextHeight(n)) / 2, n);
  }
  canvas.Pen.Color = 0;
  canvas.Pen.Width = 1;
  canvas.Brush.Style = bsSolid;
}

} // namespace korvane
