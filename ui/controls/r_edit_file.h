#pragma once
// The program's own file dialog (unit r_edit's file classes): the folder
// list TDirList and folder tree TdirView, the dialog TfilePicker that hosts
// them with a type list, a file-name box and a clickable path bar, and the
// short-lived dialog object TwinFilePicker that file buttons use. Folders
// remembered per group live in the recent-files store of a higher layer,
// reached through `groupDirs`; questions go through `fileQuestion`.
//
// Paths use '/' and folders end with '/' where a field says so. Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/r_types.h"
#include "ui/controls/r_edit.h"

namespace korvane {

class TdirView;
class TnetMan;
class TZQini;

// ---- seams set by higher layers ----
// The folder remembered for a group and its recording. Unset, getrecent
// answers the current folder and setRecent records nothing.
struct TgroupDirStore {
  std::function<std::string(const std::string& group)> getrecent; // never empty
  std::function<void(const std::string& group, const std::string& folder)> setRecent;
};
extern TgroupDirStore groupDirs;
std::string groupDirGet(const std::string& group); // always ends in '/'
void groupDirSet(const std::string& group, const std::string& folder);
// A yes/no question (true for yes); by default the toolkit's AreYouSure.
extern std::function<bool(const std::string& question)> fileQuestion;
// A notice to the user; default yo.
extern std::function<void(const std::string& text)> fileNotice;
// A name or path typed into a file dialog's name box as a full name: "~/"
// starts in the home folder, a name that is not absolute lies in `folder`
// ('/'-ended), and "." and ".." are resolved in the text.
std::string typedFullName(const std::string& typed, const std::string& folder);

// Modes of TfilePicker.
constexpr int32_t picker_asopen = 0, picker_assave = 1, picker_asdir = 2, picker_assavedir = 3,
                  picker_asopenornew = 4;
// The type-list row that offers all offered types at once.
constexpr int32_t picker_alltypes = 256;

// Draws the 16 x 16 folder picture with its top-left corner at (x, y).
void drawFolderImage(Tcanvas& canvas, int32_t x, int32_t y);
// The size column's text: "1023 bytes", "1.0 Kb", "3.0 Mb", "2.5 Gb".
std::string dirListSizeText(uint64_t bytes);
// Moves folder+oldName to folder+newName without ever replacing an entry;
// false (with the cause in err) for an empty name, a name holding '/', "."
// or "..", an existing target, or a refused move.
bool renameEntryNoReplace(const std::string& folder, const std::string& oldName,
                          const std::string& newName, std::string& err);
// The first of "New folder", "New folder 1", "New folder 2" ... that the
// folder does not hold.
std::string freeNewFolderName(const std::string& folder);

// ---------------------------------------------------------------------------
// One row of the folder list. A folder row has no sub-items.
struct TdirRow {
  std::string caption;
  bool isDir = false;
  bool selected = false;
  uint64_t size = 0;            // bytes
  int64_t mtime = 0;            // last write, seconds since 1970 (UTC)
  int64_t btime = 0;            // birth time where the file system keeps it, else 0 (shown empty)
  mutable std::string texts[3]; // size, modified and created texts, made when first shown
  mutable bool haveTexts = false;
};

// The sub-folders and files of one folder in four columns: name, size,
// date modified, date created.
class TDirList : public TCustomControl {
public:
  explicit TDirList(Tcontrol* owner);
  ~TDirList() override;
  const char* ClassName() const override { return "TDirList"; }

  std::string fpath;           // the listed folder, ending in '/'
  int32_t overItem = -1;       // row under the mouse
  TdirView* dirView = nullptr; // the bound tree
  bool editing = false;        // a caption is being edited in place
  bSet filter;                 // file-type codes listed
  TeditEvent onSelect, onDirectory;
  TeditEvent onOpen; // a double-click on a file row, after its selection
  bool multiSelect = false;
  std::vector<TdirRow> rows;
  int32_t itemIndex = -1; // focused (last selected) row, -1 none
  int32_t topRow = 0;     // first row shown
  int32_t colWidths[4] = {150, 80, 130, 130};
  Tedit* editor = nullptr; // in-place caption editor while editing
  int32_t editRow = -1;

  const std::string& path() const { return fpath; }
  // Reloads the rows: sub-folders not beginning with '.', then files of an
  // offered type, each group by name.
  void setpath(const std::string& folder);
  int32_t count() const { return int32_t(rows.size()); }
  bool isFolderRow(int32_t i) const { return i >= 0 && i < count() && rows[i].isDir; }
  // Column 1 size, 2 modified, 3 created; empty for folder rows.
  std::string subItem(int32_t i, int32_t col) const;
  int32_t rowHeight() const;
  int32_t headerHeight() const;
  int32_t rowAt(int32_t y) const;
  TRect rowRect(int32_t i) const;
  int32_t selCount() const;
  void clearSelection();
  // Selects row i (added to the selection when add and multiSelect) and
  // raises onSelect or onDirectory unless quiet.
  void selectRow(int32_t i, bool add, bool quiet = false);
  // The last row whose caption equals name ignoring case; -1 when none.
  int32_t findCaption(const std::string& name) const;
  void scrollToShow(int32_t i);
  // In-place rename: startEdit shows the editor over the caption; endEdit
  // commits (renameRow) or cancels.
  void startEdit(int32_t i);
  void endEdit(bool commit);
  // Renames the row's entry; a refused or clashing name restores the old
  // caption and beeps. True when renamed.
  bool renameRow(int32_t i, const std::string& newName);

