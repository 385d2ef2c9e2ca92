// The picker's own window: the open, save and folder requests through it,
// the pre-show step, setting the folder, the file-list filter, clicks on the
// list, tables, types, path bar, tree, divider and wide mark, typing in the
// name box, layout and painting.
#include <algorithm>
#include <filesystem>

#include "foundation/r_baseGlobals.h"
#include "foundation/r_fileTypes.h"
#include "foundation/r_ini.h"
#include "foundation/r_messages.h"
#include "foundation/r_os_files.h"
#include "foundation/r_os_filetypes.h"
#include "foundation/r_os_screen.h"
#include "foundation/r_os_text.h"
#include "graphics/r_imageFiles.h"
#include "platform/gdi/canvas.h"
#include "platform/vcl/application.h"
#include "platform/vcl/clipboard.h"
#include "platform/vcl/screen.h"
#include "ui/controls/r_edit_file.h"
#include "ui/controls/r_edit_filebtn.h"
#include "ui/controls/r_network2.h"
#include "ui/frame/r_pick.h"
#include "ui/frame/r_pick_internal.h"
#include "ui/frame/r_pick_parts.h"
#include "platform/core/text_case.h"

namespace korvane {

namespace {

constexpr int32_t kPickNoTable = 99; // the "default table" row: no table

std::string ownSlash(std::string s) {
  if (!s.empty() && s.back() != '/') s += '/';
  return s;
}

bool ownPreviewType(int32_t code) {
  return code == file_dra || code == file_bmp || code == file_tiff || code == file_jpeg ||
         code == file_shp;
}

// A typed name with the request's first extension added, unless it already
// ends in one the request accepts.
std::string withFirstExt(std::string typed, bool accepted, const std::string& ext) {
  if (typed.empty() || accepted || ext.empty()) return typed;
  if (typed.back() != '.') typed += ".";
  return typed + ext;
}

// The row whose caption is the name, the same case first, then ignoring
// case; -1 when none.
int32_t rowNamed(const TDirList& list, const std::string& name) {
  for (int32_t i = 0; i < list.count(); ++i)
    if (!list.rows[size_t(i)].isDir && list.rows[size_t(i)].caption == name) return i;
  const std::string want = asciiLower(name);
  for (int32_t i = 0; i < list.count(); ++i)
    if (!list.rows[size_t(i)].isDir && asciiLower(list.rows[size_t(i)].caption) == want) return i;
  return -1;
}

// The name box: Return in an open's or a save's box answers as the OK button does.
class TpickNameBox : public Tedit {
public:
  explicit TpickNameBox(Tpick* owner) : Tedit(owner), pick(owner) {}

protected:
  void KeyDown(uint16_t& key, TShiftState shift) override {
    if (key == VK_RETURN && (pick->option == 3 || pick->option == 4)) {
      key = 0;
      if (pick->dlg && pick->dlg->okbut->enabled() && (pick->option != 3 || pick->takeTypedName()))
        pick->dlg->ok();
      return;
    }
    Tedit::KeyDown(key, shift);
  }

private:
  Tpick* pick;
};

} // namespace

// ---- helpers of the result ----

std::string Tpick::firstExt() const {
  return fext.empty() || fext.front() == "*" ? "" : fext.front();
}

// A name ending in the chosen type's extension, or in that of any other type
// the request offers, keeps its extension: "roads.shp" typed while the
// drawing type is chosen stays "roads.shp".
bool Tpick::endsInAcceptedExt(const std::string& name) const {
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos) return false;
  if (lfextstr.find(",*,") != std::string::npos) return true;
  const std::string e = "," + asciiLower(name.substr(dot + 1)) + ",";
  return lfextstr.find(e) != std::string::npos || lofferstr.find(e) != std::string::npos;
}

std::string Tpick::ownFilename() const {
  if (kind == 3) return ffiles.empty() ? "" : path() + ffiles.front();
  if (kind == 4) {
    std::string typed = saveedit ? saveedit->text() : "";
    if (typed.empty()) return "";
    typed = withFirstExt(typed, endsInAcceptedExt(typed), firstExt());
    // An absolute path is taken as typed.
    if (typed.front() == '/') return typed;
    return path() + typed;
  }
  return path();
}

