#pragma once
// One use of the second front end of the picking service (unit r_pickWin):
// an open, save or folder dialog with a filter of file types, run in the
// toolkit's own file dialog TfilePicker. The start folder of an open (and of
// a save without a default name) is the setting "last path", which every
// successful open and save writes; without one an open starts in the
// documents folder.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/r_object.h"

namespace korvane {

class TfilePicker;

class TwinPick : public TzqObject {
public:
  TwinPick();
  ~TwinPick() override;
  const char* moduleName() const override { return "r_pickWin"; }

  std::vector<int32_t> typeList; // file-type codes of the filter, in the order added
  std::string fname;             // chosen file; before a save, the default name
  std::string fpath;             // chosen folder, ending in '/'
  std::unique_ptr<std::vector<std::string>> fList; // chosen files with their folders
  bool fmulti = false;
  int32_t fcount = 0;
  bool withOverwritePrompt = true; // a save asks before replacing an existing file
  std::string chooseFolderCaption = "Select a Directory";
  std::string chooseFileCaption = "Choose file";
  std::string saveAsCaption = "Save file as";
  // Lets an owner (or a test) drive the dialog once it is showing.
  std::function<void(TfilePicker&)> onShowing;

  void addType(int32_t fType) { typeList.push_back(fType); }
  // The filter as the dialog gets it: per code its description, NUL, "*."
  // and its extension ("*" for any file), NUL; one more NUL closes it.
  std::string filterText() const;
  bool open() { return choosefile(); }
  bool choosefile();
  bool saveAs();
  bool ChooseFolder();

  const std::string& filename() const { return fname; }
  void setFilename(const std::string& name) { fname = name; }
  const std::string& path() const { return fpath; }
  void setPath(const std::string& folder) { fpath = folder; }
  const std::vector<std::string>& files() const { return *fList; }
  void setMultiselect(bool on) { fmulti = on; }
  int32_t count() const { return fcount; }

private:
  bool run(int32_t mode, const std::string& caption, const std::string& start);
};

} // namespace korvane
