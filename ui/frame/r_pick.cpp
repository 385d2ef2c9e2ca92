// The picking service's seams and unit routines (OverwriteOK, extStr,
// askTable, image depths), Tpick's construction, properties and request
// overloads, and the core requests through TwinPick when useWindows is set.
#include "ui/frame/r_pick.h"

#include <algorithm>

#include "foundation/r_fileTypes.h"
#include "foundation/r_ini.h"
#include "foundation/r_messages.h"
#include "foundation/r_os_files.h"
#include "foundation/r_os_filetypes.h"
#include "foundation/r_os_screen.h"
#include "graphics/r_imageFiles.h"
#include "platform/imaging/image_codec.h"
#include "platform/vcl/application.h"
#include "ui/controls/r_edit_ask.h"
#include "ui/controls/r_edit_file.h"
#include "ui/controls/r_edit_filebtn.h"
#include "ui/controls/r_edit_hint.h"
#include "ui/frame/r_pickWin.h"
#include "ui/frame/r_pick_internal.h"
#include "ui/frame/r_pick_parts.h"
#include "ui/frame/r_recent2.h"
#include "platform/core/text_case.h"

namespace korvane {

bool useWindows = false;
TpickRecent pickRecent;
TtableLister getSheets;
TtableLister pickGpkgLayers;
TpreviewOpener openDrawingPreview;
TpreviewOpener openShapePreview;
std::function<bool(int32_t, int32_t, const std::string&)> pickQuestion =
    [](int32_t x, int32_t y, const std::string& q) { return AreYouSure(x, y, q); };
std::function<void(const std::string&)> pickNotice = [](const std::string& t) { errmsg(t); };

namespace {

std::string pickSlash(std::string s) {
  if (!s.empty() && s.back() != '/') s += '/';
  return s;
}

bSet pickOne(int32_t fType) {
  bSet s;
  if (fType >= 0 && fType < 256) s.set(size_t(fType));
  return s;
}

std::string pickJoinedExts(const bSet& types) {
  std::string out;
  for (int32_t code = 0; code < 256; ++code) {
    if (!types.test(size_t(code))) continue;
    if (!out.empty()) out += ",";
    out += code == file_any ? "*" : osFileTypes().getEXT(code);
  }
  return out;
}

} // namespace

std::string pickGroupFolder(const std::string& group) {
  if (pickRecent.getrecent) return pickRecent.getrecent(group);
  return groupDirGet(group);
}

void pickRecord(const std::string& group, const std::string& folder, const std::string& file) {
  if (pickRecent.setRecent)
    pickRecent.setRecent(group, folder);
  else
    groupDirSet(group, folder);
  if (file.empty()) return;
  if (pickRecent.add)
    pickRecent.add(group, file);
  else if (TrecentFiles* r = recentFiles())
    r->add(group, file);
}

TPoint besideControl(Tcontrol* c) {
  if (!c) return {-1, -1};
  return c->ClientToScreen({c->Width(), 0});
}

void recordRecent2(const std::string& filename, const std::string& table) {
  if (recent2) recent2->add(filename, table);
}

// ---- unit routines ----

bool OverwriteOK(int32_t screenx, int32_t screeny, const std::string& filename) {
  if (settings().readString("settings", "allow overwrite", "no") == "yes") return true;
  if (!osFiles().FileExists(filename)) return true;
  Application().ProcessMessages();
  return pickQuestion(screenx, screeny, "\"" + filename + "\" already exists. Overwrite?");
}

std::string extStr(const bSet& types) {
  const std::string joined = pickJoinedExts(types);
  if (types.count() == 1) return "*." + joined;
  return joined;
}

std::string askTable(const std::string& filename, int32_t screenx, int32_t screeny) {
  std::vector<std::string> names;
  const int32_t ft = osFileTypes().getFileType(filename);
  if (ft == file_xlsx && getSheets)
    getSheets(filename, names);
  else if (ft == file_gpkg && pickGpkgLayers)
    pickGpkgLayers(filename, names);
  if (names.empty()) return "";
  if (names.size() == 1) return names.front();
  TPopList2 pop(screenx, screeny);
  pop.caption = "Choose table";
  for (size_t i = 0; i < names.size(); ++i) pop.lb->add(names[i], int32_t(i));
  if (!pop.execute()) return "";
  const int32_t i = pop.lb->ItemIndex();
  return i >= 0 && size_t(i) < names.size() ? names[size_t(i)] : "";
}

int32_t getImageDepth(const std::string& filename) {
  const int32_t ft = osFileTypes().getFileType(filename);
  int32_t w = 0, h = 0, depth = 0;
  if (ft == file_bmp) return GetBmpSize(filename, w, h, depth) ? depth : 0;
  if (ft == file_tiff) return GetTifSize(filename, w, h, depth) ? depth : 0;
  TimageInfo info;
  if (!probeImage(filename, info)) return 0;
  return info.bitDepth;
}

// ---- Tpick ----

// The picker is parented only while its window shows, so that a caller may
// keep it on the stack; the owner (else the main form) gets the focus back.
Tpick::Tpick(Tcontrol* owner) : TZQcontrol(nullptr) {
  initEditUnit();
  life = std::make_shared<char>(0);
  returnControl = owner ? owner : static_cast<Tcontrol*>(Application().MainForm());
  allowNewDir = true;
  wantTables = true;
  allowOverwrite = settings().readString("settings", "allow overwrite", "no") == "yes";
  withExtrawidth = settings().readString("settings", "show picker wide", "no") == "yes";
  xdivide = settings().readInteger("settings", "picker divider", osScreen().gp(250));
  Hide();
}

Tpick::~Tpick() {
  life.reset();
  if (dlg) {
    if (Parent() == dlg.get()) SetParent(nullptr);
    dlg->fwin = nullptr;
    dlg.reset();
  }
  if (returnControl && returnControl->Visible() && returnControl->CanFocus())
    returnControl->SetFocus();
}

std::string Tpick::filename() const {
  if (inWindow) return ownFilename();
  return winFname;
}

std::string Tpick::path() const {
  if (fpath.empty()) return "";
  return pickSlash(fpath);
}

void Tpick::setPath(const std::string& folder) {
  const TCursor keep = Screen().Cursor();
  Screen().SetCursor(crHourGlass);
  std::string value = folder;
  bool ok = true;
  if (value.rfind("//", 0) == 0) {
    // A network path: a bare server name is shown under the network node.
    if (value.find('/', 2) == std::string::npos) value = "NETWORK/" + value.substr(2);
  }
  if (!osFiles().DirectoryExists(pickSlash(value))) ok = false;
  if (ok) {
    fpath = pickSlash(value);
    if (fInitialDir.empty()) fInitialDir = fpath;
    try {
      if (inWindow) refreshList();
    } catch (const std::exception& e) {
      log(std::string("setPath failed to set path ") + e.what());
    }
  }
  Screen().SetCursor(keep);
}

std::string Tpick::multiname() const {
  if (option != 3 || ffiles.empty()) return "";
  std::string s = path();
  for (const std::string& f : ffiles) s += "|" + f;
  return s;
}

void Tpick::setExt(const std::string& extensions) {
  fext.clear();
  fextstr = ",";
  size_t start = 0;
  while (start <= extensions.size()) {
    size_t comma = extensions.find(',', start);
    if (comma == std::string::npos) comma = extensions.size();
    std::string e = extensions.substr(start, comma - start);
    if (!e.empty() && e[0] == '.') e.erase(0, 1);
    if (!e.empty()) {
      fext.push_back(e);
      fextstr += e + ",";
    }
    start = comma + 1;
  }
  if (fext.empty()) fextstr.clear();
  lfextstr = fextstr;
  asciiLowerInPlace(lfextstr);
}

// ---- request overloads ----

bool Tpick::Open(const std::string& group, const bSet& fTypes) {
  return Open(-1, -1, group, fTypes);
}
bool Tpick::Open(Tcontrol* button, const std::string& group, const bSet& fTypes) {
  const TPoint p = besideControl(button);
  return Open(p.x, p.y, group, fTypes);
}
bool Tpick::Open(int32_t screenx, int32_t screeny, const std::string& group, int32_t fType) {
  return Open(screenx, screeny, group, pickOne(fType));
}
bool Tpick::Open(const std::string& group, int32_t fType) {
  return Open(-1, -1, group, pickOne(fType));
}
bool Tpick::Open(int32_t screenx, int32_t screeny, int32_t fType) {
  return Open(screenx, screeny, osFileTypes().getEXT(fType), pickOne(fType));
}
bool Tpick::Open(int32_t fType) {
  return Open(-1, -1, osFileTypes().getEXT(fType), pickOne(fType));
}
bool Tpick::Open(Tcontrol* button, int32_t fType) {
  const TPoint p = besideControl(button);
  return Open(p.x, p.y, osFileTypes().getEXT(fType), pickOne(fType));
}
bool Tpick::Open(Tcontrol* button, const std::string& group, int32_t fType) {
  const TPoint p = besideControl(button);
  return Open(p.x, p.y, group, pickOne(fType));
}
bool Tpick::Open(int32_t screenx, int32_t screeny, const std::string& group, const bSet& fTypes) {
  return useWindows ? coreOpen(screenx, screeny, group, fTypes)
                    : ownOpen(screenx, screeny, group, fTypes);
}

bool Tpick::Save(int32_t screenx, int32_t screeny, const std::string& group, int32_t fType) {
  return useWindows ? coreSave(screenx, screeny, group, pickOne(fType), true)
                    : ownSave(screenx, screeny, group, pickOne(fType), true);
}
bool Tpick::Save(const std::string& group, int32_t fType) {
  return Save(-1, -1, group, fType);
}
bool Tpick::Save(int32_t fType) {
  return Save(-1, -1, osFileTypes().getEXT(fType), fType);
}
bool Tpick::Save(Tcontrol* button, int32_t fType) {
  const TPoint p = besideControl(button);
  return Save(p.x, p.y, osFileTypes().getEXT(fType), fType);
}
bool Tpick::Save(Tcontrol* button, const std::string& group, int32_t fType) {
  const TPoint p = besideControl(button);
  return Save(p.x, p.y, group, fType);
}
bool Tpick::Save(int32_t screenx, int32_t screeny, const std::string& group, const bSet& fTypes) {
  return useWindows ? coreSave(screenx, screeny, group, fTypes, false)
                    : ownSave(screenx, screeny, group, fTypes, false);
}
bool Tpick::Save(const std::string& group, const bSet& fTypes) {
  return Save(-1, -1, group, fTypes);
}
bool Tpick::Save(Tcontrol* button, const std::string& group, const bSet& fTypes) {
  const TPoint p = besideControl(button);
  return Save(p.x, p.y, group, fTypes);
}
bool Tpick::Save(Tcontrol* button, const bSet& fTypes) {
  const TPoint p = besideControl(button);
  return Save(p.x, p.y, pickJoinedExts(fTypes), fTypes);
}

bool Tpick::chooseDir(int32_t screenx, int32_t screeny, const std::string& group,
                      int32_t fileType) {
  return useWindows ? coreDir(screenx, screeny, group, fileType)
                    : ownDir(screenx, screeny, group, fileType);
}
bool Tpick::chooseDir(const std::string& group) {
  return chooseDir(-1, -1, group, 0);
}
bool Tpick::chooseDir(const std::string& group, int32_t fileType) {
  return chooseDir(-1, -1, group, fileType);
}
bool Tpick::chooseDir(int32_t screenx, int32_t screeny, const std::string& group) {
  return chooseDir(screenx, screeny, group, 0);
}
bool Tpick::chooseDir(Tcontrol* button, int32_t fileType, const std::string& group) {
  const TPoint p = besideControl(button);
  return chooseDir(p.x, p.y, group, fileType);
}

// ---- the core requests through TwinPick ----

bool Tpick::coreOpen(int32_t x, int32_t y, const std::string& group, const bSet& types) {
  option = 3;
  Application().ProcessMessages();
  TwinPick w;
  for (int32_t code = 0; code < 256; ++code)
    if (types.test(size_t(code))) w.addType(code);
  w.onShowing = onWinShowing;
  if (!w.open()) return false;
  winFname = w.fname;
  ffiles.push_back(osFiles().ExtractFileName(winFname));
  fpath = osFiles().ExtractFilePath(winFname);
  if (osFileTypes().getFileType(winFname) == file_xlsx) {
    ftable = askTable(winFname, x, y);
    if (ftable.empty()) return false;
  }
  pickRecord(group, fpath, winFname);
  recordRecent2(winFname);
  return true;
}

bool Tpick::coreSave(int32_t, int32_t, const std::string& group, const bSet& types, bool) {
  option = 4;
  Application().ProcessMessages();
  TwinPick w;
  for (int32_t code = 0; code < 256; ++code)
    if (types.test(size_t(code))) w.addType(code);
  w.fname = defaultFname;
  w.withOverwritePrompt = true;
  w.onShowing = onWinShowing;
  if (!w.saveAs()) return false;
  winFname = w.fname;
  ffiles.push_back(osFiles().ExtractFileName(winFname));
  fpath = osFiles().ExtractFilePath(winFname);
  pickRecord(group, fpath, winFname);
  recordRecent2(winFname);
  return true;
}

bool Tpick::coreDir(int32_t, int32_t, const std::string&, int32_t) {
  Application().ProcessMessages();
  TwinPick w;
  w.onShowing = onWinShowing;
  if (!w.ChooseFolder()) return false;
  fpath = w.fpath;
  return true;
}

} // namespace korvane
