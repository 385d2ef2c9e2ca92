// The Bitmaps section's "Merge and/or make extract": choosing and merging
// the images, the box preview and the extent panel kept in step, and the
// extract cut to the image and saved with its calibration.
#include <algorithm>
#include <cmath>
#include <filesystem>

#include "foundation/r_fileTypes.h"
#include "foundation/r_messages.h"
#include "foundation/r_os_files.h"
#include "foundation/r_os_text.h"
#include "graphics/r_georef.h"
#include "graphics/r_view.h"
#include "platform/gdi/canvas.h"
#include "raster/r_imageMan.h"
#include "ui/controls/r_edit_hint.h"
#include "ui/frame/r_pick.h"
#include "ui/frame/r_sidePanel.h"
#include "utilities/bitmap/r_bitmapPanel.h"
#include "utilities/bitmap/r_bmOperations.h"
#include "utilities/bitmap/r_extentPanel.h"
#include "view/r_scrollStrip.h"
#include "view/r_viewPanelVariants.h"

namespace korvane {

void Tbitmappanel::mergeExtract(const std::vector<std::string>& given) {
  std::vector<std::string> files = given;
  std::string folder;
  if (files.empty() && !pickImages(osText().wd("utility", "Choose images to merge or extract from"),
                                   0, files, folder)) {
    highlight(-1);
    return;
  }
  if (!recognisedImage(files[0])) {
    highlight(-1);
    return;
  }
  TimageMan& man = imageManGet();
  std::string work = files[0];
  if (files.size() > 1) {
    Tbitmap bm;
    double minx = 0, miny = 0, maxx = 0, maxy = 0, mp = 0;
    if (!man.merge(bm, files, 4000, minx, miny, maxx, maxy, mp)) {
      message("the files need to be calibrated");
      highlight(-1);
      return;
    }
    // A working image of this program's own: an exclusively made file in
    // the user's private temporary folder, removed when the command ends.
    work = osFiles().tempfilename("bmp");
    TBMoperations op;
    if (work.empty() || !op.saveas(bm, minx, miny, mp, work)) {
      message(osText().wd("utility", "The merged image could not be written") +
              (op.err().empty() ? std::string() : ": " + op.err()));
      if (!work.empty()) std::filesystem::remove(work);
      highlight(-1);
      return;
    }
    mergedFile = work;
  }
  setStatus(work);
  int32_t k = man.find(work);
  if (k < 0) k = man.add(work);
  io = k >= 0 ? man.getItem(k) : nullptr;
  if (!io) {
    message(osText().wd("utility", "the image cannot be read") + ": " + work);
    highlight(-1);
    return;
  }
  if (!vpb) {
    vpb = new TviewPanelBox(this);
    vpb->Hide();
    vpb->onDraw = [this](void* v) { doDraw(static_cast<Tview*>(v)); };
    vpb->wantInside = true;
    vpb->withBackground = true;
  }
  vpb->extent = boxrec{io->x1, io->y2, io->x2, io->y1};
  placePreview();
  if (preview) {
    preview->setPP(vpb);
    vpb->initView(io->x1, io->y1, io->x2, io->y2);
    preview->first = true;
    preview->Show();
    preview->updateView(nullptr);
  }
  vpb->redraw();
  vpb->refresh();
  if (!extentPanel)
    extentPanel = new r_utilityBm::TextentPanel(sidePage ? static_cast<Tcontrol*>(sidePage) : this);
  extentPanel->onMessage = onMessage;
  extentPanel->onChanged = nullptr;
  extentPanel->setExtent(io->x1, io->y1, io->x2, io->y2);
  extentPanel->onChanged = [this](void*) { doChanged(extentPanel); };
  extentPanel->onSave = [this](void*) {
    if (extentPanel) saveExtract(extentPanel->saveName);
  };
  vpb->onChanged = [this](void*) { doChanged(vpb); };
  showInPopOut(extentPanel, "Make extract");
  highlight(ubit_extract);
  {
    int32_t ax = 0, ay = 0, bx = 0, by = 0;
    vpb->view().screenXY(io->x1, io->y2, ax, ay);
    vpb->view().screenXY(io->x2, io->y1, bx, by);
    const TPoint a = vpb->ClientToScreen(TPoint{ax, ay}), b = vpb->ClientToScreen(TPoint{bx, by});
    const TPoint s = extentPanel->saveBut->ClientToScreen(
        TPoint{extentPanel->saveBut->Width() / 2, extentPanel->saveBut->Height() / 2});
    log("extract box from screen " + std::to_string(a.x) + " " + std::to_string(a.y) + " to " +
        std::to_string(b.x) + " " + std::to_string(b.y) + ", save button at screen " +
        std::to_string(s.x) + " " + std::to_string(s.y));
  }
  log("extract from " + work + ": " + std::to_string(io->width) + " x " +
      std::to_string(io->height));
}

void Tbitmappanel::doChanged(void* sender) {
  if (!vpb || !extentPanel) return;
  if (sender == vpb) {
    extentPanel->setX1(vpb->extent.left);
    extentPanel->setY1(vpb->extent.bottom);
    extentPanel->setX2(vpb->extent.right);
    extentPanel->setY2(vpb->extent.top);
  } else if (sender == extentPanel) {
    vpb->extent =
        boxrec{extentPanel->x1(), extentPanel->y2(), extentPanel->x2(), extentPanel->y1()};
    vpb->refresh();
  }
}

bool Tbitmappanel::saveExtract(const std::string& target) {
  if (!io || !extentPanel || target.empty()) return false;
  const double mp = io->mp;
  auto px = [](double v) {
    return std::isfinite(v) ? std::clamp(std::nearbyint(v), -1e9, 1e9) : 0;
  };
  // The box in pixels, cut to the image.
  const int32_t w = io->width, h = io->height;
  const int32_t l = int32_t(std::clamp(px((extentPanel->x1() - io->x1) / mp), 0.0, double(w)));
  const int32_t r = int32_t(std::clamp(px((extentPanel->x2() - io->x1) / mp), 0.0, double(w)));
  const int32_t t = int32_t(std::clamp(px((io->y2 - extentPanel->y2()) / mp), 0.0, double(h)));
  const int32_t b = int32_t(std::clamp(px((io->y2 - extentPanel->y1()) / mp), 0.0, double(h)));
  if (r <= l || b <= t) {
    message(osText().wd("utility", "The extract is empty: its box does not cover the image"));
    return false;
  }
  TimageMan& man = imageManGet();
  Tbitmap bm;
  man.makeExtract(bm, TRect{l, t, r, b}, *io);
  TBMoperations op;
  if (bm.Empty() || !op.saveas(bm, io->x1 + l * mp, io->y2 - b * mp, mp, target)) {
    message(op.err().empty() ? osText().wd("utility", "The extract could not be made") : op.err());
    return false;
  }
  log("extract " + std::to_string(r - l) + " x " + std::to_string(b - t) + " saved to " + target);
  done();
  return true;
}

void Tbitmappanel::closeExtract() {
  if (extentPanel) {
    if (sidePage && sidePage->popOut() && sidePage->popOut()->win() == extentPanel) {
      TsidePopOut* out = sidePage->popOut();
      out->Hide();
      out->onClose = nullptr;
      out->setwin(nullptr);
    }
    extentPanel->Hide();
    extentPanel->onChanged = nullptr;
    extentPanel->onSave = nullptr;
    delete extentPanel;
    extentPanel = nullptr;
  }
  if (vpb) vpb->onChanged = nullptr;
  if (!mergedFile.empty()) {
    TimageMan& man = imageManGet();
    const int32_t k = man.find(mergedFile);
    if (k >= 0) {
      if (io == man.getItem(k)) io = nullptr;
      man.delete_(k);
    }
    std::error_code ec;
    std::filesystem::remove(mergedFile, ec);
    std::filesystem::remove(worldFileName(mergedFile), ec);
    mergedFile.clear();
  }
}

} // namespace korvane