bool Tpick::doAddFolder(const std::string& name, bool isDir) const {
  if (isDir || name.find('.') == std::string::npos) return false;
  const size_t dot = name.rfind('.');
  if (!lfextstr.empty() && lfextstr.find(",*,") == std::string::npos &&
      lfextstr.find("," + asciiLower(name.substr(dot + 1)) + ",") == std::string::npos)
    return false;
  if (wantedBitDepth > 0) {
    const int32_t ft = osFileTypes().getFileType(name);
    if ((ft == file_bmp || ft == file_tiff) && getImageDepth(path() + name) != wantedBitDepth)
      return false;
  }
  return true;
}

void Tpick::startFolder(const std::string& group) {
  std::string start;
  if (!defaultFname.empty()) start = osFiles().ExtractFilePath(defaultFname);
  if (start.empty()) start = fInitialDir;
  if (start.empty() || !osFiles().DirectoryExists(start)) start = pickGroupFolder(group);
  fInitialDir = start;
}

// ---- the requests ----

bool Tpick::runForm(int32_t x, int32_t y, int32_t width) {
  if (!dlg) {
    dlg = std::make_unique<TZQdlg>(nullptr);
    dlg->releaseWindow = false;
  }
  dlg->onPreShow = [this](void* sender) {
    if (sender == dlg.get()) doPreShow();
  };
  // Beside a control near the screen's right edge the picker keeps its
  // width, narrowed only to the work area less the dialog's frame and the
  // margin it keeps from the edge (2 + 24 pixels, and one to spare); the
  // dialog moves left to stay on screen.
  int32_t w = osScreen().gp(width + (withExtrawidth ? extrawidth : 0));
  const TRect wa = Screen().WorkAreaRect();
  constexpr int32_t kScreenSpare = 28;
  w = std::max(std::min(w, wa.width() - kScreenSpare), std::min(w, osScreen().gp(200)));
  SetBounds(0, 0, w, osScreen().gp(400));
  dlg->SetBorderStyle(x >= 0 ? TBorderStyle::bsNone : TBorderStyle::bsSingle);
  dlg->SetCaption(caption);
  inWindow = true;
  const TModalResult r = x >= 0 ? dlg->showModal(TRect{x, y, x, y}, this) : dlg->showModal(this);
  const bool ok = r == mrOk;
  if (ok) winFname = ownFilename();
  inWindow = false;
  if (Parent() == dlg.get()) SetParent(nullptr);
  dlg->fwin = nullptr;
  if (pp) pp->setFilename("");
  return ok;
}

bool Tpick::ownOpen(int32_t x, int32_t y, const std::string& group, const bSet& types) {
  option = 3;
  kind = 3;
  withPreview = !supressPreview;
  std::string exts;
  typeList.clear();
  int32_t n = 0;
  for (int32_t code = 0; code < 256; ++code) {
    if (!types.test(size_t(code))) continue;
    if (!exts.empty()) exts += ",";
    exts += code == file_any ? "*" : osFileTypes().getEXT(code);
    ++n;
    if (!ownPreviewType(code)) withPreview = false;
    typeList.push_back({osFileTypes().fileDescription(code), code});
  }
  if (n <= 1) typeList.clear();
  setExt(exts);
  lofferstr = lfextstr;
  withtable = wantTables && (lfextstr.find(",xlsx,") != std::string::npos || lfextstr == ",gpkg,");
  if (withtable) multiselect = false;
  const int32_t width = withPreview ? 932 : withtable ? 832 : 662;
  startFolder(group);
  const bool ownCaption = caption.empty();
  if (ownCaption) {
    if (multiselect)
      caption = osText().wd("general", "Choose file or files of type") + " \"" + exts + "\"";
    else if (withtable)
      caption = osText().wd("general", "Choose file and table");
    else
      caption = osText().wd("general", "Choose file of type") + " \"" + exts + "\"";
  }
  ffiles.clear();
  ftable.clear();
  bool ok = runForm(x, y, width);
  if (ownCaption) caption.clear();
  if (!ok || winFname.empty()) return false;
  if (osFileTypes().getFileType(winFname) == file_tiff) {
    const int32_t depth = getTiffDepth(winFname);
    if (depth != 1 && depth != 8 && depth != 24 && depth != 32) {
      pickNotice("this TIF sub-format not supported");
      return false;
    }
  }
  if (ffiles.size() > 1) {
    pickRecord(group, path(), "");
    for (const std::string& f : ffiles) pickRecord(group, path(), path() + f);
  } else if (!ftable.empty()) {
    pickRecord(group, path(), winFname + "[" + ftable + "]");
    recordRecent2(winFname, ftable);
  } else {
    pickRecord(group, path(), winFname);
    recordRecent2(winFname);
  }
  return true;
}