  void Paint(Tcanvas& canvas) override;

protected:
  void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  void MouseMove(TShiftState shift, int32_t x, int32_t y) override;
  void MouseLeave() override;
  bool MouseWheel(TShiftState shift, int32_t delta, TPoint pos) override;
  void KeyDown(uint16_t& key, TShiftState shift) override;
};

// ---------------------------------------------------------------------------
// One node of the folder tree.
struct TdirNode {
  enum Kind { thisPC, docs, computer, drive, share, folder, placeholder };
  std::string text;
  Kind kind = folder;
  std::string root; // docs, drive and share nodes: their folder (ending in '/')
  bool expanded = false;
  TdirNode* parent = nullptr;
  std::vector<std::unique_ptr<TdirNode>> kids;
  int32_t level() const;
  int32_t image() const { return parent ? 0 : 1; }
};

// A tree of "This PC" (the drives), "Documents" and the network's computers
// (their shares), opened level by level.
class TdirView : public TCustomControl {
public:
  explicit TdirView(Tcontrol* owner);
  ~TdirView() override;
  const char* ClassName() const override { return "TdirView"; }

  TdirNode* thisNd = nullptr;
  TdirNode* docNd = nullptr;
  TdirNode* overNd = nullptr;
  std::string thisComputer;
  TDirList* fdirList = nullptr;
  std::string docPath;            // documents folder, ending in '/'
  std::string fpath;              // current folder (no trailing '/', "/" for the root)
  TdirNode* parentNode = nullptr; // top-level node of the current folder
  std::vector<TdirNode*> pathNd;  // current node up to, not including, parentNode
  bool withDocs = false;
  bool asSave = false; // only writable folders
  TeditEvent onChangePath;
  std::vector<std::unique_ptr<TdirNode>> roots;
  TdirNode* selected = nullptr;
  int32_t topRow = 0;
  Tedit* editor = nullptr;
  TdirNode* editNode = nullptr;

  void setDirList(TDirList* list);
  const std::string& path() const { return fpath; }
  void setPath(const std::string& folder);
  std::string parentPath() const { return getParent(); }
  std::string getPath(const TdirNode* node) const;
  std::string getParent() const;
  TdirNode* find(TdirNode* node, const std::string& name) const;
  static bool hasSubDir(const std::string& folder);
  static bool isVisible(const std::string& path);
  bool isUseableDir(const std::string& path) const;
  // Fills a node's children as it opens; false refuses the opening.
  bool RefreshNode(TdirNode* node);
  void Restart();
  // Opens or closes a node (opening refreshes it first).
  bool expand(TdirNode* node);
  void collapse(TdirNode* node);
  // Selects a node and runs the click handling as a user's click does.
  void selectNode(TdirNode* node);
  // The click handler (sender the bound list: a folder row was opened).
  void click(void* sender);
  // The nodes shown, top to bottom.
  std::vector<TdirNode*> shownNodes() const;
  // Scrolls so that the node's row is in view.
  void scrollToNode(const TdirNode* node);
  int32_t rowHeight() const;
  TRect nodeRect(const TdirNode* node) const;
  TdirNode* nodeAt(int32_t y) const;
  void startEdit(TdirNode* node);
  void endEdit(bool commit);
  bool renameNode(TdirNode* node, const std::string& newName);

  void Paint(Tcanvas& canvas) override;

protected:
  void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  void MouseMove(TShiftState shift, int32_t x, int32_t y) override;
  bool MouseWheel(TShiftState shift, int32_t delta, TPoint pos) override;

private:
  TdirNode* addNode(TdirNode* parent, const std::string& text, TdirNode::Kind kind,
                    const std::string& root = "");
  void addPlaceholder(TdirNode* node);
  void rebuildPathNodes(TdirNode* node);
};

// ---------------------------------------------------------------------------
// The file and folder chooser in its own window.
class TfilePicker : public TZQcontrol {
public:
  explicit TfilePicker(Tcontrol* owner = nullptr);
  ~TfilePicker() override;
  const char* ClassName() const override { return "TfilePicker"; }
  const char* moduleName() const override { return "r_edit"; }

