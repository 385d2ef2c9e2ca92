#pragma once
// The resize panel of the Bitmaps section (TsizeOptions): a scale factor and
// a target format, then resized copies of one image (to a file the user
// names) or of a batch (into a folder the user chooses). Every copy is a
// 24-bit image with a world file: the same left and bottom edges, the pixel
// size divided by the factor. Copies are named by the stem rule ("a.tif"
// into its own folder as TIFF gives "a(1).tif"); a batch ends with one list
// of the images that failed.
//
// Main thread only; onFinish is raised through a 10 ms delayed call.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ui/controls/r_zqControls.h"

namespace korvane {

class Tbutton;
class Tedit;
class TlistBox;

class TsizeOptions : public TZQcontrol {
public:
  explicit TsizeOptions(Tcontrol* owner);
  ~TsizeOptions() override;
  const char* ClassName() const override { return "TsizeOptions"; }
  const char* moduleName() const override { return "r_sizeOptions"; }

  // The picked images: a folder (ending with '/') and names in it.
  void setSource(const std::string& folder, const std::vector<std::string>& names);
  void doClick(void* sender);
  // The file type chosen in the format list (TIFF, JPEG or BMP).
  int32_t format() const;
  // The copy's name for a source image: `chosen` for a single image (the
  // file the user named), else the target folder's stem name; "(1)" is put
  // before the extension when that is the source itself.
  std::string targetFor(const std::string& source, const std::string& chosen) const;
  // Resizes one image to target; false with why.
  bool resizeOne(const std::string& source, const std::string& target, std::string& why);
  // Resizes every picked image into the target folder; the names that failed.
  std::vector<std::string> resizeAll();
  void doResize();
  void Paint(Tcanvas& canvas) override;

  Tedit* multedit = nullptr;
  double f = 1;          // the factor in use; changes only to a value in range
  std::string targetdir; // batch target folder, ending with '/'
  std::string sourcedir; // folder of the picked images, ending with '/'
  std::string fname;     // the single picked image; empty for a batch
  TlistBox* formatBox = nullptr;
  Tbutton *cancelBut = nullptr, *okBut = nullptr, *dirBut = nullptr, *saveBut = nullptr;
  std::vector<std::string> files; // names without folder
  TZQevent onFinish;
  std::function<void(const std::string&)> onMessage;

protected:
  void Resize() override;

private:
  void message(const std::string& text);
  void finishLater();
};

} // namespace korvane
