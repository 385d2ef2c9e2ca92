#pragma once
// The UK data library panel of the Resources tab and its set-up pages: the
// panel is a side menu with one row per library; a row opens its page in
// the side page's pop-out (the ZoomStack row asks for the GeoPackage). The
// pages show the library's folder over a map of Great Britain at 2,500 m a
// pixel with the installed tiles' boxes, re-point the library and import
// data into it (r_ukImport.h). A changed folder is used at once: the open
// library folder is dropped and reopened. Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/controls/r_edit.h"
#include "ui/frame/r_sidePanel_menus.h"

namespace korvane {

class Tbitmap;
class TcheckBox;
class ThyperLink;
class TopenDirButton;
class TsideItem;
class TsidePage;
class TukData;
class TvecDir;
class TwordWrapLite;
namespace r_pick {
class TopenFileButton;
}

// A box in metres of the British National Grid.
struct TgbBox {
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

// What every set-up page shares: the picture, the description, link labels
// and the last message.
class TgbPageBase : public TZQcontrol {
public:
  explicit TgbPageBase(Tcontrol* owner);
  ~TgbPageBase() override;
  // The picture's box on the page (right edge 10 from the page's, top 10).
  TRect pictureRect() const;
  // A grid position on the picture.
  TPoint toScreen(double x, double y) const;
  // Shows a message once: logged, then through onMessage or the program's
  // message dialog.
  void message(const std::string& text);
  // The UK data libraries of the projection base.
  static TukData* ukdata();

  int32_t xdivide = 0;                               // wrap limit of the description
  std::unique_ptr<TwordWrapLite> ww;                 // the description
  std::string lastMessage;                           // the last message shown
  std::function<void(const std::string&)> onMessage; // none: the message dialog

protected:
  void paintPicture(Tcanvas& c, const std::vector<TgbBox>& boxes, int32_t colour, int32_t pen,
                    bool picture = true);
  void paintText(Tcanvas& c, const std::string& text, int32_t x, int32_t y, int32_t width);
  void paintBlue(Tcanvas& c, const std::string& text, int32_t x, int32_t y, int32_t width,
                 int32_t colour = 0xFF0000);
  ThyperLink* makeLink(const std::string& address);
};

// The picture of Great Britain: the lettered 100 km squares of the National
// Grid at 2,500 m a pixel, the grid origin at its lower left; drawn once.
const Tbitmap& gbPicture();

// The terrain page: GB Terrain 50 (dataset 13) or Northern Ireland terrain (24).
class TGBterpage : public TgbPageBase {
public:
  explicit TGBterpage(Tcontrol* owner);
  ~TGBterpage() override;
  const char* ClassName() const override { return "TGBterpage"; }
  void setDataset(int32_t value);
  // Renews the button states and the tile outlines.
  void refresh();
  bool importASC(const std::string& dir);
  bool importZippedASC(const std::string& dir);
  // Installs the deployment's terrain database; false with the cause shown.
  bool download();
  // The "Or..." divider between the download button and the folder buttons
  // (GB terrain only): its text's box, centred on the divider's rule, in
  // page pixels; empty for the other dataset.
  TRect orBox() const;
  void Paint(Tcanvas& c) override;
  void Resize() override;

  std::string dir;       // the dataset's library folder
  std::vector<TgbBox> g; // the tiles' boxes
  Tbutton* downBut = nullptr;
  TopenDirButton *dirBut = nullptr, *ascBut = nullptr, *zascBut = nullptr;
  ThyperLink* lab = nullptr;
  int32_t dataset = 13;
  bool onDatabase = false; // the GB set is the terrain database

private:
  void layout();
};

// The forestry page: the forestry and forest roads shapefiles and their boxes.
class TGBwoodpage : public TgbPageBase {
public:
  explicit TGBwoodpage(Tcontrol* owner);
  ~TGBwoodpage() override;
  const char* ClassName() const override { return "TGBwoodpage"; }
  void updateBounds();
  void Paint(Tcanvas& c) override;
  void Resize() override;

  r_pick::TopenFileButton *inventBut = nullptr, *trackBut = nullptr;
  ThyperLink* lab = nullptr;
  TgbBox forest, roads; // empty (all 0) when none
};

// The extras page: OpenMap extras (14), water bodies (15) and Northern
// Ireland tiles (23).
class TGBextraPage : public TgbPageBase {
public:
  explicit TGBextraPage(Tcontrol* owner);
  ~TGBextraPage() override;
  const char* ClassName() const override { return "TGBextraPage"; }
  void setFormat(int32_t value);
  int32_t format() const { return fformat; }
  bool importExtra(const std::string& dir);
  void Paint(Tcanvas& c) override;
  void Resize() override;

  TopenDirButton *dirBut = nullptr, *zipBut = nullptr;
  ThyperLink *lab = nullptr, *lab1 = nullptr;
  int32_t fformat = 0;
};

// The files page: OpenMap Local (10), VectorMap Local (11), MasterMap (12)
// and Land Registry (20).
class TGBfilesPage : public TgbPageBase {
public:
  explicit TGBfilesPage(Tcontrol* owner);
  ~TGBfilesPage() override;
  const char* ClassName() const override { return "TGBfilesPage"; }
  void setFormat(int32_t value);
  int32_t format() const { return fformat; }
  // Re-reads the preview folder and repaints.
  void refresh();
  // Imports the files into the library; the failures shown once at the end.
  // Answers how many were converted or copied.
  int32_t importFiles(const std::vector<std::string>& files, bool scotland = false);
  void setUseGml(bool value);
  void Paint(Tcanvas& c) override;
  void Resize() override;

  std::string dir;
  std::unique_ptr<TvecDir> vecDir;
  TopenDirButton* dirBut = nullptr;
  TcheckBox* optionBox = nullptr;
  r_pick::TopenFileButton *openBut = nullptr, *openBut2 = nullptr;
  ThyperLink *lab = nullptr, *lab2 = nullptr;
  std::unique_ptr<TwordWrapLite> ww2;
  int32_t fformat = 0;
  std::string importSaid; // what the last import did, shown on the page

private:
  void openPreview();
  void layout();
};

// The panel: the side menu of the libraries.
class TgbPanel : public Tsidemenu {
public:
  TgbPanel(Tcontrol* owner, TsidePage* page);
  ~TgbPanel() override;
  const char* ClassName() const override { return "TgbPanel"; }
  void doMenuClick();
  void doClose(Tcontrol* sender);
  // Opens row `id`'s page as a click would (the ZoomStack row asks for its file).
  void open(int32_t id);

  TsidePage* sidePage = nullptr; // not owned
  TsideItem* si = nullptr;       // the side bar's entry; not owned
  TGBterpage* terPage = nullptr; // pages: children of the side page
  TGBwoodpage* woodPage = nullptr;
  TGBextraPage *extraPage = nullptr, *niPage = nullptr, *waterPage = nullptr;
  TGBfilesPage *openMapPanel = nullptr, *vmPage = nullptr, *regpage = nullptr,
               *masterPage = nullptr;

  // Each row shows whether its library is set up ("set up" at its left)
  // and, in its hint, where its data is.
  void markRows();

private:
  void show(Tcontrol* page, const std::string& caption);
};

} // namespace korvane