bool Tpick::ownSave(int32_t x, int32_t y, const std::string& group, const bSet& types,
                    bool oneType) {
  option = 4;
  kind = 4;
  withPreview = false;
  withtable = false;
  multiselect = false;
  std::string exts;
  typeList.clear();
  for (int32_t code = 0; code < 256; ++code) {
    if (!types.test(size_t(code))) continue;
    if (!exts.empty()) exts += ",";
    exts += code == file_any ? "*" : osFileTypes().getEXT(code);
    typeList.push_back({osFileTypes().fileDescription(code), code});
  }
  if (typeList.size() <= 1) typeList.clear();
  setExt(exts);
  lofferstr = lfextstr;
  startFolder(group);
  const bool ownCaption = caption.empty();
  if (ownCaption)
    caption = osText().wd("general", "Select or name new") + " \"" + exts + "\" " +
              osText().wd("general", "file");
  ffiles.clear();
  const bool ok = runForm(x, y, 662);
  if (ownCaption) caption.clear();
  if (!ok || winFname.empty()) return false;
  const std::string folder = osFiles().ExtractFilePath(winFname);
  if (!oneType && !allowOverwrite && !OverwriteOK(x, y, winFname)) return false;
  if (!WriteAccess(folder)) {
    pickNotice("\"" + folder + "\" can not be written to");
    return false;
  }
  if (oneType && !allowOverwrite && !OverwriteOK(x, y, winFname)) return false;
  ffiles.assign(1, osFiles().ExtractFileName(winFname));
  pickRecord(group, folder, winFname);
  recordRecent2(winFname);
  return true;
}

bool Tpick::ownDir(int32_t x, int32_t y, const std::string& group, int32_t fileType) {
  kind = fileType > 0 ? 2 : 1;
  option = kind;
  dirType = fileType;
  withPreview = false;
  withtable = false;
  typeList.clear();
  if (fileType > 0)
    setExt(osFileTypes().getEXT(fileType));
  else
    setExt("");
  lofferstr = lfextstr;
  if (fInitialDir.empty()) fInitialDir = pickGroupFolder(group);
  const bool ownCaption = caption.empty();
  if (ownCaption) {
    if (fileType > 0) {
      std::string t = osText().wd("general", "Choose directory of \"XXX\" files");
      const size_t at = t.find("XXX");
      if (at != std::string::npos) t.replace(at, 3, osFileTypes().getEXT(fileType));
      caption = t;
    } else {
      caption = osText().wd("general", "Choose directory");
    }
  }
  const bool ok = runForm(x, y, fileType > 0 ? 662 : 328);
  if (ownCaption) caption.clear();
  if (!ok || path().empty()) return false;
  pickRecord(group, path(), "");
  recordRecent2(path(), fileType > 0 ? osFileTypes().getEXT(fileType) : "");
  return true;
}

// ---- the window's steps ----

