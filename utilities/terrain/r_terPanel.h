#pragma once
// The Utilities tab's "3D terrain" section (TterPanel): a side menu whose
// rows import ESRI ASCII grids, spot heights and contour files into terrain
// files, cut extracts from SRTM tiles, a terrain file or the GB terrain data,
// generate contours and shaded bitmaps, and terraform a calibrated image.
// Each row chooses its input, shows a preview in the page's preview strip and
// its options (TterOptions) in the page's pop-out, whose "Save as" runs the
// work through the conversions of r_terConvert.
//
// The option panels: TterOptions (spacing, contour switches, pixel width,
// field lists, the extent panel and the projection panel by operation),
// TextentPanel (edges, centre and size of a box) and TprojOptions (the SRTM
// extract's coordinate system, remembered in the settings).
//
// Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/controls/r_zqControls.h"
#include "ui/frame/r_sidePanel_menus.h"

namespace korvane {

class Tbitmap;
class Tbm24;
class Tbutton;
class TcheckBox;
class TcomboBox;
class Tedit;
class TepsgPanel;
class TgobArray;
class TgridRender;
class TsideItem;
class TsidePage;
class TsidePopOut;
class TslopeOptions;
class Tsrtm;
class TTerRead;
class TterSet;
class Ttri;
class Tview;
class TviewPanel;
class TviewPanelBox;
class TviewScroll;
class TterPanel;

// The operations (the menu's top-level ids) and the GB sub-item's id.
constexpr int32_t ter_opAsc = 1, ter_opSpot = 2, ter_opExtract = 3, ter_opContours = 4,
                  ter_opBitmap = 5, ter_opTerraform = 6, ter_opSrtm = 7, ter_opFromContours = 8,
                  ter_opGB = 21, ter_optFields = 22;

class TextentPanel : public TZQcontrol {
public:
  explicit TextentPanel(Tcontrol* owner);
  ~TextentPanel() override;
  const char* ClassName() const override { return "TextentPanel"; }
  const char* moduleName() const override { return "r_terOptions"; }

  double x1() const;
  double y1() const;
  double x2() const;
  double y2() const;
  void setx1(double v);
  void sety1(double v);
  void setx2(double v);
  void sety2(double v);
  void setExtent(double x1, double y1, double x2, double y2);
  void updateCentre();
  void doClick(void* sender);
  void doResize();
  void Paint(Tcanvas& canvas) override;

  Tedit *xEdit = nullptr, *yEdit = nullptr, *widEdit = nullptr, *heiEdit = nullptr;
  Tedit *leftEdit = nullptr, *topEdit = nullptr, *rightEdit = nullptr, *bottomEdit = nullptr;
  Tbutton* draBut = nullptr;
  TZQevent onChanged;
  int32_t decplaces = 2;
  std::string units = "m";
  // Asks for the drawing file whose bounds become the extent.
  std::function<bool(std::string& file)> chooseDra;

protected:
  void Resize() override;

private:
  void write(Tedit* e, double v);
  double read(const Tedit* e) const;
};

class TprojOptions : public TZQcontrol {
public:
  explicit TprojOptions(Tcontrol* owner);
  ~TprojOptions() override;
  const char* ClassName() const override { return "TprojOptions"; }
  const char* moduleName() const override { return "r_terOptions"; }

  bool withSave() const { return fwithSave; }
  void setsave(bool value);
  void doClick(void* sender);
  void doResize();
  // Reads "projection" of "preferences" into the choice.
  void load();
  // Writes the choice there.
  void store();
  void Paint(Tcanvas& canvas) override;

  bool fwithSave = true;
  int32_t foption = 0;
  int32_t projType = 0;
  int32_t epsgCode = 27700;
  Tbutton* saveBut = nullptr;
  TcomboBox* projBox = nullptr;
  TepsgPanel* epsgBox = nullptr;

protected:
  void Resize() override;
};

class TterOptions : public TZQcontrol {
public:
  explicit TterOptions(Tcontrol* owner);
  ~TterOptions() override;
  const char* ClassName() const override { return "TterOptions"; }
  const char* moduleName() const override { return "r_terOptions"; }

  int32_t option() const { return foption; }
  void setOption(int32_t value);
  const std::string& source() const { return fsource; }
  void setFile(const std::string& value);
  void doClick(void* sender);
  void doResize();
  void saveGB();
  bool loadGB();
  void Paint(Tcanvas& canvas) override;
  // The base height of an option in design pixels (without the extent panel).
  static int32_t baseHeight(int32_t option);
  // Whether the extent panel shows for an option.
  static bool extentShown(int32_t option, bool isGB);

