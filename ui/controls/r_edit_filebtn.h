#pragma once
// File buttons of the control toolkit (unit r_edit): push buttons bound to a
// recent-files group that offer, in a pop-up menu, the owner's own entries,
// "Browse", "clear" and the group's recent files of an accepted type, or
// browse at once when there is nothing to offer. The result is kept in the
// button and reported through onResult.
//
// The recent-files store lives in a higher layer, reached through
// `setRecentFiles`; the browse step runs the owner's onBrowse handler, or
// without one the dialog object TwinFilePicker. Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/r_types.h"
#include "ui/controls/r_edit.h"

namespace korvane {

class TfilePicker;

// The recent-files store as file buttons see it. A higher layer installs an
// adapter over its store (making the store on first use); without one the
// buttons offer no recent files and record nothing.
class TrecentFiles {
public:
  virtual ~TrecentFiles() = default;
  // The group's files, newest first.
  virtual std::vector<std::string> getGroup(const std::string& group) = 0;
  // Records a use of a file (or folder) now under the group.
  virtual void add(const std::string& group, const std::string& filename) = 0;
  // "folder|name|name...": each name in the folder recorded with add.
  virtual void addMultifile(const std::string& group, const std::string& list) = 0;
};
// Not owned; nullptr removes it.
void setRecentFiles(TrecentFiles* store);
TrecentFiles* recentFiles();

namespace r_edit {

// Enables the live-layer entries of file buttons; starts false.
extern bool livelayerpresent;
// Lets a test drive the built-in browse's dialog once it shows; by default
// nothing: the user drives it.
extern std::function<void(TfilePicker&)> onFileButtonShowing;

// Result ids of a file button's choices (besides the owner's entry ids).
constexpr int32_t fb_clear = 1, fb_recent = 2, fb_browse = 3, fb_loadLive = 4, fb_saveLive = 5,
                  fb_appendLive = 8, fb_liveSelection = 9;
// Menu ids: owner entries from 300, recent files from 100.
constexpr int32_t fb_customBase = 300, fb_customEnd = 10000, fb_recentBase = 100;

// The open-file button; its save-mode variant is TsaveFileButton.
class TopenFileButton : public TZQbutton {
public:
  // A button of the group with the accepted types; the default type is kept
  // only when it is one of them (else 0).
  TopenFileButton(Tcontrol* owner, const std::string& group, int32_t defaultType,
                  const bSet& accepted);
  ~TopenFileButton() override;
  const char* ClassName() const override { return "TopenFileButton"; }

  // ---- properties ----
  int32_t resultID() const { return fid; }
  const bSet& filter() const { return ffilter; }
  // Stores the types; the hint becomes "Open" or "Save", ": " and their
  // extensions in ascending code order joined by ","; binds the click again.
  void setFilter(const bSet& types);
  // Accepted types from comma-separated extensions; the first gives the
  // default type.
  void setFilterstr(const std::string& extensions);
  // The accepted extensions in round brackets: "(dra,shp)".
  const std::string& filterCaption() const { return filtercap; }
  const std::string& filename() const { return fname; }
  void setFilename(const std::string& value) { fname = value; }
  const std::string& multiname() const { return fmultiname; }
  void setMultiname(const std::string& value) { fmultiname = value; }
  int32_t count() const { return fcount; }

  // ---- operations ----
  // Runs the click handler with the button as sender, as if clicked.
  void click();
  // Splits the result into its folder (ending with '/') and names; the
  // list is cleared first. Answers the number of names.
  int32_t asList(std::string& folder, TStrings& list) const;
  // The click handler: a click on the button (sender the button or nullptr),
  // or a chosen entry of the button's menu (sender its TmenuItem3).
  void doClick(void* sender);
  // The browse step: onPreBrowse, then onBrowse (true when it set
  // pendingResult) or the built-in dialog object. True when a file was chosen.
  virtual bool browse();

  TeditEvent onResult;    // a choice was made; filename holds it
  TeditEvent onPreBrowse; // before every browse
  TeditEvent onPreClick;  // before a click is handled
  TeditEvent onAbort;     // the menu closed without a choice, or its browse was cancelled
  TeditEvent onBrowse;    // replaces the built-in browse; sets filename and pendingResult
  std::string
      fname; // the result: a file or folder, "live", "live append", "select"; "" after clear
  std::string fmultiname; // built-in browse's result: folder, then "|" and each name
  int32_t fcount = 0;     // files of the last built-in browse; 0 at every click
  int32_t defaultext = 0; // default file type; 0 none
  bool issave = false;
  bool asData = false; // menu choices are not recorded as recent by the button
  bool withlive = false, withLiveAppend = false, withSelect = false;
  bool withclear = false;
  bool pendingResult = false;             // set by an onBrowse handler that made a choice
  bool rightmenu = false;                 // the menu opens at the top-right corner
  bool multiselect = false;               // the built-in browse accepts several files
  std::string group;                      // the recent-files group
  bool isCustom = false;                  // true only while onResult runs for an owner's entry
  std::unique_ptr<TidStrings> customList; // owner's entries: text and id (0..9700)

  // Settings kept for the owner; the button itself reads only
  // wantOverwritePrompt (its built-in save asks before replacing a file) and
  // onDrawItem.
  bool withMenu = true;
  bool wantOverwritePrompt = true;
  bool cumulative = false;
  bool allownew = true;
  std::string sourcefile, defaultfile;
  bool TypeMustExist = false;
  int32_t indent = 0;
  TeditEvent onWantFormat, onWantDefault;
  // Runs for each menu row as it is drawn: sender the menu (TpopUpMenu3),
  // index the row's menu id, rect the row's box. It may draw into the menu's
  // pendingCanvas and change its pendingCaption (the text then drawn).
  TdrawItemEvent onDrawItem;

  // The menu while it is open (owned by the button); nullptr otherwise.
  TpopUpMenu3* popup = nullptr;

private:
  // The group's recent entries that are existing files (folders dropped).
  std::vector<std::string> liveRecent() const;
  // True when the built-in browse chose a file.
  bool builtInBrowse();
  // Fills the menu; true when something besides "Browse" and the live-layer
  // entries was added.
  bool buildMenu(TpopUpMenu3& m, const std::vector<std::string>& files);
  void menuChoice(const TmenuItem3& entry);
  void record(bool multi);
  int32_t fid = 0;
  bSet ffilter;
  std::string filtercap;
  std::vector<std::string> fmenuFiles; // recent files of the open menu, by position
  const TmenuItem3* fchosen = nullptr; // the entry doClick handles
};

// The save-mode file button.
class TsaveFileButton : public TopenFileButton {
public:
  TsaveFileButton(Tcontrol* owner, const std::string& group, int32_t defaultType,
                  const bSet& accepted);
  const char* ClassName() const override { return "TsaveFileButton"; }
};

} // namespace r_edit
} // namespace korvane