void Tpick::doPreShow() {
  Screen().SetCursor(crHourGlass);
  first = true;
  if (!stv) {
    fileList = new TDirList(this);
    fileList->onSelect = [this](void*) { doClick(fileList); };
    stv = new TdirView(this);
    stv->withDocs = showDocumentsFolder;
    stv->onChangePath = [this](void*) { doClick(stv); };
    split = new TVsplit(this);
    split->onDragged = [this](void*) { dividerTo(split->Left() + split->dx()); };
    newBut = new Tbutton(this);
    newBut->setCaption(osText().wd("general", "New sub-directory"));
    newBut->onClick = [this](void*) { doClick(newBut); };
    saveedit = new TpickNameBox(this);
    saveedit->onChange = [this](void*) { nameTyped(); };
    // The type and the table follow the row the user selects, by a press or
    // by keys: a press that the platform takes as the second of a double
    // click selects its row without a click, and the list must not go on
    // showing another type's files under the chosen row.
    tableList = new TlistBox(this);
    tableList->onSelChange = [this](TListBox&) { chooseTable(tableList->ItemIndex()); };
    typeBox = new TlistBox(this);
    typeBox->onSelChange = [this](TListBox&) { doClick(typeBox); };
    pp = new TpickPreview(this);
    dlg->okbut->onClick = [this](void*) {
      if (dlg->okbut->enabled() && (kind != 3 || takeTypedName())) dlg->ok();
    };
    // A double-click on a file is its choice and OK.
    fileList->onOpen = [this](void*) {
      if (dlg->okbut->onClick) dlg->okbut->onClick(dlg->okbut);
    };
  }
  stv->asSave = kind == 4;
  stv->Restart();
  if (kind == 3 && !pickPath) {
    pickPath = new TpickPath(this);
    pickPath->caption = osText().wd("general", "current directory");
    pickPath->onresult = [this](void*) { doClick(pickPath); };
  } else if (kind != 3 && pickPath) {
    delete pickPath;
    pickPath = nullptr;
  }
  typeBox->Clear();
  for (const auto& [text, code] : typeList) typeBox->add(text, code);
  typeBox->SetVisible(!typeList.empty());
  if (!typeList.empty()) {
    typeBox->SetItemIndex(0);
    setExt(typeList.front().second == file_any ? "*"
                                               : osFileTypes().getEXT(typeList.front().second));
  }
  saveedit->setText("");
  nameFromList = false;
  if (kind == 4 && !defaultFname.empty()) {
    const std::string name = osFiles().ExtractFileName(defaultFname);
    const size_t dot = name.rfind('.');
    defaultPrefix = dot == std::string::npos ? name : name.substr(0, dot);
  }
  if (kind == 4) saveedit->setText(defaultPrefix);
  saveedit->SetVisible(kind == 4 || kind == 3);
  newBut->SetVisible(allowNewDir && kind != 3);
  tableList->Clear();
  doResize();
  fpath.clear();
  std::string start = fInitialDir;
  if (start.empty() || !osFiles().DirectoryExists(start)) start = osFiles().documents;
  setPath(start);
  if (fpath.empty()) refreshList();
  Show();
  Screen().SetCursor(crDefault);
}

void Tpick::refreshList() {
  if (pickPath) pickPath->setPath(path());
  if (first && stv && !fpath.empty()) {
    first = false;
    stv->setPath(fpath);
  }
  if (fileList) {
    fileList->multiSelect = multiselect && kind == 3;
    fileList->filter.reset();
    fileList->filter.set(0);
    if (fpath.empty()) {
      fileList->rows.clear();
    } else {
      fileList->setpath(fpath);
      std::vector<TdirRow> kept;
      for (TdirRow& r : fileList->rows)
        if (doAddFolder(r.caption, r.isDir)) kept.push_back(std::move(r));
      fileList->rows = std::move(kept);
    }
    fileList->Invalidate();
  }
  ffiles.clear();
  if (kind == 3 && nameFromList && saveedit) {
    saveedit->setText("");
    nameFromList = false;
  }
  if (pp) pp->setFilename("");
  if (tableList) tableList->Clear();
  ftable.clear();
  setOkState();
  Invalidate();
}

void Tpick::setOkState() {
  if (!dlg) return;
  bool on = false;
  if (kind == 3)
    on = !ffiles.empty() || (saveedit && !saveedit->text().empty());
  else if (kind == 4)
    on = saveedit && !saveedit->text().empty() && !path().empty();
  else
    on = !path().empty();
  dlg->okbut->setEnabled(on);
}