  TsidePopOut* sidePopOut = nullptr;
  int32_t foption = 0;
  int32_t pixelwidth = 1000;
  double spacing = 50.0;
  TextentPanel* extentPanel = nullptr;
  Tbutton* saveBut = nullptr;
  Tbutton* importBut = nullptr;
  Tbutton* updateBut = nullptr; // the shaded bitmap's "Update"
  Tbutton* bmSaveBut = nullptr; // the shaded bitmap's "Save as"
  // The shaded bitmap's shading options; their Update and Save as preview and save it.
  TslopeOptions* slopeOpts = nullptr;
  TcomboBox *xBox = nullptr, *yBox = nullptr, *zBox = nullptr;
  std::string fsource;
  Tedit* spaceEdit = nullptr;
  Tedit* pixelEdit = nullptr;
  TcheckBox* singleBox = nullptr;
  TcheckBox* zeroBox = nullptr;
  std::unique_ptr<Tsrtm> srtm;
  TprojOptions* po = nullptr;
  TZQevent onSave, onChange, onPreview, onSaveBitmap;
  bool isGB = false;

protected:
  void Resize() override;
};

// Whether the GB terrain data are there: the base map's UK data object and
// its GB terrain set.
bool terGBPresent();
// Fills an option panel with the dialog colour and sets its caption font.
void terFillDialog(Tcontrol& c, Tcanvas& canvas);
TterSet* terGBSet();
// Logs where a visible list is on the screen: "terrain control NAME at X Y"
// (its centre) and "terrain list NAME bottom Y" (where its drop-down opens).
void terLogList(Tcontrol* list, const char* name);

class TterPanel : public Tsidemenu {
public:
  TterPanel(Tcontrol* owner, TsidePage* page);
  ~TterPanel() override;
  const char* ClassName() const override { return "TterPanel"; }
  const char* moduleName() const override { return "r_terPanel"; }

  void reenter();
  void doClick(Tcontrol* sender);
  // The options panel's and the views' events.
  void doEvent(void* sender);
  // Runs an operation as if its row were chosen (id 21 for a GB sub-item).
  void run(int32_t topid, int32_t id);
  void doDraw(Tview* view);
  bool doPreview();
  void doClose();
  void doClosePopOut();
  // Logs the screen centres of the visible option controls.
  void logControls();
  // Logs the screen position of the box view's box centre.
  void logBox();

  // The conversions on the menu's state.
  bool importSurface(const std::string& source, const std::string& target, bool showPreview);
  bool importPoints(const std::string& file, const std::string& xField, const std::string& yField,
                    const std::string& zField);
  bool TriToTer(const std::string& target, double x1, double y1, double x2, double y2,
                double cellsize);
  bool makeextract(const std::string& target);
  bool MakeFromContours(const std::string& source, const std::string& target, int32_t dataCol,
                        double cell);
  bool generateContours();
  bool saveBitmap(const std::string& target);

  TviewPanel* vp = nullptr;
  TsideItem* si = nullptr;
  TsidePage* sidePage = nullptr;
  bool previewValid = false;
  std::unique_ptr<Tbm24> previewBm;
  TviewPanelBox* vpb = nullptr;
  std::unique_ptr<TTerRead> ter;
  bool isGB = false;
  bool ukPresent = false;
  std::unique_ptr<TgobArray> g;
  double rx1 = 0, ry1 = 0, rx2 = 0, ry2 = 0;
  TterOptions* optPanel = nullptr;
  std::unique_ptr<TgridRender> gr;
  std::unique_ptr<Ttri> tri;
  std::unique_ptr<Tbitmap> imageBm; // the image being terraformed
  // The GB overview picture (resources "gb.png" with its world file), read
  // at the menu's creation when GB terrain data are there; none when missing.
  std::unique_ptr<Tbitmap> overview;
  double ovLeft = 0, ovTop = 0, ovMp = 0, ovMpy = 0; // its top-left corner and pixel size, metres
  std::string fname;
  std::string terName; // the terrain file open in `ter`
  TviewScroll* preview = nullptr;
  int32_t op = 0; // the operation shown

  // How files and folders are asked for, at the click position; the
  // program's picker by default. `kind`: "asc", "ascs", "ter", "tersave",
  // "spot", "contours", "image", "hgt", "srtmsave", "dra", "bitmap".
  std::function<bool(const std::string& kind, std::string& file, std::vector<std::string>& files)>
      choose;
  // How messages reach the user (yo by default).
  std::function<void(const std::string&)> onMessage;
  void message(const std::string& text);

private:
  bool pick(const std::string& kind, std::string& file);
  void showPopOut(const std::string& caption);
  void host(TviewPanel* view);
  TviewPanelBox* boxView();
  void newOptions(bool keep);
  void setupGB(int32_t operation);
  bool openTer(const std::string& file);
  void area(double& x1, double& y1, double& x2, double& y2) const;
  void drawSquares(Tview& view);
  void drawOverview(Tview& view);
  void loadOverview();
};

} // namespace korvane
