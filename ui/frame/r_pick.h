#pragma once
// Choosing files and folders (unit r_pick): the picking service `Tpick` that
// every open, save and folder choice of the panels runs through, with its own
// modal window (folder tree, path bar, filtered file list, type list, table
// list, name box and preview pane), the unit routines `OverwriteOK`, `extStr`
// and `askTable`, and the seams through which higher layers supply the
// recent-files store, workbook sheets, GeoPackage tables and the geometry
// of drawing and shapefile previews. `useWindows` selects the second front
// end, `TwinPick` (r_pickWin), instead of the own window.
//
// Folders use '/' and end with '/' where a field says so. Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/r_types.h"
#include "ui/controls/r_edit.h"

namespace korvane {

class Tbitmap;
class TdirView;
class TfilePicker;
class TDirList;
class TpickPath;
class TpickPreview;

// Selects TwinPick (true) or the own window (false) for every request; false
// from the start on this platform.
extern bool useWindows;

// ---- seams filled by higher layers ----
// The recent-files store: the folder last used by a group, its recording,
// and the recording of a chosen file (or "folder|name|name..." list) under a
// group. Unset, folders go through the toolkit's group store (groupDirs) and
// files through the file buttons' store (recentFiles), when one is installed.
struct TpickRecent {
  std::function<std::string(const std::string& group)> getrecent; // '/'-ended; empty for none
  std::function<void(const std::string& group, const std::string& folder)> setRecent;
  std::function<void(const std::string& group, const std::string& file)> add;
};
extern TpickRecent pickRecent;
// The sheets of a workbook and the tables of a GeoPackage, in their order;
// false (list empty) when the file cannot be read. Unset: no candidates.
using TtableLister =
    std::function<bool(const std::string& filename, std::vector<std::string>& out)>;
extern TtableLister getSheets;
extern TtableLister pickGpkgLayers;
// The bare geometry of a drawing file or shapefile for the preview pane:
// the extent, then each object in file order.
class TpreviewSource {
public:
  virtual ~TpreviewSource() = default;
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0; // extent, world units
  // The next object: kind 1 point, 2 line or multiline, 6 polygon; false at the end.
  virtual bool next(int32_t& kind, TpolyXyValues& xy) = 0;
};
using TpreviewOpener = std::function<std::unique_ptr<TpreviewSource>(const std::string& filename)>;
extern TpreviewOpener openDrawingPreview; // ".dra"; unset: no drawing preview
extern TpreviewOpener openShapePreview;   // ".shp"; unset: no shapefile preview
// A yes/no question at a screen point (default AreYouSure) and an error
// notice (default errmsg).
extern std::function<bool(int32_t x, int32_t y, const std::string& question)> pickQuestion;
extern std::function<void(const std::string& text)> pickNotice;

// ---- unit routines ----
// True when "allow overwrite" is "yes" or the file does not exist; otherwise
// asks at the screen point with the full name in double quotes followed by
// " already exists. Overwrite?" and answers the user's word.
bool OverwriteOK(int32_t screenx, int32_t screeny, const std::string& filename);
// The set's extensions in ascending code order joined by ","; "*." before a
// single one; empty for an empty set.
std::string extStr(const bSet& types);
// The sheet of a workbook or the table of a GeoPackage to use: the only
// candidate without asking, else the one picked from a list at the screen
// point; empty for none, for a cancelled list or for any other file.
std::string askTable(const std::string& filename, int32_t screenx, int32_t screeny);
// The bit depth of a BMP (GetBmpSize), TIFF (getTiffDepth) or other image;
// 0 when it cannot be read.
int32_t getImageDepth(const std::string& filename);

// ---------------------------------------------------------------------------
// The picking service: made for one request, asked once, read, freed.
class Tpick : public TZQcontrol {
public:
  explicit Tpick(Tcontrol* owner = nullptr);
  ~Tpick() override;
  const char* ClassName() const override { return "Tpick"; }
  const char* moduleName() const override { return "r_pick"; }

  int32_t option = 0; // 3 open, 4 save, 1 folder, 2 folder of a file type; 0 fresh
  bool multiselect = false;
  bool wantTables = true;
  bool allowNewDir = true;
  bool allowOverwrite = false;       // the setting "allow overwrite" is "yes"
  bool supressPreview = false;       // no preview pane in an open
  int32_t wantedBitDepth = 0;        // > 0: BMP and TIFF files of other depths are not listed
  std::string defaultPrefix;         // a save's offered name (without extension)
  Tcontrol* returnControl = nullptr; // gets the focus back when the picker is freed

  // ---- properties ----
  std::string filename() const;
  void setFilename(const std::string& name) { defaultFname = name; }
  std::string path() const;
  void setPath(const std::string& folder);
  const std::string& table() const { return ftable; }
  const std::vector<std::string>& files() const { return ffiles; }
  std::string multiname() const;
  void setExt(const std::string& extensions); // comma separated; "*" for any
  const std::string& ext() const { return fextstr; }
  const std::string& initialdir() const { return fInitialDir; }
  void setInitialdir(const std::string& folder) { fInitialDir = folder; }