void Tpick::listClicked(bool fromTyping) {
  ffiles.clear();
  if (!fileList) return;
  if (kind == 2) {
    // A folder-of-type request shows its files only to tell the folders apart.
    fileList->clearSelection();
    return;
  }
  if (multiselect && kind == 3) {
    for (const TdirRow& r : fileList->rows)
      if (r.selected) ffiles.push_back(r.caption);
  } else if (fileList->itemIndex >= 0 && fileList->itemIndex < fileList->count()) {
    ffiles.push_back(fileList->rows[size_t(fileList->itemIndex)].caption);
    if (kind == 4 && saveedit) saveedit->setText(ffiles.front());
  }
  // An open's name box shows the one row chosen, and nothing for several.
  if (kind == 3 && saveedit && !fromTyping) {
    saveedit->setText(ffiles.size() == 1 ? ffiles.front() : "");
    nameFromList = true;
  }
  const std::string chosen = ffiles.empty() ? "" : path() + ffiles.front();
  if (pp && withPreview) pp->setFilename(chosen);
  if (withtable && tableList) {
    tableList->Clear();
    ftable.clear();
    std::vector<std::string> names;
    const int32_t ft = osFileTypes().getFileType(chosen);
    if (!chosen.empty() && ft == file_xlsx && getSheets) getSheets(chosen, names);
    if (!chosen.empty() && ft == file_gpkg && pickGpkgLayers) pickGpkgLayers(chosen, names);
    if (!names.empty()) {
      for (size_t i = 0; i < names.size(); ++i) tableList->add(names[i], int32_t(i));
      tableList->SetItemIndex(0);
      ftable = names.front();
    } else if (!chosen.empty()) {
      tableList->add(osText().wd("data", "default table"), kPickNoTable);
      tableList->SetItemIndex(0);
    }
  }
  setOkState();
}

void Tpick::chooseTable(int32_t index) {
  if (!tableList || index < 0 || index >= tableList->Count()) return;
  if (tableList->getID(index) == kPickNoTable)
    ftable.clear();
  else
    ftable = tableList->Strings(index);
}

void Tpick::nameTyped() {
  if (!saveedit || !fileList) return;
  if (kind == 3) {
    // The row of the name typed so far, with or without its extension, is
    // chosen and shown; a path or an unknown name chooses none until OK.
    nameFromList = false;
    const std::string typed = saveedit->text();
    int32_t found = -1;
    if (!typed.empty() && typed.find('/') == std::string::npos) {
      found = rowNamed(*fileList, typed);
      if (found < 0)
        found = rowNamed(*fileList, withFirstExt(typed, endsInAcceptedExt(typed), firstExt()));
    }
    for (int32_t i = 0; i < fileList->count(); ++i) fileList->rows[size_t(i)].selected = i == found;
    fileList->itemIndex = found;
    if (found >= 0) fileList->scrollToShow(found);
    listClicked(true);
    fileList->Invalidate();
    return;
  }
  const std::string typed =
      withFirstExt(saveedit->text(), endsInAcceptedExt(saveedit->text()), firstExt());
  const std::string want = asciiLower(typed);
  fileList->itemIndex = -1;
  for (int32_t i = 0; i < fileList->count(); ++i) {
    TdirRow& r = fileList->rows[size_t(i)];
    r.selected = !want.empty() && asciiLower(r.caption) == want;
    if (r.selected) fileList->itemIndex = i;
  }
  fileList->Invalidate();
  setOkState();
}

