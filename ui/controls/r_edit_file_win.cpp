// TwinFilePicker: one open or save in the own file dialog, starting in the
// folder remembered for a group and recording the chosen folder for it.
#include "foundation/r_os_files.h"
#include "foundation/r_os_free.h"
#include "platform/vcl/application.h"
#include "ui/controls/r_edit_file.h"

namespace korvane {

TwinFilePicker::TwinFilePicker()
    : flist(std::make_unique<std::vector<std::string>>()),
      fslist(std::make_unique<std::vector<std::string>>()) {}

TwinFilePicker::~TwinFilePicker() {
  osFreeing().unassign(flist);
  osFreeing().unassign(fslist);
}

std::string TwinFilePicker::getgroupdir(const std::string& group) {
  std::string dir = groupDirGet(group);
  if (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  return dir;
}

void TwinFilePicker::setgroupdir(const std::string& group, const std::string& folder) {
  groupDirSet(group, folder);
}

bool TwinFilePicker::open(const std::string& group) {
  return run(group, false);
}

bool TwinFilePicker::save(const std::string& group) {
  return run(group, true);
}

bool TwinFilePicker::run(const std::string& group, bool asSave) {
  flist->clear();
  fslist->clear();
  TfilePicker picker(nullptr);
  od = &picker;
  if (fpath.empty()) fpath = getgroupdir(group);
  picker.setF(filter);
  picker.setDef(defaultext);
  picker.multiselect = multiselect && !asSave;
  picker.withOverwritePrompt = wantOverwritePrompt;
  picker.defaultPath = fpath;
  picker.fpath = fpath;
  picker.pickmode = asSave ? picker_assave : picker_asopen;
  if (asSave && !fname.empty()) picker.dname = fname;
  if (onShowing) {
    auto drive = onShowing;
    Application().CallLater(1, [&picker, drive] { drive(picker); });
  }
  const bool ok = picker.runOwn("");
  od = nullptr;
  if (!ok) return false;
  fname = picker.fname;
  fpath = osFiles().ExtractFilePath(fname);
  fmulti = fpath;
  const std::vector<std::string>& chosen = picker.flonglist;
  if (multiselect && !asSave && !chosen.empty()) {
    for (const std::string& f : chosen) {
      fslist->push_back(osFiles().ExtractFileName(f));
      flist->push_back(f);
      fmulti += "|" + osFiles().ExtractFileName(f);
    }
  } else {
    fslist->push_back(osFiles().ExtractFileName(fname));
    flist->push_back(fname);
    fmulti += "|" + osFiles().ExtractFileName(fname);
  }
  if (!group.empty()) setgroupdir(group, fpath);
  return true;
}

} // namespace korvane