  TdirView* dv = nullptr;
  TDirList* dl = nullptr;
  TlistBox* typeBox = nullptr;
  int32_t typecnt = 0;
  std::vector<std::string> fList;                   // chosen names
  std::vector<std::string> flonglist;               // chosen full paths
  const std::vector<std::string>* dNames = nullptr; // default files (not owned)
  std::string fpath; // current folder, no trailing '/' ("/" for the root)
  std::string fext;  // extension of the default type
  std::string editpath;
  std::string fMultiName;
  std::string fname;
  std::string dname;
  Tedit* edit = nullptr;
  bool fvalid = false;
  std::unique_ptr<TZQini> fini; // "data stores" section: named data folders
  std::vector<std::string> links;
  Tbutton* newBut = nullptr;
  Tbutton* upBut = nullptr;
  Tbutton* delBut = nullptr;
  bSet ffilter;
  bool allownew = true;
  int32_t fdef = 1;
  int32_t w = 340, w1 = 480;
  std::vector<TRect> boxes; // path-bar segment hit rectangles
  int32_t hit = -1;
  std::vector<std::string> paths; // the folder each segment leads to
  std::unique_ptr<TZQdlg> dlg;
  TeditEvent onFilePicked, onSizeChanged, onFinish, onFilter;
  TRect previewBox;
  int32_t pickmode = picker_asopen;
  Tbutton* okBut = nullptr;
  bool multiselect = false, withPreview = false;
  std::string projectDir, defaultPath;
  bool withOverwritePrompt = true; // ask before a save replaces an existing file
  std::string text;                // the dialog caption for one run; cleared after it

  // ---- operations (each true when the user confirmed) ----
  bool open(const std::string& group, bool asSave = false);
  bool openOrNew(const std::string& group = "");
  bool save(const std::string& group = "");
  bool ChooseDirectory(const std::string& group = "");
  bool ChooseSaveDirectory(const std::string& group = "");
  int32_t naturalwidth();
  bool canWrite(const std::string& fileName);
  std::string tokenIze(const std::string& fileName);
  std::string deTokenIze(const std::string& fileName);
  void RefreshTree();

  // ---- properties ----
  std::string filename();
  void setname(const std::string& file);
  std::string path() const;
  void setPath(const std::string& folder);
  void setF(const bSet& types);
  const bSet& filter() const { return ffilter; }
  void setDef(int32_t type);
  int32_t defaultExt() const { return fdef; }
  void setnames(const std::vector<std::string>* files);
  const std::vector<std::string>& filenames() const { return flonglist; }
  const std::vector<std::string>& shortfilenames() const { return fList; }
  const std::string& multiname() const { return fMultiName; }
  const std::string& defaultFilename() const { return dname; }
  bool validPath() const { return fvalid; }
  std::string groupDir(const std::string& group) const;
  void setGroupDir(const std::string& group, const std::string& folder);

  // ---- the own window's steps (public for owners and tests) ----
  // The dialog's pre-show step: views made or restarted, captions, size,
  // layout and the start folder applied.
  void doShow();
  void layout();
  // Reloads the list for the current folder and sets the buttons.
  void refreshList();
  // The file named by the box's text in the current folder; empty for none.
  std::string nameFromBox() const;
  // The one click handler of the picker and its parts.
  void click(void* sender);
  // Runs one operation's own window in the current mode; true for OK.
  bool runOwn(const std::string& group);
  // The OK button's step: checks, the overwrite question, then closes.
  void okClicked();
  void Paint(Tcanvas& canvas) override;

protected:
  void MouseMove(TShiftState shift, int32_t x, int32_t y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;

private:
  void pathBar(Tcanvas* canvas);
  void fillTypes();
  void setOkState();
  void setOkCaption(const std::string& caption);
  void selectByName();
  void makeNewFolder();
  void deleteSelected();
  void goUp();
  std::string startFolder(const std::string& group) const;
  bool inUse = false;                     // the dialog is showing
  std::shared_ptr<const void> inUseToken; // expires when the showing ends
};

// ---------------------------------------------------------------------------
// The short-lived dialog object of file buttons: one open or save, starting
// in the folder remembered for a group, which records the chosen folder.
class TwinFilePicker : public TzqObject {
public:
  TwinFilePicker();
  ~TwinFilePicker() override;
  const char* moduleName() const override { return "r_edit"; }

  bool open(const std::string& group);
  bool save(const std::string& group);
  std::string getgroupdir(const std::string& group);
  void setgroupdir(const std::string& group, const std::string& folder);

  const std::string& filename() const { return fname; }
  const std::string& multiname() const { return fmulti; }
  const std::vector<std::string>& filenames() const { return *flist; }
  const std::vector<std::string>& ShortFilenames() const { return *fslist; }
  const std::string& path() const { return fpath; }
  void setPath(const std::string& v) { fpath = v; }

  HWND butwin = 0;
  TfilePicker* od = nullptr; // the dialog while open or save runs
  std::string fname, fpath, fmulti;
  std::unique_ptr<std::vector<std::string>> flist, fslist;
  bSet filter;
  int32_t defaultext = 0;
  bool multiselect = false;
  bool wantOverwritePrompt = true; // the save asks before replacing a file
  // Lets an owner (or a test) drive the dialog once it is showing.
  std::function<void(TfilePicker&)> onShowing;

private:
  bool run(const std::string& group, bool asSave);
};

} // namespace korvane
