// The folder chooser over the own file dialog: BrowseForFolder and selectDir.
#include "ui/controls/r_browse.h"

#include "ui/controls/r_edit_file.h"

namespace korvane {

std::string lg_StartFolder;
std::function<void(TfilePicker&)> onBrowseShowing = [](TfilePicker&) {};

std::string BrowseForFolder(const std::string& browseTitle, const std::string& initialFolder,
                            bool mayCreateNewFolder) {
  lg_StartFolder = initialFolder;
  TfilePicker picker(nullptr);
  picker.text = browseTitle;
  picker.multiselect = false;
  picker.pickmode = mayCreateNewFolder ? picker_assavedir : picker_asdir;
  // An empty start folder opens the chooser without a folder chosen.
  picker.defaultPath = initialFolder;
  if (onBrowseShowing) {
    auto drive = onBrowseShowing;
    picker.onFilePicked = nullptr;
    Application().CallLater(1, [&picker, drive] { drive(picker); });
  }
  if (!picker.runOwn("")) return "";
  std::string chosen = picker.path();
  return chosen;
}

bool selectDir(const std::string& caption, const std::string& startdir, std::string& selectedDir,
               bool allownew) {
  const std::string chosen = BrowseForFolder(caption, startdir, allownew);
  if (chosen.empty()) return false;
  selectedDir = chosen;
  return true;
}

} // namespace korvane
