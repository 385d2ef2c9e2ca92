#pragma once
// The folder chooser: selectDir lets the user choose a folder, starting at a
// given one, in the program's own file dialog in folder mode (with its
// new-folder button when allownew).
//
// Main thread only; the dialog is modal.
#include <cstdint>
#include <functional>
#include <string>

namespace korvane {

class TfilePicker;

constexpr int32_t BIF_NEWDIALOGSTYLE = 64, BIF_NONEWFOLDERBUTTON = 512;

// The start folder of the chooser being shown; set before it opens.
extern std::string lg_StartFolder;
// Lets an owner (or a test) drive the chooser once it is showing; by default
// nothing: the user drives it.
extern std::function<void(TfilePicker&)> onBrowseShowing;

// The chosen folder (ending in '/'), or empty when cancelled.
std::string BrowseForFolder(const std::string& browseTitle, const std::string& initialFolder,
                            bool mayCreateNewFolder);
// True when a folder was chosen, which is then written to selectedDir;
// false leaves selectedDir unchanged.
bool selectDir(const std::string& caption, const std::string& startdir, std::string& selectedDir,
               bool allownew = false);

} // namespace korvane
