#pragma once
// The Resources tab's "Legends" section (unit r_resLegend): the legend items
// page TlegendPage (the legend's items drawn as printed beside a source list
// of styles to drag in), the side panel TlegendPanel (open, save, save as,
// export, and the legend's and the selected items' settings) and the image
// export pop-up TlegendImage. The routines before the classes do the work
// without the window, for the classes and the tests. Main thread only.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ui/controls/r_edit.h"

namespace korvane {

class Tbitmap;
class TcheckBox;
class TcomboBox;
class TfontPick;
class TmicroLibrary;
class TmicroLibraryItem;
class TmicroSearch;
class TmicroStyle;
class Tsidemenu;
class TsideItem;
class TsliderLite;
class Ttabs;

// Inserts copies of `sources`, in order, into `legend` from `position`
// (below the last item: appended). Each copy keeps its source's uid (a fresh
// one when the legend holds it already), its style file is `sourceFile` and
// it updates itself from there. Returns the position after the last copy.
int32_t legendDropItems(TmicroLibrary& legend, int32_t position,
                        const std::vector<const TmicroLibraryItem*>& sources,
                        const std::string& sourceFile);
// Makes `legend` the legend of `file`: emptied, the file read, the built-in
// default styles taken out (a legend holds its items only) and auto-updated
// items refreshed. False, the cause in `why`, when the file cannot be read.
bool legendLoadFile(TmicroLibrary& legend, const std::string& file, std::string& why);
// Writes the legend to `file` (through a temporary file renamed over it).
bool legendSaveFile(TmicroLibrary& legend, const std::string& file, std::string& why);

// The most pixels an exported legend image may hold.
constexpr int64_t legendImagePixelLimit = 64000000;

// The size of a legend image: `widmm` millimetres wide on paper with
// `margin` millimetres of white on every side, `widpix` pixels wide.
struct TlegendImageSize {
  bool valid = false;  // the values may be rendered (else the preview stays)
  double ppmm = 0;     // pixels per millimetre
  double legendMM = 0; // the legend's laid-out width
  int32_t inset = 0;   // the margin in pixels
  int32_t width = 0, height = 0;
};
// The checks and arithmetic of the export: valid only for `widmm` > 30,
// `margin` >= 0 and 50 < `widpix` <= 3000; the height is `legendHeight`
// (pixels at ppmm) plus both margins.
TlegendImageSize legendImageSize(double widmm, double margin, int32_t widpix, int32_t legendHeight);
// Renders the legend into `bm` as the export writes it; false when the
// values are not valid or the image would pass the pixel limit, the cause in
// `why` (then `bm` is left as it was).
bool legendRenderImage(TmicroLibrary& legend, double widmm, double margin, int32_t widpix,
                       Tbitmap& bm, std::string& why);
// Writes an image by its file's extension under a temporary name in the same
// folder, then renames it over `file`; false, the cause in `why`, when it
// could not be written (an existing file is then left as it was).
bool legendSaveImage(Tbitmap& bm, const std::string& file, std::string& why);

// The source list's rows are dragged onto the items list: a press on a
// selected row keeps the selection, a move of a few pixels starts the drag
// and the release over the items list drops.
class TlegendSourceList : public TlistBox {
public:
  explicit TlegendSourceList(Tcontrol* owner);
  const char* ClassName() const override { return "TlegendSourceList"; }
  // Runs on a release after a drag, at the release's screen point.
  std::function<void(TPoint screen)> onDrop;
  bool dragging() const { return fdragging; }
  // Why the list has no rows, written over it while it has none; empty:
  // nothing is written.
  std::string emptyNote;
  void Paint(Tcanvas& canvas) override;

protected:
  void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  void MouseMove(TShiftState shift, int32_t x, int32_t y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;

private:
  bool fpressed = false, fdragging = false, fkeepSelection = false;
  int32_t fpressIndex = -1;
  TPoint fpress{};
};

class TlegendPage : public TZQcontrol {
public:
  TlegendPage(Tcontrol* owner, TmicroStyle* engine);
  ~TlegendPage() override;
  const char* ClassName() const override { return "TlegendPage"; }

  void reenter();
  void updateButtons();
  // Rebuilds the items list from `target`, keeping each row's selection by
  // position when asked; fires onChange.
  void updatelegend(bool keepSelection);
  // Refills the source list from the selected tab's library and object type.
  void fillSource();
  void doClick(void* sender);
  // Drops the selected source rows at the screen point (ignored outside the
  // items list).
  void dropAt(TPoint screen);
  // The items list row under a client point of the list, the row count below
  // the last row.
  int32_t dropRow(TPoint listPoint) const;
  // The row's pixel height (screen scale).
  int32_t measureRow(int32_t index);
  // Forgets the drawn rows (all, or those of the listed items).
  void forgetRows();
  void forgetRows(const std::vector<const TmicroLibraryItem*>& items);
  // The items list's rows drawn afresh since the page was made.
  int64_t rowsDrawn = 0;
  // The selected items, in list order.
  std::vector<TmicroLibraryItem*> selectedItems() const;
  // The source library of the selected tab; nullptr when none.
  TmicroLibrary* sourceLibrary() const;
  // Pixels per millimetre of the screen.
  double ppmm() const;
  int32_t columnPixels() const;

