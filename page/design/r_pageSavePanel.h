#pragma once
// The Page tab's "Save as an image" panel (TpageSavePanel): the pixel width
// of the page picture or its dpi, the resulting height and uncompressed
// size, and the five save rows (PDF, BMP, TIF, JPG, the zip for the mobile
// map viewer). It gathers the choices only: the page is saved by savePage
// (page/model/r_pageOutput.h), in bands, whatever the width.
//
// Main thread only.
#include <cstdint>
#include <string>

#include "ui/controls/r_zqControls.h"

namespace korvane {

class Tedit;
class Tsidemenu;
class Tfurniture;
class Tpageitem;

// The save rows' ids: the file types the file picker gets.
constexpr int32_t pageSave_pdf = 33, pageSave_bmp = 3, pageSave_tif = 4, pageSave_jpg = 5,
                  pageSave_zip = 25;

class TpageSavePanel : public TZQcontrol {
public:
  explicit TpageSavePanel(Tcontrol* owner);
  ~TpageSavePanel() override;
  const char* ClassName() const override { return "TpageSavePanel"; }
  const char* moduleName() const override { return "r_pageSavePanel"; }

  // Recomputes the height, the dpi (unless `sender` is the dpi box) and the
  // two texts from the width box; the save rows are enabled exactly while
  // the width box holds a whole number of at least 1.
  void updatesize(void* sender);
  // The width box, the dpi box (only while it has the focus) and the save menu.
  void doClick(void* sender);
  // Saves the page as `fileType` into `file` at the current width, under the
  // busy window; a failure is shown in the message dialog. False when it failed.
  bool saveTo(int32_t fileType, const std::string& file);
  void Paint(Tcanvas& canvas) override;

  Tedit* widthBox = nullptr;
  Tedit* dpiBox = nullptr;
  Tsidemenu* saveMenu = nullptr;
  int32_t imageWidth = 3000;       // pixels; 0 while the width box holds no whole number >= 1
  int32_t imageHeight = 0;         // pixels
  std::string heightText;          // "<height> pixels"; empty while the width is not a number
  std::string sizeText;            // "uncompressed size: <n> Mb"; empty likewise
  Tfurniture* furniture = nullptr; // the page model; not owned
  Tpageitem* root = nullptr;       // the paper; not owned
  std::string lastMessage; // the last message shown (dpi range, failed save); empty for none

protected:
  void Resize() override;
};

} // namespace korvane