bool Tpick::takeTypedName() {
  if (kind != 3 || !saveedit || !fileList) return !ffiles.empty();
  const std::string typed = saveedit->text();
  if (typed.empty() || nameFromList) return !ffiles.empty();
  // The row that typing chose stands for the name typed.
  if (ffiles.size() == 1 && typed.find('/') == std::string::npos) {
    const std::string chosen = asciiLower(ffiles.front());
    if (asciiLower(typed) == chosen ||
        asciiLower(withFirstExt(typed, endsInAcceptedExt(typed), firstExt())) == chosen) {
      nameFromList = true;
      return true;
    }
  }
  std::string full = typedFullName(typed, path());
  std::error_code ec;
  if (std::filesystem::is_directory(full, ec)) {
    first = true;
    saveedit->setText("");
    setPath(ownSlash(full));
    setOkState();
    return false;
  }
  if (!std::filesystem::is_regular_file(full, ec)) {
    const std::string name = osFiles().ExtractFileName(full);
    const std::string more = withFirstExt(full, endsInAcceptedExt(name), firstExt());
    if (more != full && std::filesystem::is_regular_file(more, ec)) {
      full = more;
    } else {
      pickNotice("\"" + typed + "\" does not exist");
      return false;
    }
  }
  const std::string name = osFiles().ExtractFileName(full);
  const std::string exts = lofferstr.size() > 2 ? lofferstr.substr(1, lofferstr.size() - 2) : "";
  if (!endsInAcceptedExt(name)) {
    pickNotice("\"" + name + "\" is not a file of type \"" + exts + "\"");
    return false;
  }
  const std::string folder = osFiles().ExtractFilePath(full);
  if (folder != path()) {
    first = true;
    setPath(folder);
  }
  // A file of another offered type switches the type list to its type.
  const size_t dot = name.rfind('.');
  const std::string ext = asciiLower(name.substr(dot + 1));
  if (lfextstr.find(",*,") == std::string::npos &&
      lfextstr.find("," + ext + ",") == std::string::npos && typeBox) {
    for (int32_t i = 0; i < typeBox->Count(); ++i) {
      const int32_t code = typeBox->getID(i);
      if (code == file_any || asciiLower(osFileTypes().getEXT(code)) == ext) {
        typeBox->SetItemIndex(i);
        doClick(typeBox);
        break;
      }
    }
  }
  const int32_t row = rowNamed(*fileList, name);
  if (row < 0) {
    pickNotice("\"" + full + "\" can not be chosen here");
    return false;
  }
  for (int32_t i = 0; i < fileList->count(); ++i) fileList->rows[size_t(i)].selected = i == row;
  fileList->itemIndex = row;
  fileList->scrollToShow(row);
  listClicked();
  fileList->Invalidate();
  // A file of several tables waits for the user to choose one.
  if (withtable && tableList && tableList->Count() > 1) return false;
  return !ffiles.empty();
}

bool Tpick::findFromClipboard() {
  if (!fileList || kind == 1) return false;
  std::string text = Clipboard().AsText();
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
    text.pop_back();
  if (text.empty()) return false;
  if (text.find('/') != std::string::npos) {
    if (!osFiles().FileExists(text)) return false;
    if (osFiles().ExtractFilePath(text) != path()) {
      first = true;
      setPath(osFiles().ExtractFilePath(text));
    }
    text = osFiles().ExtractFileName(text);
  }
  // A bare name is looked up among the listed files ignoring case, since
  // names on this system differ by case where the list does not.
  const std::string want = asciiLower(text);
  int32_t found = -1;
  for (int32_t i = 0; i < fileList->count(); ++i) {
    TdirRow& r = fileList->rows[size_t(i)];
    r.selected = asciiLower(r.caption) == want;
    if (r.selected) found = i;
  }
  if (found < 0) return false;
  fileList->itemIndex = found;
  listClicked();
  fileList->topRow = std::max(0, found - 1);
  fileList->Invalidate();
  return true;
}