  void Paint(Tcanvas& canvas) override;
  void Resize() override;

  TlistBox* listBox = nullptr;           // the legend's items (child)
  TlegendSourceList* listBox2 = nullptr; // the source styles (child)
  TmicroStyle* ms = nullptr;             // not owned
  std::unique_ptr<TmicroLibrary> target; // the legend
  std::unique_ptr<TmicroLibrary> ml;     // the chosen style file's set
  std::string sourceStyleFile;
  Ttabs* tabs = nullptr;
  Ttabs* subTabs = nullptr;
  TmicroSearch* search = nullptr; // narrows the source list (child)
  Tbutton *delBut = nullptr, *renameBut = nullptr, *upBut = nullptr, *downBut = nullptr;
  Tcontrol* openBut = nullptr;
  int32_t topMargin = 0;
  TRect controlBox{};
  TeditEvent onChange, onItem;
  // Asks for a new legend name (true: take `text`); the program's memo by default.
  std::function<bool(std::string& text)> askName;

private:
  // The search range and text each object type keeps for the page's life.
  struct TtypeSearch {
    int32_t min = 0, max = 9999;
    std::string name; // case folded, as the search holds it
  };
  TtypeSearch& typeSearch(int32_t type) { return searches[type]; }
  std::map<int32_t, TtypeSearch> searches;
  std::vector<std::string> listedNotes; // the categories the source list was filled with
  struct TrowImage {
    std::unique_ptr<Tbitmap> big;   // the entry at five times the screen scale
    std::unique_ptr<Tbitmap> small; // shrunk onto the row, with its frame
    int32_t frame = -1;             // frame of `small`: 0 none, 1 dashed, 2 solid
    int32_t width = 0, height = 0;  // row size `small` was made for
  };
  void drawItem(int32_t index, const TRect& rect, TOwnerDrawState state);
  void drawSource(int32_t index, const TRect& rect, TOwnerDrawState state);
  void moveFocused(int32_t by);
  std::map<const TmicroLibraryItem*, TrowImage> rows;
  std::unique_ptr<Tbitmap> bm; // scratch for measuring
};

class TlegendPanel : public TZQcontrol {
public:
  explicit TlegendPanel(Tcontrol* owner);
  ~TlegendPanel() override;
  const char* ClassName() const override { return "TlegendPanel"; }

  // Makes the file the legend being edited; false (shown) when it cannot be read.
  bool loadfile(const std::string& file);
  // The tab is left: the legend of the legend box that asked for it is saved.
  void leave();
  void doClick(void* sender);
  // The menu's rows.
  void doMenu(int32_t row, int32_t sub, const std::string& value);
  void updateMenu();
  void Paint(Tcanvas& canvas) override;

  std::string fname;
  Tsidemenu* sidemenu = nullptr;
  TlegendPage* legendpage = nullptr; // not owned
  TZQcontrol* legendControl = nullptr;
  TsideItem* si = nullptr;
  TsliderLite *widBox = nullptr, *patchBox = nullptr, *spaceBox = nullptr, *fontBox = nullptr,
              *heiBox = nullptr, *gapBox = nullptr, *titleBox = nullptr;
  TcheckBox *boldBox = nullptr, *italicBox = nullptr, *lineBox = nullptr, *breakBox = nullptr,
            *updateBox = nullptr;
  TfontPick *fp = nullptr, *fpT = nullptr;
  Tedit *labelEdit = nullptr, *titleEdit = nullptr;
  TcomboBox* borderBox = nullptr;
  // Runs when a legend was loaded (the section's caption may change).
  TeditEvent onCaption;
  // How a file is asked for (save: true; image: one of the image types); the
  // program's picker by default.
  std::function<bool(bool save, bool image, std::string& file)> askFile;
  // Runs the image pop-up over the legend (true: OK); the pop-up by default.
  std::function<bool(TmicroLibrary& legend, Tbitmap& image)> askImage;

protected:
  void Resize() override;

private:
  void showValues();
  bool fsetting = false;
  int32_t bandTop = 0, bandBottom = 0;
};

// The modal pop-up of the image export: width on paper, margin and pixel
// width, with the image as it will be written.
class TlegendImage : public TmodalControl {
public:
  explicit TlegendImage(TmicroLibrary& legend);
  ~TlegendImage() override;
  const char* ClassName() const override { return "TlegendImage"; }
  // Renders with the present values; an invalid set keeps the last image.
  void Redraw();
  void doClick(void* sender);
  void Paint(Tcanvas& canvas) override;

  double widmm = 80.0, margin = 5.0;
  int32_t widpix = 1000;
  Tedit *widedit = nullptr, *marginEdit = nullptr, *pixEdit = nullptr;
  TmicroLibrary& ml;
  std::unique_ptr<Tbitmap> bm;
  std::string why; // why the last values were not rendered; empty when they were

protected:
  void Resize() override;
};

} // namespace korvane
