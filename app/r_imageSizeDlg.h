#pragma once
// The image size dialog of the map export (TimagePage): a preview of the map
// as shown, the image width in pixels (above 50) with the height that keeps
// the map's aspect and the uncompressed size. When confirmed it makes the
// 24-bit target bitmap and lets its owner draw the map into it (onDraw).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "ui/controls/r_zqControls.h"

namespace korvane {

class Tbitmap;
class Tedit;
class TZQdlg;

// The size line of the dialog: wid x hei x 3 bytes in Mb (1,048,576 bytes),
// two decimals with '.', e.g. "1.72".
std::string imageSizeMb(int32_t wid, int32_t hei);

class TimagePage : public TZQcontrol {
public:
  explicit TimagePage(Tcontrol* owner = nullptr);
  ~TimagePage() override;
  const char* ClassName() const override { return "TimagePage"; }
  const char* moduleName() const override { return "r_imageSizeDlg"; }

  // Shows the page in a modal dialog at a screen point (0, 0: centred
  // across the screen at a third of its height); true on OK, when tbm holds
  // the target (wid x hei, 24-bit) and onDraw has drawn into it. False at
  // once without a source bitmap.
  bool execute(int32_t screenx, int32_t screeny);
  bool execute() { return execute(0, 0); }
  // The dialog's steps, callable without a modal loop: the preview, the
  // width and height from the source, the page's height.
  void doPreshow();
  // A width typed: an integer above 50 sets wid and the height at the
  // source's aspect; any other text changes nothing.
  void doClick();
  // Makes the target bitmap and calls onDraw (the dialog's OK).
  bool makeTarget();
  void doResize();
  void Paint(Tcanvas& canvas) override;

  Tbitmap* targetbm() const { return tbm.get(); }
  Tbitmap* sourcebm() const { return sbm; }
  void setSourcebm(Tbitmap* bm) { sbm = bm; }
  // The texts the page shows under the width box.
  std::string heightLine() const;
  std::string sizeLine() const;

  TZQdlg* dlg = nullptr;           // hosts the page while execute runs
  std::unique_ptr<Tbitmap> tbm;    // the target, made on OK
  Tbitmap* sbm = nullptr;          // the map as shown; not owned
  std::unique_ptr<Tbitmap> minibm; // the preview, 400 pixels wide, 24-bit
  int32_t wid = 0, hei = 0;        // the image's size, pixels
  std::unique_ptr<Tedit> widedit;
  std::function<void(Tbitmap& target)> onDraw;
};

} // namespace korvane
