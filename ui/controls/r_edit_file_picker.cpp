// TfilePicker: construction, the operations (open, openOrNew, save,
// ChooseDirectory, ChooseSaveDirectory) with and without the unit switch,
// the own window's show step, layout, list refresh, the click handler, the
// OK step with its overwrite question, delete with its question, new folder,
// the path bar, filename, canWrite and the path tokens.
#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "foundation/r_baseGlobals.h"
#include "foundation/r_ini.h"
#include "foundation/r_messages.h"
#include "foundation/r_os_blend.h"
#include "foundation/r_os_files.h"
#include "foundation/r_os_filetypes.h"
#include "foundation/r_os_screen.h"
#include "foundation/r_os_text.h"
#include "platform/core/pl_dir.h"
#include "platform/gdi/canvas.h"
#include "platform/vcl/application.h"
#include "platform/vcl/screen.h"
#include "ui/controls/r_browse.h"
#include "ui/controls/r_edit_file.h"
#include "ui/controls/r_network2.h"

namespace korvane {

namespace {

std::string pickNoSlash(std::string s) {
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

std::string pickWithSlash(std::string s) {
  if (s.empty() || s.back() != '/') s += '/';
  return s;
}

std::string pickCwd() {
  return platform::currentFolder();
}

// The name box: it confirms on the Return key only, never because the focus
// moved on (to the list, the tree or a button).
class TpickerNameBox : public Tedit {
public:
  explicit TpickerNameBox(Tcontrol* owner) : Tedit(owner) {}

protected:
  void DoExit() override {
    fchanged = false;
    Tedit::DoExit();
  }
};

// The row whose caption is the name, the same case first, then ignoring
// case; -1 when none.
int32_t fileRowNamed(const TDirList& list, const std::string& name) {
  for (int32_t i = 0; i < list.count(); ++i)
    if (!list.rows[size_t(i)].isDir && list.rows[size_t(i)].caption == name) return i;
  const int32_t i = list.findCaption(name);
  return list.isFolderRow(i) ? -1 : i;
}

// An open's typed name or path at OK: true when the chosen row stands for
// it or it names a file of an offered type, which is then chosen (its folder
// shown first); a typed folder is moved to, and a name that does not exist
// or a file of another type is reported, both answering false.
bool takeTypedName(TfilePicker& p) {
  const std::string typed = p.edit ? p.edit->text() : "";
  if (typed.empty() || !p.dl || !p.validPath()) return true;
  const std::string dir = pickWithSlash(p.fpath);
  const int32_t at = p.dl->itemIndex;
  if (at >= 0 && !p.dl->isFolderRow(at) && p.dl->rows[size_t(at)].selected) {
    const std::string& caption = p.dl->rows[size_t(at)].caption;
    if (osText().StrEqual(caption, typed) || p.nameFromBox() == dir + caption) return true;
  }
  std::string full = typedFullName(typed, dir);
  std::error_code ec;
  if (std::filesystem::is_directory(full, ec)) {
    p.setPath(full);
    return false;
  }
  if (!std::filesystem::is_regular_file(full, ec)) {
    // The default type's extension, then the listed rows ignoring case.
    const std::string more = (full.back() == '.' ? full : full + ".") + p.fext;
    const int32_t row = typed.find('/') == std::string::npos
                            ? std::max(fileRowNamed(*p.dl, typed),
                                       fileRowNamed(*p.dl, osFiles().ExtractFileName(more)))
                            : -1;
    if (std::filesystem::is_regular_file(more, ec))
      full = more;
    else if (row >= 0)
      full = dir + p.dl->rows[size_t(row)].caption;
    else {
      fileNotice("\"" + typed + "\" " + osText().wd("general", "does not exist"));
      return false;
    }
  }
  const std::string name = osFiles().ExtractFileName(full);
  const size_t dot = name.rfind('.');
  const int32_t ft =
      dot == std::string::npos ? -1 : osFileTypes().getFileTypeEx(name.substr(dot + 1), -1);
  if (ft < 0 || ft >= 256 || !p.filter().test(size_t(ft))) {
    std::string exts;
    for (int32_t code = 0; code < 256; ++code)
      if (p.filter().test(size_t(code)))
        exts += (exts.empty() ? "" : ",") + osFileTypes().getEXT(code);
    fileNotice("\"" + name + "\" " + osText().wd("general", "is not a file of type") + " \"" +
               exts + "\"");
    return false;
  }
  const std::string folder = pickNoSlash(osFiles().ExtractFilePath(full));
  if (folder != p.fpath) p.setPath(folder);
  // A file of another offered type switches the type list to its type.
  if (!p.dl->filter.test(size_t(ft)) && p.typeBox) {
    p.typeBox->setItemID(ft);
    p.click(p.typeBox);
  }
  const int32_t row = fileRowNamed(*p.dl, name);
  if (row < 0) {
    fileNotice("\"" + full + "\" " + osText().wd("general", "can not be chosen here"));
    return false;
  }
  p.dl->clearSelection();
  p.dl->selectRow(row, false);
  p.dl->scrollToShow(row);
  return true;
}

} // namespace

std::string typedFullName(const std::string& typed, const std::string& folder) {
  std::string full = typed;
  const char* home = std::getenv("HOME");
  if (full.rfind("~/", 0) == 0 && home) full = home + full.substr(1);
  if (full.empty() || full.front() != '/') full = folder + full;
  return std::filesystem::path(full).lexically_normal().string();
}

TfilePicker::TfilePicker(Tcontrol* owner) : TZQcontrol(owner) {
  initEditUnit();
  SetColor(TColorRef(appState().dlgColour));
  setDef(1);
  fext = osFileTypes().getEXT(fdef);
  newBut = new Tbutton(this);
  newBut->setCaption(osText().wd("general", "New folder"));
  newBut->onClick = [this](void*) { click(newBut); };
  upBut = new Tbutton(this);
  upBut->option = but_upload;
  upBut->SetHint(osText().wd("general", "Up one level"));
  upBut->SetShowHint(true);
  upBut->onClick = [this](void*) { click(upBut); };
  delBut = new Tbutton(this);
  delBut->option = but_delete;
  delBut->SetHint(osText().wd("general", "Delete file"));
  delBut->SetShowHint(true);
  delBut->onClick = [this](void*) { click(delBut); };
  edit = new TpickerNameBox(this);
  edit->setMagnify(1.2);
  edit->onChange = [this](void*) { click(edit); };
  // Return in the name box confirms as OK does, when OK may be pressed.
  edit->onReturn = [this](void*) {
    if (okBut->enabled()) okClicked();
  };
  dlg = std::make_unique<TZQdlg>(nullptr);
  dlg->releaseWindow = false;
  dlg->onPreShow = [this](void*) { doShow(); };
  dlg->onFinish = [this](void*) {
    if (typeBox) typeBox->Clear();
    ffilter.reset();
    typecnt = 0;
    if (onFinish) onFinish(this);
  };
  okBut = dlg->okbut;
  okBut->onClick = [this](void*) { okClicked(); };
  SetBounds(0, 0, 800, 440);
}

TfilePicker::~TfilePicker() {
  log("TfilePicker destroying");
  if (dlg) {
    if (Parent() == dlg.get()) SetParent(nullptr);
    dlg->fwin = nullptr;
    dlg.reset();
  }
  log("TfilePicker destroyed");
}

// ---- properties ----

std::string TfilePicker::path() const {
  return fvalid && !fpath.empty() ? pickWithSlash(fpath) : "";
}

void TfilePicker::setF(const bSet& types) {
  ffilter = types;
  typecnt = int32_t(types.count());
  if (onFilter) onFilter(this);
}

void TfilePicker::setDef(int32_t type) {
  fdef = type;
  if (type >= 0 && type < picker_alltypes) fext = osFileTypes().getEXT(type);
  if (onFilter) onFilter(this);
}

void TfilePicker::setnames(const std::vector<std::string>* files) {
  if (!files || files->empty()) return;
  dNames = files;
  dname = files->front();
}

std::string TfilePicker::groupDir(const std::string& group) const {
  return groupDirGet(group);
}

void TfilePicker::setGroupDir(const std::string& group, const std::string& folder) {
  groupDirSet(group, folder);
}

std::string TfilePicker::nameFromBox() const {
  if (!edit || !fvalid) return "";
  const std::string t = edit->text();
  const size_t dot = t.find('.');
  const std::string before = t.substr(0, dot);
  if (before.empty()) return "";
  const std::string dir = pickWithSlash(fpath);
  if (dot != std::string::npos) {
    const int32_t ft = osFileTypes().getFileTypeEx(t.substr(dot + 1), -1);
    if (ft >= 0 && ft < 256 && ffilter.test(size_t(ft))) return dir + t;
  }
  return dir + before + "." + fext;
}

std::string TfilePicker::filename() {
  if (!inUse) return fname;
  switch (pickmode) {
  case picker_asopen:
    if (dl && dl->itemIndex >= 0 && !dl->isFolderRow(dl->itemIndex) && fvalid)
      return pickWithSlash(fpath) + dl->rows[size_t(dl->itemIndex)].caption;
    return "";
  case picker_assave:
  case picker_asopenornew: {
    std::string f = nameFromBox();
    if (f.empty()) return f;
    const int32_t ft = osFileTypes().getFileTypeEx(f, -1);
    if (fdef >= 0 && fdef < picker_alltypes && ft != fdef) {
      const size_t slash = f.rfind('/'), dot = f.rfind('.');
      if (dot != std::string::npos && dot > slash) f = f.substr(0, dot);
      f += "." + fext;
    }
    return f;
  }
  default:
    return fname;
  }
}

void TfilePicker::setname(const std::string& file) {
  fname = file;
  if (!inUse || !edit) return;
  const int32_t ft = osFileTypes().getFileTypeEx(file, -1);
  if (pickmode != picker_assave && !(ft >= 0 && ft < 256 && ffilter.test(size_t(ft)))) {
    edit->setText("");
    fname.clear();
    return;
  }
  edit->setText(osFiles().ExtractFileName(file));
  Application().CallLater(100, [life = std::weak_ptr<const void>(inUseToken), this] {
    if (!life.expired()) selectByName();
  });
}

void TfilePicker::setPath(const std::string& folder) {
  if (!inUse) {
    fpath = pickNoSlash(folder);
    return;
  }
  const std::string f = pickNoSlash(folder);
  if (f.empty() || !osFiles().DirectoryExists(pickWithSlash(f))) {
    fpath.clear();
    fvalid = false;
    for (Tbutton* b : {newBut, upBut, delBut, okBut}) b->setEnabled(false);
    Invalidate();
    return;
  }
  fpath = f;
  fvalid = true;
  if (dv && dv->fpath != f) dv->setPath(f);
  fname.clear();
  // An open's name box names a file of the folder shown.
  if (pickmode == picker_asopen && edit) edit->setText("");
  if (pickmode == picker_assave) fname = nameFromBox();
  refreshList();
  if (onFilePicked) onFilePicked(this);
  Invalidate();
}

// ---- the own window ----

int32_t TfilePicker::naturalwidth() {
  if (pickmode == picker_asdir || pickmode == picker_assavedir) return 500;
  w = w1 = 380;
  int32_t width = 800 + (withPreview ? 392 : 0);
  return std::min(width, Screen().Width() - 20);
}

void TfilePicker::fillTypes() {
  typeBox->Clear();
  std::string all;
  int32_t rowsAdded = 0;
  for (int32_t code = 0; code < 256; ++code) {
    if (!ffilter.test(size_t(code))) continue;
    typeBox->add(osFileTypes().fileDescription(code), code);
    if (!all.empty()) all += ",";
    all += "*." + osFileTypes().getEXT(code);
    ++rowsAdded;
  }
  if (rowsAdded >= 2) typeBox->add(all, picker_alltypes);
  typeBox->setItemID(fdef);
}

void TfilePicker::layout() {
  const bool dirMode = pickmode == picker_asdir || pickmode == picker_assavedir;
  const int32_t W = Width(), H = Height();
  // Room under the list for the name box (an open keeps its own height).
  const int32_t bottom = 32;
  if (!typeBox) {
    typeBox = new TlistBox(this);
    typeBox->onClick = [this](Tcontrol&) { click(typeBox); };
  }
  if (dirMode) {
    if (dv) dv->SetBounds(8, 28, W - 16, H - 28 - 32);
    for (Tcontrol* c : std::initializer_list<Tcontrol*>{dl, typeBox, upBut, delBut, edit})
      if (c) c->Hide();
    newBut->setBounds(8, H - 24, newBut->Width(), 20);
    newBut->SetVisible(pickmode == picker_assavedir);
  } else {
    fillTypes();
    if (dv) dv->SetBounds(8, 28, w, H - 28 - bottom);
    const int32_t x = w + 16;
    int32_t y = 28;
    typeBox->SetVisible(typeBox->Count() >= 2);
    if (typeBox->Visible()) {
      typeBox->SetBounds(x, 44, w1, std::min(typeBox->getNheight(), 80));
      y = typeBox->Top() + typeBox->Height() + 4;
    }
    int32_t bx = x;
    newBut->SetVisible(allownew);
    if (allownew) bx = newBut->setBounds(x, y, newBut->Width(), 20) + 4;
    upBut->SetVisible(true);
    upBut->setBounds(bx, y, 24, 20);
    delBut->SetVisible(true);
    delBut->setBounds(x + w1 - 24, y, 24, 20);
    if (dl) {
      dl->SetBounds(x, y + 24, w1, std::max(40, H - bottom - (y + 24)));
      dl->Show();
    }
    edit->SetVisible(true);
    edit->SetBounds(x, (dl ? dl->Top() + dl->Height() : H - 28) + 4, w1, 24);
    if (withPreview) {
      previewBox = TRect{x + w1 + 8, 28, W - 8, H - bottom};
      if (onSizeChanged) onSizeChanged(this);
    }
  }
  if (!fpath.empty()) setPath(fpath);
  refreshList();
  Invalidate();
}

void TfilePicker::refreshList() {
  newBut->setEnabled(fvalid);
  upBut->setEnabled(fvalid);
  if (fvalid) {
    const std::string up = osFiles().ExtractFilePath(pickNoSlash(fpath));
    upBut->SetHint(osText().wd("general", "Up one level") + ": " + up);
  }
  delBut->setEnabled(false);
  if (dl) {
    bSet f;
    if (typeBox && typeBox->getItemId() == picker_alltypes)
      f = ffilter;
    else if (fdef >= 0 && fdef < 256)
      f.set(size_t(fdef));
    dl->filter = f;
    if (fvalid)
      dl->setpath(fpath);
    else
      dl->rows.clear();
  }
  fList.clear();
  flonglist.clear();
  fMultiName = path();
  if (fname.empty() && dl) dl->clearSelection();
  setOkState();
}

void TfilePicker::setOkCaption(const std::string& caption) {
  okBut->setCaption(caption);
  // A longer caption keeps the button at the dialog's right edge, Cancel beside it.
  if (!dlg || Parent() != dlg.get()) return;
  const int32_t top = okBut->Top(), gap = osScreen().gp(4);
  const int32_t left =
      okBut->setBoundsR(dlg->ClientWidth() - gap, top, okBut->Width(), okBut->Height());
  dlg->cancelBut->setBoundsR(left - gap, top, dlg->cancelBut->Width(), dlg->cancelBut->Height());
}

void TfilePicker::setOkState() {
  bool on = false;
  switch (pickmode) {
  case picker_asopen:
    on = (dl && dl->selCount() > 0) || (fvalid && !edit->text().empty());
    break;
  case picker_assave:
  case picker_asopenornew:
    on = fvalid && !edit->text().empty();
    break;
  default:
    on = fvalid;
    break;
  }
  okBut->setEnabled(on);
}

void TfilePicker::doShow() {
  Hide();
  if (!fpath.empty() && !osFiles().DirectoryExists(pickWithSlash(fpath))) fpath.clear();
  if (fpath.empty() && dname.empty()) {
    fpath = pickNoSlash(osFiles().defaultDataDir);
    if (fpath.empty() || !osFiles().DirectoryExists(pickWithSlash(fpath))) fpath = pickCwd();
  }
  const bool saveTree =
      pickmode == picker_assave || pickmode == picker_assavedir || pickmode == picker_asopenornew;
  if (!dv) {
    dl = new TDirList(this);
    dl->Hide();
    dl->multiSelect = multiselect;
    dl->onSelect = [this](void*) { click(dl); };
    // A double-click on a file is its choice and OK.
    dl->onOpen = [this](void*) {
      if (okBut->enabled()) okClicked();
    };
    dv = new TdirView(this);
    dv->asSave = saveTree;
    dv->withDocs = showDocumentsFolder;
    dv->setDirList(dl);
    dv->onChangePath = [this](void*) { click(dv); };
    dv->Restart();
  } else {
    dl->multiSelect = multiselect;
    dv->asSave = saveTree;
    dv->withDocs = showDocumentsFolder;
    dv->Restart();
  }
  dl->filter.reset();
  if (fdef >= 0 && fdef < 256) dl->filter.set(size_t(fdef));
  switch (pickmode) {
  case picker_asopen:
    setOkCaption(osText().wd("general", allownew ? "OK" : "Open"));
    break;
  case picker_assave:
    setOkCaption(osText().wd("general", "Save"));
    break;
  case picker_asdir:
  case picker_assavedir:
    setOkCaption(osText().wd("general", "Choose"));
    break;
  default:
    setOkCaption(osText().wd("general", "Open"));
    break;
  }
  okBut->fontcolour = 0;
  const int32_t h = (pickmode == picker_assave || pickmode == picker_asopenornew) ? 468 : 440;
  SetBounds(Left(), Top(), naturalwidth(), h);
  inUse = true;
  inUseToken = std::make_shared<char>(0);
  if (dlg && Parent() == dlg.get()) dlg->reSize();
  layout();
  if (!dname.empty()) {
    const std::string folder = pickNoSlash(osFiles().ExtractFilePath(dname));
    const bool exists = osFiles().FileExists(dname);
    setPath(folder);
    if ((pickmode == picker_assave || pickmode == picker_asopenornew) && !exists) {
      edit->setText(osFiles().ExtractFileName(dname));
      fname = nameFromBox();
      if (onFilePicked) onFilePicked(this);
      okBut->setEnabled(true);
    } else if (exists && pickmode != picker_asdir && pickmode != picker_assavedir) {
      setname(dname);
      selectByName();
    }
    dname.clear();
  } else {
    setPath(fpath);
  }
  Show();
}

void TfilePicker::selectByName() {
  if (!dl || !edit) return;
  const std::string want = edit->text();
  bool any = false;
  for (int32_t i = 0; i < dl->count(); ++i) {
    TdirRow& r = dl->rows[size_t(i)];
    bool pick = !r.isDir && osText().StrEqual(r.caption, want);
    if (!pick && dNames && (pickmode == picker_asopen || pickmode == picker_asopenornew))
      for (const std::string& d : *dNames) pick |= d == dl->fpath + r.caption;
    if (!pick) continue;
    if (!dl->multiSelect)
      for (TdirRow& o : dl->rows) o.selected = false;
    r.selected = true;
    dl->itemIndex = i;
    fList.push_back(r.caption);
    flonglist.push_back(dl->fpath + r.caption);
    any = true;
  }
  if (!any) return;
  dl->scrollToShow(std::min(dl->count() - 1, dl->itemIndex + 2));
  okBut->setEnabled(true);
  const int32_t ft = osFileTypes().getFileTypeEx(want, -1);
  if (typeBox && ft >= 0) typeBox->setItemID(ft);
}

void TfilePicker::okClicked() {
  if (pickmode == picker_asopen && !takeTypedName(*this)) return;
  if (pickmode == picker_asopen || pickmode == picker_assave || pickmode == picker_asopenornew) {
    const std::string chosen = filename();
    if (chosen.empty()) {
      beep();
      return;
    }
    // A save never replaces an existing file without the user's word.
    if (pickmode == picker_assave && withOverwritePrompt && osFiles().FileExists(chosen) &&
        !fileQuestion("\"" + chosen + "\" " + osText().wd("general", "already exists. Overwrite?")))
      return;
    fname = chosen;
    if (flonglist.empty() || pickmode != picker_asopen) {
      fList.assign(1, osFiles().ExtractFileName(chosen));
      flonglist.assign(1, chosen);
    }
    fMultiName = path();
    for (const std::string& n : fList) fMultiName += "|" + n;
  }
  dlg->ok();
}

bool TfilePicker::runOwn(const std::string& group) {
  log("Tfilepicker a " + group);
  std::string caption = text;
  switch (pickmode) {
  case picker_assave:
    allownew = true;
    multiselect = false;
    fname.clear();
    edit->setText("");
    if (caption.empty()) caption = osText().wd("general", "Save file as");
    break;
  case picker_asopen:
  case picker_asopenornew:
    if (caption.empty()) {
      caption = osText().wd("general", multiselect ? "Choose one or more files" : "Choose file");
      if (typecnt <= 1) caption += " - " + osFileTypes().fileDescription(fdef);
    }
    break;
  case picker_asdir:
    multiselect = false;
    if (caption.empty()) caption = osText().wd("general", "Choose directory");
    break;
  default:
    multiselect = false;
    if (caption.empty()) caption = osText().wd("general", "Choose directory to save to");
    break;
  }
  if (fpath.empty()) fpath = pickNoSlash(defaultPath);
  if (fpath.empty() && !group.empty() && dname.empty()) fpath = pickNoSlash(groupDirGet(group));
  fList.clear();
  flonglist.clear();
  fMultiName.clear();
  dlg->SetCaption(caption);
  SetBounds(0, 0, naturalwidth(),
            pickmode == picker_assave || pickmode == picker_asopenornew ? 468 : 440);
  log("Tfilepicker b ");
  log("before showmodal");
  const bool ok = dlg->showModal(this) == mrOk;
  inUse = false;
  inUseToken.reset();
  bool result = ok;
  if (ok && pickmode != picker_asdir && pickmode != picker_assavedir) {
    const bool exists = osFiles().FileExists(fname);
    // A save onto a file another process holds, or a new file in a folder
    // the user cannot write, is refused.
    const bool refused =
        pickmode == picker_assave ? exists && !canWrite(fname) : !exists && !canWrite(fname);
    if (refused) {
      fileNotice(osText().wd("general", "Cannot write to") + " \"" + fname + "\"");
      result = false;
    }
    if (result && !group.empty()) groupDirSet(group, osFiles().ExtractFilePath(fname));
  }
  text.clear();
  log("filepicker end");
  return result;
}

bool TfilePicker::open(const std::string& group, bool asSave) {
  if (asSave)
    pickmode = picker_assave;
  else if (pickmode != picker_assave)
    pickmode = picker_asopen;
  if (!UseWindowsFilePicker) {
    const bool r = runOwn(group);
    if (r) fpath.clear();
    return r;
  }
  // The switch's path: start in the group's folder (else the current
  // folder), record the chosen folder for the group.
  fpath = pickNoSlash(defaultPath);
  allownew = false;
  fList.clear();
  flonglist.clear();
  fMultiName.clear();
  if (fpath.empty()) fpath = pickNoSlash(group.empty() ? pickCwd() : groupDirGet(group));
  const bool r = runOwn(group);
  pickmode = picker_asopen;
  return r;
}

bool TfilePicker::openOrNew(const std::string& group) {
  pickmode = picker_asopenornew;
  allownew = true;
  const bool r = runOwn(group);
  if (r && !UseWindowsFilePicker) fpath.clear();
  if (UseWindowsFilePicker) pickmode = picker_asopen;
  return r;
}

bool TfilePicker::save(const std::string& group) {
  pickmode = picker_assave;
  if (UseWindowsFilePicker) {
    fpath = pickNoSlash(defaultPath);
    if (fpath.empty()) fpath = pickNoSlash(group.empty() ? pickCwd() : groupDirGet(group));
  }
  const bool r = runOwn(group);
  if (UseWindowsFilePicker) pickmode = picker_asopen;
  return r;
}

bool TfilePicker::ChooseDirectory(const std::string& group) {
  pickmode = picker_asdir;
  if (UseWindowsFilePicker) {
    if (!group.empty())
      fpath = pickNoSlash(groupDirGet(group));
    else if (fpath.empty())
      fpath = pickCwd();
    std::string chosen;
    fvalid =
        selectDir(osText().wd("general", "Choose directory"), pickWithSlash(fpath), chosen, false);
    if (fvalid) fpath = pickNoSlash(chosen);
    return fvalid;
  }
  return runOwn(group);
}

bool TfilePicker::ChooseSaveDirectory(const std::string& group) {
  pickmode = picker_assavedir;
  if (UseWindowsFilePicker) {
    if (!group.empty())
      fpath = pickNoSlash(groupDirGet(group));
    else if (fpath.empty())
      fpath = pickCwd();
    std::string chosen;
    fvalid =
        selectDir(osText().wd("general", "Choose directory"), pickWithSlash(fpath), chosen, true);
    if (fvalid) fpath = pickNoSlash(chosen);
    return fvalid;
  }
  return runOwn(group);
}

void TfilePicker::RefreshTree() {
  if (dv) dv->Restart();
}

bool TfilePicker::canWrite(const std::string& fileName) {
  if (osFiles().FileExists(fileName)) return !osFiles().FileInUse(fileName);
  return WriteAccess(osFiles().ExtractFilePath(fileName));
}

// ---- clicks ----

void TfilePicker::click(void* sender) {
  if (sender == dv) {
    if (dv->fpath != fpath) setPath(dv->fpath);
    return;
  }
  if (sender == typeBox) {
    const int32_t id = typeBox->getItemId();
    if (id < 0) return;
    fdef = id;
    if (id < picker_alltypes) fext = osFileTypes().getEXT(id);
    fname.clear();
    edit->setText("");
    refreshList();
    if (onFilePicked) onFilePicked(this);
    return;
  }
  if (sender == edit) {
    fname = nameFromBox();
    const bool exists = !fname.empty() && osFiles().FileExists(fname);
    if (pickmode == picker_assave) {
      setOkCaption(osText().wd("general", exists ? "Overwrite existing file" : "Create new file"));
      okBut->fontcolour = exists ? 0x0000FF : 0;
    } else if (pickmode == picker_asopenornew && allownew) {
      setOkCaption(osText().wd("general", exists ? "Open" : "Create new file"));
    }
    setOkState();
    if (dl) {
      const int32_t i = exists ? dl->findCaption(osFiles().ExtractFileName(fname)) : -1;
      if (i >= 0)
        dl->selectRow(i, false, true);
      else
        dl->clearSelection();
    }
    okBut->redraw();
    if (onFilePicked) onFilePicked(this);
    return;
  }
  if (sender == dl) {
    const int32_t i = dl->itemIndex;
    if (i < 0 || dl->isFolderRow(i)) return;
    fname = pickWithSlash(fpath) + dl->rows[size_t(i)].caption;
    edit->setText(dl->rows[size_t(i)].caption);
    fList.clear();
    flonglist.clear();
    for (const TdirRow& r : dl->rows) {
      if (!r.selected || r.isDir) continue;
      if (!multiselect && r.caption != dl->rows[size_t(i)].caption) continue;
      fList.push_back(r.caption);
      flonglist.push_back(pickWithSlash(fpath) + r.caption);
    }
    fMultiName = path();
    for (const std::string& n : fList) fMultiName += "|" + n;
    delBut->setEnabled(!fList.empty());
    delBut->SetHint(fList.size() > 1
                        ? osText().wd("general", "delete") + " " + std::to_string(fList.size()) +
                              " " + osText().wd("general", "files")
                        : osText().wd("general", "delete") + " " + dl->rows[size_t(i)].caption);
    okBut->setEnabled(true);
    if (pickmode == picker_assave) {
      setOkCaption(osText().wd("general", "Overwrite existing file"));
      okBut->fontcolour = 0x0000FF;
      okBut->redraw();
    }
    if (onFilePicked) onFilePicked(this);
    Invalidate();
    return;
  }
  if (sender == newBut) {
    makeNewFolder();
    return;
  }
  if (sender == upBut) {
    goUp();
    return;
  }
  if (sender == delBut) {
    deleteSelected();
    return;
  }
  if (sender == this && hit >= 0 && hit < int32_t(paths.size())) setPath(paths[size_t(hit)]);
}

void TfilePicker::makeNewFolder() {
  if (!fvalid) return;
  const std::string dir = pickWithSlash(fpath);
  const std::string name = freeNewFolderName(dir);
  if (!platform::makeFolder(dir + name)) {
    log("new folder failed: " + dir + name + ": " + LastErrorMessage());
    beep();
    return;
  }
  if (dv && dv->selected) dv->expand(dv->selected);
  if (pickmode == picker_assavedir) {
    setPath(dir + name);
    if (dv && dv->selected) dv->startEdit(dv->selected);
    return;
  }
  refreshList();
  if (dl) dl->startEdit(dl->findCaption(name));
}

void TfilePicker::goUp() {
  if (!fvalid || fpath == "/" || fpath.find('/') == std::string::npos) return;
  std::string up = osFiles().ExtractFilePath(pickNoSlash(fpath));
  setPath(up.empty() ? "/" : up);
}

void TfilePicker::deleteSelected() {
  if (!dl || !fvalid) return;
  std::vector<std::string> names;
  for (const TdirRow& r : dl->rows)
    if (r.selected && !r.isDir) names.push_back(r.caption);
  if (names.empty()) return;
  const std::string q =
      names.size() == 1 ? osText().wd("general", "Delete") + " \"" + names[0] + "\"?"
                        : osText().wd("general", "Delete") + " " + std::to_string(names.size()) +
                              " " + osText().wd("general", "files") + "?";
  if (!fileQuestion(q)) return;
  const std::string dir = pickWithSlash(fpath);
  for (const std::string& n : names) osFiles().deletefile(dir + n);
  delBut->setEnabled(false);
  fname.clear();
  refreshList();
}

// ---- the path bar ----

void TfilePicker::pathBar(Tcanvas* c) {
  paths.clear();
  boxes.clear();
  const std::string folder = fvalid ? pickWithSlash(fpath) : "";
  // Each segment runs from its first character to its closing separator and
  // leads to the folder up to and including that separator.
  std::vector<std::pair<size_t, size_t>> spans;
  size_t start = 0;
  for (size_t i = 0; i < folder.size(); ++i)
    if (folder[i] == '/') {
      spans.push_back({start, i});
      paths.push_back(folder.substr(0, i + 1));
      start = i + 1;
    }
  if (!c) return;
  c->Font.Name = osScreen().ffontname;
  c->Font.Height = -int32_t(osScreen().fontsize() * 1.2 * 96 / 72 + 0.5);
  c->Font.Style = 0;
  c->Font.Color = 0;
  c->Brush.Style = bsClear;
  int32_t x = 8;
  const std::string head = osText().wd("general", "Path") + ": ";
  c->TextOut(x, 2, head);
  x += c->TextWidth(head);
  const int32_t sepBack = osBlend().FadeColour(osBlend().selColour, appState().dlgColour, 30);
  std::vector<int32_t> charX(folder.size() + 1, x);
  for (size_t i = 0; i < folder.size();) {
    size_t len = 1;
    const unsigned char b = (unsigned char)folder[i];
    if (b >= 0xF0)
      len = 4;
    else if (b >= 0xE0)
      len = 3;
    else if (b >= 0xC0)
      len = 2;
    const std::string ch = folder.substr(i, len);
    const int32_t cw = c->TextWidth(ch);
    const bool sep = ch == "/";
    c->Brush.Style = bsSolid;
    c->Brush.Color = sep ? TColor(sepBack) : TColor(osBlend().selColour);
    c->FillRect(TRect{x, 2, x + cw, 22});
    c->Brush.Style = bsClear;
    c->Font.Color = sep ? 0x00FFFF : 0xFFFFFF;
    c->TextOut(x, 2 + (20 - c->TextHeight("Ay")) / 2, ch);
    for (size_t k = 0; k < len; ++k) charX[i + k] = x;
    x += cw;
    i += len;
    charX[i < charX.size() ? i : charX.size() - 1] = x;
  }
  const int32_t under = osBlend().FadeColour(0xFF0000, 0xFFFFFF, 60);
  for (const auto& [a, b] : spans) {
    const int32_t x0 = charX[a], x1 = b + 1 < charX.size() ? charX[b + 1] : x;
    boxes.push_back(TRect{x0, 2, x1, 22});
    for (int32_t px = x0; px < x1; px += 2) c->SetPixel(px, 20, TColor(under));
  }
  if (!fname.empty() && fvalid) {
    c->Font.Color = 0x008000;
    c->TextOut(x + 2, 2 + (20 - c->TextHeight("Ay")) / 2, osFiles().ExtractFileName(fname));
  }
}

void TfilePicker::Paint(Tcanvas& canvas) {
  TZQcontrol::Paint(canvas);
  pathBar(&canvas);
}

void TfilePicker::MouseMove(TShiftState shift, int32_t x, int32_t y) {
  TZQcontrol::MouseMove(shift, x, y);
  int32_t h = -1;
  for (size_t i = 0; i < boxes.size(); ++i)
    if (x >= boxes[i].left && x < boxes[i].right && y >= boxes[i].top && y < boxes[i].bottom)
      h = int32_t(i);
  hit = h;
  SetCursor(h >= 0 ? crHandPoint : crDefault);
}

void TfilePicker::MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  TZQcontrol::MouseUp(button, shift, x, y);
  MouseMove(shift, x, y);
  if (button == TMouseButton::mbLeft && hit >= 0) click(this);
}

// ---- path tokens ----

std::string TfilePicker::tokenIze(const std::string& fileName) {
  std::string best, token;
  if (!projectDir.empty()) {
    const std::string p = pickWithSlash(projectDir);
    if (fileName.rfind(p, 0) == 0) {
      best = p;
      token = "<root>";
    }
  }
  for (const std::string& line : links) {
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string dir = line.substr(eq + 1);
    if (dir.rfind("<root>", 0) == 0) {
      if (projectDir.empty()) continue;
      dir = pickWithSlash(projectDir) + dir.substr(6);
    }
    dir = pickWithSlash(dir);
    if (fileName.rfind(dir, 0) == 0 && dir.size() > best.size()) {
      best = dir;
      token = "<" + line.substr(0, eq) + ">";
    }
  }
  if (best.empty()) return fileName;
  return token + fileName.substr(best.size());
}

std::string TfilePicker::deTokenIze(const std::string& fileName) {
  if (fileName.empty() || fileName[0] != '<') return fileName;
  const size_t close = fileName.find('>');
  if (close == std::string::npos || close < 2) return "";
  const std::string tok = fileName.substr(1, close - 1), rest = fileName.substr(close + 1);
  if (osText().StrEqual(tok, "root") || osText().StrEqual(tok, "parent"))
    return projectDir.empty() ? "" : pickWithSlash(projectDir) + rest;
  for (const std::string& line : links) {
    const size_t eq = line.find('=');
    if (eq != std::string::npos && line.substr(0, eq) == tok)
      return pickWithSlash(line.substr(eq + 1)) + rest;
  }
  return "";
}

} // namespace korvane
