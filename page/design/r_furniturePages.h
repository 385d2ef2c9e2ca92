#pragma once
// The property pages of the page design panel for north points, scale bars,
// image boxes and document boxes. Each page edits one box of the page model:
// every change is written straight into the box's record and reported
// through onChange, upon which the design panel redraws the page.
//
// Main thread only.
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "ui/controls/r_zqControls.h"
#include "foundation/r_types.h"

namespace korvane {

class Tpageitem;
class Tfurniture;
class Tcanvas;
class Tnorth;
class TscaleBar;
class TcheckBox;
class TcolourButton;
class TcomboBox;
class TfontPick;
class TfontPanel;
namespace r_pick {
class TopenFileButton;
class TsaveFileButton;
} // namespace r_pick

// The set of file-type codes of a file button.
bSet pageFileTypes(std::initializer_list<int32_t> types);

// Where control `c` lies in its form: "what x y w h", for the program log.
std::string pageControlPlace(const std::string& what, const Tcontrol* c);
// Logs the place of each named control, its name after `prefix`.
void pageLogPlaces(const std::string& prefix,
                   std::initializer_list<std::pair<const char*, const Tcontrol*>> controls);
// A property page's background in the dialog colour, with the dialog font
// in black and a clear brush for the captions.
void pagePaintBack(Tcanvas& canvas, const Tcontrol& page);
// An anchor square: white with a black outline, "anchors" in it, and an
// anchor symbol at each corner to which `box` is anchored (none without one).
void pagePaintAnchors(Tcanvas& canvas, const TRect& square, const Tpageitem* box);

// The characters of font `fontname` that draw ink, in rising order, at most
// `limit` of them. Characters the font maps but that draw nothing (blanks,
// controls) are left out.
std::vector<uint32_t> inkedFontCharacters(const std::string& fontname, size_t limit = 2000);

// The maxima offered for a scale bar step, in metres with their captions;
// none for a step other than 1, 10, 100, 1000 or 10000 m.
std::vector<std::pair<int32_t, std::string>> scaleBarMaxima(int32_t step);

// The cached metafile a document box's rendering is kept in.
std::string docBoxCacheFile(const Tpageitem& box);
// Turns document box `box` into an image box of `target`, a copy of its
// cached metafile. False, the box unchanged and `why` saying what failed,
// when there is no cached metafile, it is not a metafile, or the copy
// cannot be written (written under a temporary name and renamed).
bool convertDocToMetafile(Tpageitem& box, const std::string& target, std::string& why);

class TnorthPage : public TZQcontrol {
public:
  explicit TnorthPage(Tcontrol* owner);
  ~TnorthPage() override;
  const char* ClassName() const override { return "TnorthPage"; }
  const char* moduleName() const override { return "r_furniturePages"; }

  void setP(Tpageitem* box);
  void doClick(void* sender);
  // The symbol font's inked characters into charBox, the box's own selected.
  void refreshCharList();
  void doResize();
  // The controls' places in the window, for the program log.
  void logPlaces();
  void Paint(Tcanvas& canvas) override;

  Tnorth* north = nullptr; // the page model's drawer, for the previews; not owned
  Tpageitem* fp = nullptr;
  TcomboBox* northBox = nullptr;
  TcomboBox* charBox = nullptr;
  TfontPick *fontPick = nullptr, *fontPick2 = nullptr;
  TcolourButton* colourBut = nullptr;
  r_pick::TopenFileButton* openBut = nullptr;
  TcheckBox *boldBox = nullptr, *italicBox = nullptr, *trueBox = nullptr;
  TZQevent onChange;

private:
  void showStyle();
  void drawItem(TcomboBox& box, int32_t index, const TRect& rect, bool selected, bool chars);
  bool fbinding = false;
};

class TscalePage : public TZQcontrol {
public:
  explicit TscalePage(Tcontrol* owner);
  ~TscalePage() override;
  const char* ClassName() const override { return "TscalePage"; }
  const char* moduleName() const override { return "r_furniturePages"; }

  // Shows the box's settings; changes none of them.
  void setP(Tpageitem* box);
  // The maxima of the selected step into maxBox.
  void updateMax();
  void doClick(void* sender);
  void doResize();
  // The controls' places in the window, for the program log.
  void logPlaces();
  void Paint(Tcanvas& canvas) override;

  TscaleBar* scaleBar = nullptr; // the page model's drawer, for the previews; not owned
  Tpageitem* fp = nullptr;
  TcomboBox *scaleBox = nullptr, *stepBox = nullptr, *maxBox = nullptr, *justifyBox = nullptr;
  TfontPanel* fontPanel = nullptr;
  TcheckBox* numericalBox = nullptr;
  TZQevent onChange;

private:
  void drawItem(int32_t index, const TRect& rect, bool selected);
  bool fbinding = false;
};

// The image box page. (Its own namespace: the main window's image-size
// dialog has a TimagePage too.)
namespace r_furniturePages {
class TimagePage : public TZQcontrol {
public:
  explicit TimagePage(Tcontrol* owner);
  const char* ClassName() const override { return "TimagePage"; }
  const char* moduleName() const override { return "r_furniturePages"; }

  void setP(Tpageitem* box);
  // The box shows `file`: its aspect follows the picture's.
  void loadImage(const std::string& file);
  void doClick(void* sender);
  void doResize();
  void Paint(Tcanvas& canvas) override;

  Tpageitem* fp = nullptr;
  r_pick::TopenFileButton* openBut = nullptr;
  TcheckBox *originalBox = nullptr, *fixedBox = nullptr;
  TZQevent onChange;

private:
  void showBoxes();
};
} // namespace r_furniturePages

class TdocPage : public TZQcontrol {
public:
  explicit TdocPage(Tcontrol* owner);
  const char* ClassName() const override { return "TdocPage"; }
  const char* moduleName() const override { return "r_furniturePages"; }

  void setP(Tpageitem* box);
  void chooseDocument(const std::string& file);
  // "Convert to Enhanced Metafile" to `target`: false, the box unchanged
  // and the reason shown on the page and in a message, when it fails.
  bool convert(const std::string& target);
  void doClick(void* sender);
  void doResize();
  void Paint(Tcanvas& canvas) override;

  Tpageitem* fp = nullptr;
  r_pick::TopenFileButton* openBut = nullptr;
  r_pick::TsaveFileButton* saveBut = nullptr;
  TcheckBox* originalBox = nullptr;
  std::string message; // why the last conversion failed; empty: none
  TZQevent onChange;
  TZQevent onConvert; // the box became an image box (the box as sender)
};

} // namespace korvane
