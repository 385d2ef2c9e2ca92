// TwinPick: the filter text, the open, save and folder dialogs run in the
// toolkit's own file dialog, and the setting "last path".
#include "ui/frame/r_pickWin.h"

#include "foundation/r_fileTypes.h"
#include "foundation/r_ini.h"
#include "foundation/r_os_files.h"
#include "foundation/r_os_filetypes.h"
#include "foundation/r_os_free.h"
#include "platform/shell/sh_folders.h"
#include "platform/vcl/application.h"
#include "ui/controls/r_edit_file.h"

namespace korvane {

namespace {

std::string pickWinSlash(std::string s) {
  if (!s.empty() && s.back() != '/') s += '/';
  return s;
}

} // namespace

TwinPick::TwinPick() : fList(std::make_unique<std::vector<std::string>>()) {}

TwinPick::~TwinPick() {
  osFreeing().unassign(fList);
}

std::string TwinPick::filterText() const {
  std::string text;
  for (const int32_t code : typeList) {
    const std::string ext = code == file_any ? "*" : osFileTypes().getEXT(code);
    text += osFileTypes().fileDescription(code);
    text += '\0';
    text += "*." + ext;
    text += '\0';
  }
  text += '\0';
  return text;
}

// Runs the toolkit's dialog in one mode with the filter's types (the first
// code selected and its extension the default) from the start folder;
// true when the user confirmed (fname, fList, fcount set).
bool TwinPick::run(int32_t mode, const std::string& caption, const std::string& start) {
  TfilePicker picker(nullptr);
  bSet types;
  for (const int32_t code : typeList)
    if (code >= 0 && code < 256) types.set(size_t(code == file_any ? 0 : code));
  picker.setF(types);
  if (!typeList.empty()) picker.setDef(typeList.front() == file_any ? 0 : typeList.front());
  picker.multiselect = fmulti && mode == picker_asopen;
  picker.withOverwritePrompt = withOverwritePrompt;
  picker.allownew = mode != picker_asopen;
  picker.pickmode = mode;
  picker.text = caption;
  picker.defaultPath = start;
  picker.fpath = start;
  if (mode == picker_assave && !fname.empty()) picker.dname = fname;
  if (onShowing) {
    auto drive = onShowing;
    Application().CallLater(1, [&picker, drive] { drive(picker); });
  }
  if (!picker.runOwn("")) return false;
  fList->clear();
  if (mode == picker_asdir || mode == picker_assavedir) {
    fname = pickWinSlash(picker.path());
    fpath = fname;
    fcount = 1;
    return !fpath.empty();
  }
  fname = picker.fname;
  fpath = osFiles().ExtractFilePath(fname);
  if (picker.multiselect && picker.flonglist.size() > 1)
    for (const std::string& f : picker.flonglist) fList->push_back(f);
  else
    fList->push_back(fname);
  fcount = int32_t(fList->size());
  return true;
}

bool TwinPick::choosefile() {
  if (fpath.empty()) fpath = settings().readString("settings", "last path", "");
  std::string start = fpath;
  if (start.empty() || !osFiles().DirectoryExists(start)) start = platform::documentsFolder();
  if (!run(picker_asopen, chooseFileCaption, start)) return false;
  settings().writestring("settings", "last path", fpath);
  return true;
}

bool TwinPick::saveAs() {
  fmulti = false;
  std::string start;
  if (!fname.empty()) {
    start = osFiles().ExtractFilePath(fname);
  } else {
    if (fpath.empty()) fpath = settings().readString("settings", "last path", "");
    start = fpath;
  }
  if (!run(picker_assave, saveAsCaption, start)) return false;
  settings().writestring("settings", "last path", fpath);
  return true;
}

bool TwinPick::ChooseFolder() {
  return run(picker_asdir, chooseFolderCaption, "");
}

} // namespace korvane
