// File buttons: TopenFileButton (construction, filter, filterstr, asList,
// the click with its menu, a chosen entry, the browse step) and
// TsaveFileButton.
#include "ui/controls/r_edit_filebtn.h"

#include "foundation/r_fileTypes.h"
#include "foundation/r_object.h"
#include "foundation/r_os_files.h"
#include "foundation/r_os_filetypes.h"
#include "foundation/r_os_free.h"
#include "foundation/r_os_text.h"
#include "platform/vcl/application.h"
#include "platform/vcl/screen.h"
#include "ui/controls/r_edit_file.h"

namespace korvane {

namespace {
TrecentFiles* gFileBtnRecent = nullptr;
} // namespace

void setRecentFiles(TrecentFiles* store) {
  gFileBtnRecent = store;
}

TrecentFiles* recentFiles() {
  return gFileBtnRecent;
}

namespace r_edit {

bool livelayerpresent = false;
std::function<void(TfilePicker&)> onFileButtonShowing = [](TfilePicker&) {};

namespace {

// A shown menu text: a "folder|names" entry as the folder, two blanks and
// the names in brackets; every "&" doubled twice so that one shows.
std::string fileBtnShownText(const std::string& text) {
  std::string s = text;
  const size_t bar = s.find('|');
  if (bar != std::string::npos) s = s.substr(0, bar) + "  [" + s.substr(bar + 1) + "]";
  std::string out;
  out.reserve(s.size());
  for (char c : s) {
    if (c == '&')
      out += "&&&";
    else
      out += c;
  }
  return out;
}

} // namespace

// ---------------------------------------------------------------------------

TopenFileButton::TopenFileButton(Tcontrol* owner, const std::string& group_, int32_t defaultType,
                                 const bSet& accepted)
    : TZQbutton(owner), group(group_), customList(std::make_unique<TidStrings>()) {
  option = but_load;
  setFilter(accepted);
  if (defaultType > 0 && defaultType < int32_t(accepted.size()) &&
      accepted.test(size_t(defaultType)))
    defaultext = defaultType;
  withMenu = true;
  wantOverwritePrompt = true;
}

TopenFileButton::~TopenFileButton() {
  osFreeing().unassign(customList);
}

void TopenFileButton::setFilter(const bSet& types) {
  ffilter = types;
  std::string list;
  for (size_t code = 1; code < types.size(); ++code) {
    if (!types.test(code)) continue;
    if (!list.empty()) list += ",";
    list += code == size_t(file_any) ? std::string("*") : osFileTypes().getEXT(int32_t(code));
  }
  SetHint(osText().wd("general", issave ? "Save" : "Open") + ": " + list);
  filtercap = "(" + list + ")";
  onClick = [this](void* sender) { doClick(sender); };
}

void TopenFileButton::setFilterstr(const std::string& extensions) {
  ffilter.reset();
  defaultext = 0;
  setFilter(ffilter);
  std::string rest = extensions;
  bool first = true;
  while (!rest.empty()) {
    const std::string ext = osText().getnext(rest);
    const int32_t type = osFileTypes().getFileType(ext);
    if (type > 0 && type < int32_t(ffilter.size())) {
      bSet s = ffilter;
      s.set(size_t(type));
      setFilter(s);
    }
    if (first) defaultext = type;
    first = false;
  }
}

int32_t TopenFileButton::asList(std::string& folder, TStrings& list) const {
  list.clear();
  if (!fmultiname.empty()) {
    std::string rest = fmultiname;
    size_t bar = rest.find('|');
    folder = rest.substr(0, bar);
    while (bar != std::string::npos) {
      const size_t next = rest.find('|', bar + 1);
      list.push_back(rest.substr(bar + 1, next == std::string::npos ? next : next - bar - 1));
      bar = next;
    }
  } else {
    folder = osFiles().ExtractFilePath(fname);
    const std::string name = osFiles().ExtractFileName(fname);
    if (!name.empty()) list.push_back(name);
  }
  return int32_t(list.size());
}

void TopenFileButton::click() {
  if (onClick) onClick(this);
}

std::vector<std::string> TopenFileButton::liveRecent() const {
  std::vector<std::string> files;
  TrecentFiles* store = recentFiles();
  if (!store) return files;
  for (const std::string& f : store->getGroup(group)) {
    // FileExists is false for folders, so recent folders are never offered.
    if (osFiles().FileExists(f)) files.push_back(f);
  }
  return files;
}

void TopenFileButton::record(bool multi) {
  TrecentFiles* store = recentFiles();
  if (!store) return;
  if (multi) {
    if (!fmultiname.empty()) store->addMultifile(group, fmultiname);
  } else if (!asData && !fname.empty()) {
    store->add(group, fname);
  }
}

bool TopenFileButton::buildMenu(TpopUpMenu3& m, const std::vector<std::string>& files) {
  bool offers = false;
  TmenuItem3* lastTop = nullptr;
  // Adds one top-level entry, or a sub-entry of the last one for a text
  // beginning with '.'.
  auto addEntry = [&](const std::string& text, int64_t id) -> TmenuItem3* {
    TmenuItem3* e = nullptr;
    if (!text.empty() && text[0] == '.' && lastTop) {
      e = lastTop->add(fileBtnShownText(text.substr(1)), id);
      e->hint = text.substr(1);
    } else {
      e = m.add(fileBtnShownText(text), id);
      e->hint = text;
      lastTop = e;
    }
    return e;
  };
  for (const TidItem& item : *customList) {
    addEntry(item.text, item.id + fb_customBase);
    offers = true;
  }
  TmenuItem3* browseEntry = addEntry(osText().wd("layers", "Browse"), fb_browse);
  browseEntry->prompt = filtercap;
  browseEntry->hint = filtercap;
  browseEntry->backcolour = 0xFFFFFF;
  if (withclear) {
    addEntry(osText().wd("general", "clear"), fb_clear);
    offers = true;
  }
  if (withlive) {
    TmenuItem3* last = issave
                           ? addEntry(osText().wd("general", "Save as live layer"), fb_saveLive)
                           : addEntry(osText().wd("general", "Load from live layer"), fb_loadLive);
    if (issave && withLiveAppend)
      last = addEntry(osText().wd("general", "Add to live layer"), fb_appendLive);
    last->enabled = livelayerpresent;
  }
  if (withSelect && livelayerpresent) {
    addEntry(osText().wd("general", issave ? "Save as live layer selection"
                                           : "Load from live layer selection"),
             fb_liveSelection);
  }
  const bool any = ffilter.test(size_t(file_any));
  bool first = true;
  for (size_t i = 0; i < files.size(); ++i) {
    const int32_t type = osFileTypes().getFileType(files[i]);
    const bool accepted =
        any || (type > 0 && type < int32_t(ffilter.size()) && ffilter.test(size_t(type)));
    if (!accepted) continue;
    if (first) m.add("-", 0);
    first = false;
    addEntry(files[i], fb_recentBase + int64_t(i));
    offers = true;
  }
  return offers;
}

void TopenFileButton::doClick(void* sender) {
  if (sender && sender == fchosen) {
    menuChoice(*fchosen);
    return;
  }
  const HWND self = Handle();
  auto alive = [&] { return Tcontrol::FromHandle(self) == this; };
  fcount = 0;
  if (onPreClick) {
    onPreClick(this);
    if (!alive()) return;
  }
  Screen().SetCursor(crHourGlass);
  fmenuFiles = liveRecent();
  bool offered = false;
  std::unique_ptr<TpopUpMenu3> m;
  if (!fmenuFiles.empty() || withclear || !customList->empty()) {
    m = std::make_unique<TpopUpMenu3>(this);
    offered = buildMenu(*m, fmenuFiles);
  }
  Screen().SetCursor(crDefault);
  if (!offered) {
    m.reset();
    fid = fb_browse;
    if (!browse() || !alive()) return;
    record(true);
    if (onResult) onResult(this);
    return;
  }
  if (onDrawItem) {
    TpopUpMenu3* menu = m.get();
    menu->onDrawItem = [this, menu](void*) {
      if (onDrawItem && menu->pendingItem)
        onDrawItem(menu, int32_t(menu->pendingItem->id), menu->pendingBox, 0);
    };
  }
  popup = m.get();
  const bool chosen = rightmenu ? m->PopUpRight(this) : m->PopUp(this);
  if (!alive()) {
    // The menu was a child of the freed button and went with it.
    (void)m.release();
    return;
  }
  popup = nullptr;
  TmenuItem3* entry = chosen ? m->selected() : nullptr;
  if (!entry) {
    m.reset();
    if (onAbort) onAbort(this);
    return;
  }
  // The chosen entry outlives the menu while it is handled.
  TmenuItem3 copy;
  copy.id = entry->id;
  copy.caption = entry->caption;
  copy.hint = entry->hint;
  m.reset();
  fchosen = &copy;
  doClick(&copy);
  if (alive()) fchosen = nullptr;
}

void TopenFileButton::menuChoice(const TmenuItem3& entry) {
  const HWND self = Handle();
  auto alive = [&] { return Tcontrol::FromHandle(self) == this; };
  const int64_t id = entry.id;
  fid = int32_t(id);
  if (id == fb_browse) {
    if (browse()) {
      if (!alive()) return;
      record(false);
      if (onResult) onResult(this);
    } else if (alive() && onAbort) {
      onAbort(this);
    }
    return;
  }
  if (withlive && (id == fb_loadLive || id == fb_saveLive || id == fb_appendLive)) {
    fname = id == fb_appendLive ? "live append" : "live";
    if (onResult) onResult(this);
    return;
  }
  if (id == fb_liveSelection) {
    fname = "select";
    if (onResult) onResult(this);
    return;
  }
  if (id >= fb_customBase && id <= fb_customEnd) {
    fname = entry.hint;
    fid = int32_t(id - fb_customBase);
    isCustom = true;
    if (onResult) onResult(this);
    if (alive()) isCustom = false;
    return;
  }
  if (id == fb_clear) {
    fname.clear();
  } else if (id >= fb_recentBase && size_t(id - fb_recentBase) < fmenuFiles.size()) {
    fname = fmenuFiles[size_t(id - fb_recentBase)];
    fid = fb_recent;
  } else {
    return;
  }
  fmultiname.clear();
  record(false);
  if (onResult) onResult(this);
}

bool TopenFileButton::browse() {
  const HWND self = Handle();
  auto alive = [&] { return Tcontrol::FromHandle(self) == this; };
  if (onPreBrowse) {
    onPreBrowse(this);
    if (!alive()) return false;
  }
  if (onBrowse) {
    Application().ProcessMessages();
    if (!alive()) return false;
    pendingResult = false;
    onBrowse(this);
    return alive() && pendingResult;
  }
  return builtInBrowse();
}

bool TopenFileButton::builtInBrowse() {
  TwinFilePicker w;
  w.filter = ffilter;
  w.defaultext = defaultext;
  w.multiselect = multiselect;
  w.butwin = Handle();
  // A save never replaces an existing file unasked unless the owner said so.
  w.wantOverwritePrompt = wantOverwritePrompt;
  if (onFileButtonShowing) w.onShowing = onFileButtonShowing;
  const HWND self = Handle();
  const bool ok = issave ? w.save(group) : w.open(group);
  if (!ok || Tcontrol::FromHandle(self) != this) return false;
  fname = w.filename();
  fmultiname = w.multiname();
  fcount = int32_t(w.filenames().size());
  return true;
}

// ---------------------------------------------------------------------------

TsaveFileButton::TsaveFileButton(Tcontrol* owner, const std::string& group_, int32_t defaultType,
                                 const bSet& accepted)
    : TopenFileButton(owner, group_, defaultType, accepted) {
  issave = true;
  option = but_save;
  const std::string& cap = filterCaption();
  SetHint(osText().wd("general", "Save") + ": " + cap.substr(1, cap.size() - 2));
}

} // namespace r_edit
} // namespace korvane