  // ---- requests (true when the user chose) ----
  bool Open(int32_t screenx, int32_t screeny, const std::string& group, const bSet& fTypes);
  bool Open(const std::string& group, const bSet& fTypes);
  bool Open(Tcontrol* button, const std::string& group, const bSet& fTypes);
  bool Open(int32_t screenx, int32_t screeny, const std::string& group, int32_t fType);
  bool Open(const std::string& group, int32_t fType);
  bool Open(int32_t screenx, int32_t screeny, int32_t fType);
  bool Open(int32_t fType);
  bool Open(Tcontrol* button, int32_t fType);
  bool Open(Tcontrol* button, const std::string& group, int32_t fType);
  bool Save(int32_t screenx, int32_t screeny, const std::string& group, int32_t fType);
  bool Save(const std::string& group, int32_t fType);
  bool Save(int32_t fType);
  bool Save(Tcontrol* button, int32_t fType);
  bool Save(Tcontrol* button, const std::string& group, int32_t fType);
  bool Save(int32_t screenx, int32_t screeny, const std::string& group, const bSet& fTypes);
  bool Save(const std::string& group, const bSet& fTypes);
  bool Save(Tcontrol* button, const std::string& group, const bSet& fTypes);
  bool Save(Tcontrol* button, const bSet& fTypes);
  bool chooseDir(int32_t screenx, int32_t screeny, const std::string& group, int32_t fileType);
  bool chooseDir(const std::string& group);
  bool chooseDir(const std::string& group, int32_t fileType);
  bool chooseDir(int32_t screenx, int32_t screeny, const std::string& group);
  bool chooseDir(Tcontrol* button, int32_t fileType, const std::string& group);

  // ---- the own window (public for owners and tests) ----
  std::unique_ptr<TZQdlg> dlg; // holds the picker during one request
  bool first = false;          // the next path change also moves the folder tree
  TpickPreview* pp = nullptr;
  TpickPath* pickPath = nullptr;
  TVsplit* split = nullptr;
  TdirView* stv = nullptr;
  TDirList* fileList = nullptr;
  Tedit* saveedit = nullptr;
  Tbutton* newBut = nullptr;
  TlistBox* tableList = nullptr;
  TlistBox* typeBox = nullptr;
  std::vector<std::pair<std::string, int32_t>> typeList; // descriptions and codes
  std::string newpath;
  bool withPreview = false, withtable = false, withExtrawidth = false;
  int32_t extrawidth = 250;
  int32_t hit = 0;
  int32_t xdivide = 250;
  TRect extraBox;
  std::string caption; // the form's caption; empty: made from the request
  // Lets an owner (or a test) drive the TwinPick front end once it shows;
  // by default nothing: the user drives it.
  std::function<void(TfilePicker&)> onWinShowing = [](TfilePicker&) {};

  // The pre-show step: views made, the start folder applied, OK set.
  void doPreShow();
  void doResize();
  // The one click handler of the picker and its parts.
  void doClick(void* sender);
  // The file-list filter: whether an entry of the current folder is listed.
  bool doAddFolder(const std::string& name, bool isDir) const;
  // Clicks on a table-list row by id (99: no table).
  void chooseTable(int32_t index);
  // Typing in the name box: the matching file is selected, OK follows the box.
  void nameTyped();
  // An open's name box at OK or Return: a typed name or path of an offered
  // type selects its file (moving to its folder first) and answers true; a
  // typed folder is moved to, and a name that does not exist is reported,
  // both answering false so that the window stays. True with the box empty
  // whenever a row is chosen.
  bool takeTypedName();
  // A right click: the clipboard's text as a bare name in the folder, or as
  // the full name of an existing file (the folder moves to it first), is
  // found in the list, selected alone, handled as a list click and scrolled
  // into view. False when nothing was found.
  bool findFromClipboard();
  // The divider dragged to a left edge (design pixels; kept within 150..400).
  void dividerTo(int32_t left);
  void toggleWide();
  void Paint(Tcanvas& canvas) override;

protected:
  void Resize() override;
  void MouseMove(TShiftState shift, int32_t x, int32_t y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;

private:
  friend class TpickOwnRun;
  std::string winFname;
  std::string fpath;
  std::string fInitialDir;
  std::string ftable;
  std::string defaultFname;
  std::vector<std::string> ffiles;
  std::vector<std::string> fext;
  std::string fextstr = ",dra,";
  std::string lfextstr = ",dra,";
  std::string lofferstr;            // lower-case extensions of every type the request offers
  int32_t kind = 0;                 // request of the own window: 3 open, 4 save, 1 or 2 folder
  int32_t dirType = 0;              // folder request's file type
  bool inWindow = false;            // the own window is showing
  bool nameFromList = false;        // the open's name box holds the row last chosen
  std::shared_ptr<const void> life; // expires with the picker (delayed steps check it)

  bool coreOpen(int32_t x, int32_t y, const std::string& group, const bSet& types);
  bool coreSave(int32_t x, int32_t y, const std::string& group, const bSet& types, bool oneType);
  bool coreDir(int32_t x, int32_t y, const std::string& group, int32_t fileType);
  bool ownOpen(int32_t x, int32_t y, const std::string& group, const bSet& types);
  bool ownSave(int32_t x, int32_t y, const std::string& group, const bSet& types, bool oneType);
  bool ownDir(int32_t x, int32_t y, const std::string& group, int32_t fileType);
  bool runForm(int32_t x, int32_t y, int32_t width);
  void startFolder(const std::string& group);
  void refreshList();
  void listClicked(bool fromTyping = false);
  void setOkState();
  std::string ownFilename() const;
  std::string firstExt() const;
  bool endsInAcceptedExt(const std::string& name) const;
};

// Records a file (and its table) in the optional database when it exists.
void recordRecent2(const std::string& filename, const std::string& table = "");

// The point beside a control: its top-right corner on the screen; (-1, -1) without one.
TPoint besideControl(Tcontrol* c);

} // namespace korvane