void Tpick::doClick(void* sender) {
  if (sender == stv && stv) {
    if (ownSlash(stv->path()) != path()) setPath(stv->path());
    return;
  }
  if (sender == pickPath && pickPath) {
    const std::string p = pickPath->path();
    if (!p.empty()) {
      first = true;
      setPath(p);
    }
    return;
  }
  if (sender == fileList) {
    listClicked();
    return;
  }
  if (sender == typeBox && typeBox) {
    const int32_t code = typeBox->getItemId();
    if (code < 0) return;
    setExt(code == file_any ? "*" : osFileTypes().getEXT(code));
    refreshList();
    return;
  }
  if (sender == newBut && stv) {
    const std::string base = ownSlash(stv->path());
    const std::string made = base + osText().wd("general", "new sub-directory");
    std::error_code ec;
    if (base.empty() || !std::filesystem::create_directory(made, ec) || ec) {
      beep();
      return;
    }
    newpath = made;
    Application().CallLater(50, [token = std::weak_ptr<const void>(life), this] {
      if (token.expired() || !inWindow) return;
      first = true;
      setPath(newpath);
      if (stv && stv->selected && ownSlash(stv->path()) == path()) stv->startEdit(stv->selected);
    });
  }
}

void Tpick::dividerTo(int32_t left) {
  const int32_t design = int32_t(left * 96.0 / std::max(1, osScreen().gp(96)));
  if (design < 150 || design > 400) return;
  xdivide = left;
  settings().writeInteger("settings", "picker divider", xdivide);
  doResize();
}

void Tpick::toggleWide() {
  withExtrawidth = !withExtrawidth;
  const int32_t d = osScreen().gp(extrawidth) * (withExtrawidth ? 1 : -1);
  SetBounds(Left(), Top(), Width() + d, Height());
  if (dlg && Parent() == dlg.get()) dlg->reSize();
  doResize();
  settings().writestring("settings", "show picker wide", withExtrawidth ? "yes" : "no");
  settings().writeInteger("settings", "picker extra width", extrawidth);
  Invalidate();
}

// ---- layout and painting ----

void Tpick::Resize() {
  if (stv) doResize();
}

void Tpick::doResize() {
  if (!stv) return;
  const int32_t W = Width(), H = Height();
  const int32_t top = osScreen().gp(40), bottom = H - osScreen().gp(8);
  const bool plainDir = kind == 1;
  const int32_t treeW =
      plainDir ? W - osScreen().gp(8) : std::max(osScreen().gp(40), xdivide - osScreen().gp(4));
  stv->SetBounds(osScreen().gp(4), top, treeW, bottom - top);
  split->SetVisible(!plainDir);
  split->SetBounds(osScreen().gp(4) + treeW, top, osScreen().gp(4), bottom - top);
  newBut->setBounds(osScreen().gp(4), top - osScreen().gp(20), newBut->Width(), osScreen().gp(18));
  const int32_t colLeft = osScreen().gp(4) + treeW + osScreen().gp(4);
  // A window narrowed to fit beside its control keeps the list, and the
  // name box at its right end, inside the window.
  const int32_t colW =
      std::min(osScreen().gp(650) - xdivide + (withExtrawidth ? osScreen().gp(extrawidth) : 0) -
                   osScreen().gp(8),
               std::max(osScreen().gp(40), W - colLeft - osScreen().gp(16)));
  int32_t listTop = top;
  if (typeBox->Visible()) {
    typeBox->SetBounds(colLeft, top, colW, std::min(typeBox->getNheight(), osScreen().gp(80)));
    listTop = typeBox->Top() + typeBox->Height() + osScreen().gp(20);
  }
  fileList->SetVisible(!plainDir);
  // An open keeps its name box under the list, which ends that much higher.
  const int32_t nameRoom = kind == 3 ? osScreen().gp(26) : 0;
  fileList->SetBounds(colLeft, listTop, std::max(osScreen().gp(40), colW),
                      std::max(osScreen().gp(40), bottom - listTop - nameRoom));
  if (kind == 2) fileList->SetColor(TColorRef(0xDCDCDC));
  // Name, size, a hidden modified column and the created column.
  fileList->colWidths[0] =
      std::max(osScreen().gp(60), fileList->Width() - osScreen().gp(104) - 104);
  fileList->colWidths[1] = 80;
  fileList->colWidths[2] = 0;
  fileList->colWidths[3] = osScreen().gp(104);
  if (pickPath)
    pickPath->SetBounds(osScreen().gp(4), osScreen().gp(4), W - osScreen().gp(8),
                        osScreen().gp(12));
  if (kind == 3) {
    const int32_t label = osScreen().gp(64);
    saveedit->SetBounds(colLeft + label, fileList->Top() + fileList->Height() + osScreen().gp(5),
                        std::max(osScreen().gp(40), fileList->Width() - label), osScreen().gp(20));
  } else {
    saveedit->SetBounds(fileList->Left() + fileList->Width() - osScreen().gp(200), osScreen().gp(2),
                        osScreen().gp(200), osScreen().gp(20));
  }
  const int32_t rightLeft = fileList->Left() + fileList->Width() + osScreen().gp(4);
  pp->SetVisible(withPreview);
  tableList->SetVisible(withtable);
  if (withPreview)
    pp->SetBounds(rightLeft, top, std::max(osScreen().gp(20), W - rightLeft - osScreen().gp(4)),
                  bottom - top);
  if (withtable)
    tableList->SetBounds(rightLeft, top,
                         std::max(osScreen().gp(20), W - rightLeft - osScreen().gp(4)),
                         bottom - top);
  extraBox = TRect{W - osScreen().gp(16), bottom - osScreen().gp(12), W - osScreen().gp(4), bottom};
  split->BringToFront();
  Invalidate();
}

