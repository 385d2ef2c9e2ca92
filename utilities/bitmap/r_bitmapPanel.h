#pragma once
// The Bitmaps section of the Utilities tab (Tbitmappanel): a side menu of
// the bitmap commands. "Raster to vector" asks for a calibrated monochrome
// BMP or TIFF, shows it in a line preview in the tab's preview strip and
// opens the raster-to-vector panel in the page's pop-out; the result is drawn
// over the scan. The other commands' rows are shown disabled until their
// panels are built.
//
// Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/r_types.h"
#include "ui/frame/r_sidePanel_menus.h"

namespace korvane {

class Tcanvas;
class TcalibControl;
class TcalibOptions;
class TcalibPanel;
class TimageOb;
class TpointPreview;
class TsizeOptions;
namespace r_utilityBm {
class TextentPanel;
}
class TviewPanelBox;
class TsideItem;
class TsidePage;
class Tr2vOptions;
class Tview;
class TviewPanelLines;
class TviewScroll;

constexpr int32_t ubit_calib = 1, ubit_format = 2, ubit_extract = 3, ubit_r2v = 4, ubit_size = 5,
                  ubit_tiles = 6, ubit_world = 7;

constexpr int32_t ubit_invert = 3;

// The part of an image name before its last dot ("a.tiff" gives "a").
std::string imageStem(const std::string& name);
// The world file name of the older rule: the name less its last three
// characters plus "bpw", "tfw" or "jgw" ("a.tiff" gives "a.ttfw").
std::string legacyWorldFileName(const std::string& name);
// True when the ECW writer program is in the program folder.
bool ecwWriterPresent();
// The one-bit image `source` with every bit complemented, saved as `target`
// with the source's calibration. False, why saying why, for an image that
// is not one bit per pixel or a file that cannot be read or written.
bool invertMonochrome(const std::string& source, const std::string& target, std::string& why);
// Writes the world file of a calibrated image; false with why ("the image
// is not calibrated", "\"name\" already exists", a write failure).
bool makeWorldFileFor(const std::string& image, std::string& why);
// One image to another format by the target's extension; false with why.
bool convertImage(const std::string& source, const std::string& target, std::string& why);

class Tbitmappanel : public Tsidemenu {
public:
  // `page` holds the pop-out and the preview strip.
  Tbitmappanel(Tcontrol* owner, TsidePage* page);
  ~Tbitmappanel() override;
  const char* ClassName() const override { return "Tbitmappanel"; }
  const char* moduleName() const override { return "r_bitmapPanel"; }

  void doClick(Tcontrol* sender);
  // Runs row `id` of top row `topid`; a file name given skips the picker.
  void run(int32_t topid, int32_t id, const std::string& file = std::string());
  void doClose(Tcontrol* sender);
  void doFinish(Tcontrol* sender);
  void doDraw(Tview* view);
  void reenter();
  void resize();

  TsideItem* si = nullptr;
  TsidePage* sidePage = nullptr;
  TimageOb* io = nullptr; // owned by the image manager
  std::unique_ptr<Tr2vOptions> r2vOptions;
  TcalibPanel* calibPanel = nullptr;                // fly-out of the first row while open
  TcalibOptions* calibOptions = nullptr;            // in the page's pop-out while open
  TcalibControl* calibControl = nullptr;            // the fit to a drawing, over the preview
  TsizeOptions* sizeOptions = nullptr;              // in the page's pop-out while open
  r_utilityBm::TextentPanel* extentPanel = nullptr; // in the page's pop-out while open
  TviewPanelBox* vpb = nullptr;         // merge and extract preview, child of the section
  std::string mergedFile;               // the working image of a merge; removed on close
  std::unique_ptr<Tview> viewBm;        // the image's own pixel view
  TpointPreview* vp = nullptr;          // point preview, child of the section
  bool dragging = false;                // a calibration point is being dragged
  int32_t hit = -1;                     // the point under the mouse; -1 none
  TviewPanelLines* vpL = nullptr;       // child of the section
  TviewScroll* preview = nullptr;       // child of the page
  int32_t ftopidNow = 0, fidNow = 0;    // the command under way
  TsideEvent onchangeHeight, onCaption; // sender: the section, and its side-bar item
  // How a file is asked for at a screen point; the picker by default.
  std::function<bool(int32_t sx, int32_t sy, const std::string& title, std::string& file)>
      chooseFile;
  // How messages reach the user (yo by default).
  std::function<void(const std::string&)> onMessage;

  // "Convert format": the conversion `id` (source type x 100 + target type)
  // of the images (the picker's when none), to `target` (one image: the
  // file; several: the folder; empty: asked for).
  void convertFormat(int32_t id, const std::vector<std::string>& files,
                     const std::string& target = std::string());
  // "invert monochrome image" of `source` (asked for when empty) to `target`.
  void invert(const std::string& source, const std::string& target = std::string());
  // "create world file from calibrated image".
  void worldFile(const std::string& image);
  // "Reduce size of image": the resize panel for images of a folder (the
  // picker's when none are given).
  void resizeImages(const std::string& folder, const std::vector<std::string>& names);
  // "Merge and/or make extract": one image, or several merged into a
  // working image of this program's own; the box preview and the extent panel.
  void mergeExtract(const std::vector<std::string>& files);
  // The box preview or the extent panel changed.
  void doChanged(void* sender);
  // Writes the extract of the extent panel's box, cut to the image, to
  // target; false, the cause shown, for an empty box or a failed write.
  bool saveExtract(const std::string& target);
  // "Create zoomable tile set" row `id`: from one image (id: its file type)
  // or a folder of tiles (100 + their file type), to target (asked for when
  // empty). False, the cause shown, when no tile set was made.
  bool tileSet(int32_t id, const std::string& source, const std::string& target);

  // "Fit to reference vector file": the fitting strip over the preview.
  void fitToDrawing();

  // The point preview's painting and mouse handling.
  void doPaintPoints(Tcanvas& canvas);
  void doMouseMoveVp();
  void doMouseDownVp();
  void doMouseUpVp();

private:
  void calibrate(int32_t method, const std::string& file);
  void primePoints();
  void logPlaces();
  int32_t pointCount() const;
  // Depth test of a BMP, TIFF or JPEG; false with the message shown.
  bool recognisedImage(const std::string& file);
  bool pickOne(const std::string& title, const bSet& types, std::string& file);
  // One or more images of `type` (0: BMP, TIFF or JPEG) with their folder
  // names; false when the picker was cancelled.
  bool pickImages(const std::string& title, int32_t type, std::vector<std::string>& files,
                  std::string& folder);
  void showInPopOut(Tcontrol* panel, const std::string& caption);
  void closeCalibration();
  void closeFit();
  void placeFit();
  void closeExtract();
  void message(const std::string& text);
  void placePreview();
  void rasterToVector(int32_t method, const std::string& file);
  void setStatus(const std::string& text);
};

} // namespace korvane