void Tpick::Paint(Tcanvas& c) {
  c.Brush.Style = bsSolid;
  c.Brush.Color = TColor(appState().dlgColour);
  c.FillRect(ClientRect());
  c.Brush.Style = bsClear;
  c.Font.Name = "Arial";
  c.Font.SetSize(8);
  c.Font.Color = TColor(0);
  if (fileList && fileList->Visible()) {
    const int32_t n = fileList->count();
    std::string t;
    const std::string exts = fextstr.size() > 2 ? fextstr.substr(1, fextstr.size() - 2) : "";
    if (!exts.empty())
      t = (n == 0 ? std::string("no") : std::to_string(n)) + " \"" + exts + "\"" +
          (n == 1 ? " file found" : " files found");
    else
      t = std::to_string(n) + " files found";
    c.TextOut(fileList->Left(), fileList->Top() - osScreen().gp(16), t);
  }
  if (tableList && tableList->Visible())
    c.TextOut(tableList->Left(), tableList->Top() - osScreen().gp(16),
              osText().wd("data", "tables"));
  if (typeBox && typeBox->Visible()) {
    c.Font.Color = TColor(0xFF0000);
    c.TextOut(typeBox->Left(), typeBox->Top() - osScreen().gp(16),
              osText().wd("general", "file type"));
    c.Font.Color = TColor(0);
  }
  if (kind == 3 && saveedit && saveedit->Visible())
    c.TextOut(fileList->Left(), saveedit->Top() + osScreen().gp(3),
              osText().wd("general", "filename") + ":");
  if (kind == 4 && saveedit) {
    const std::string t = osText().wd("general", "filename") + ": " + path();
    c.TextOut(std::max(0, saveedit->Left() - c.TextWidth(t) - osScreen().gp(4)), osScreen().gp(4),
              t);
  }
  if (kind == 1 || kind == 2)
    c.TextOut(osScreen().gp(4), osScreen().gp(6),
              osText().wd("general", "current directory") + ": " + path());
  c.TextOut(extraBox.left, extraBox.top, withExtrawidth ? "\xE2\x97\x84" : "\xE2\x96\xBA");
}

void Tpick::MouseMove(TShiftState, int32_t x, int32_t y) {
  const int32_t h = extraBox.contains(x, y) ? 1 : 0;
  if (h == hit) return;
  hit = h;
  SetCursor(hit ? crHandPoint : crDefault);
  SetHint(hit ? (withExtrawidth ? "narrower" : "wider") : "");
  SetShowHint(hit != 0);
}

void Tpick::MouseUp(TMouseButton button, TShiftState, int32_t x, int32_t y) {
  if (button == TMouseButton::mbLeft && extraBox.contains(x, y)) toggleWide();
  if (button == TMouseButton::mbRight) findFromClipboard();
}

} // namespace korvane
