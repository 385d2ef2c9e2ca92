// Project shortcuts: line parsing, TshortMan (running, adding, menu commands,
// shortcuts files, older project forms, permission) and the editor model
// Tshort2 (loading a line, rebuilding it from the edited values, moves).
#include "project/r_shortcut.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "foundation/r_fileTypes.h"
#include "foundation/r_ini.h"
#include "project/r_macro.h"

namespace korvane {

std::string shortBareName(const std::string& file) {
  std::string n = osFiles().ExtractFileName(file);
  const size_t dot = n.rfind('.');
  if (dot != std::string::npos && dot > 0) n.resize(dot);
  return n;
}

namespace {

constexpr const char* kShortAllowSection = "allowed shortcuts";

struct TshortKindRow {
  int32_t type;
  const char* text;
};
constexpr TshortKindRow kShortKinds[] = {
    {short_home, "return"}, {short_project, "open"},  {short_goto, "goto"},
    {short_view, "view"},   {short_script, "script"}, {short_previous, "previous"},
    {short_save, "save"},   {short_close, "close"},
};

// A number written with '.'; 0 when the text is not one.
double shortNumber(const std::string& s) {
  double d = 0;
  if (!osNumbers().StrToDoubleUK(osText().Trim(s), d)) return 0;
  return d;
}

bool shortIsPathKind(const std::string& command) {
  return command.rfind("open", 0) == 0 || command.rfind("view", 0) == 0;
}

// "open"/"view" commands with their path passed through `conv`; others unchanged.
template <class F> std::string shortConvertPath(const std::string& command, F conv) {
  if (!shortIsPathKind(command)) return command;
  const size_t comma = command.find(',');
  if (comma == std::string::npos) return command;
  return command.substr(0, comma) + "," + conv(command.substr(comma + 1));
}

} // namespace

TshortParts splitShortcut(const std::string& line) {
  TshortParts p;
  const size_t eq = line.find('=');
  p.name = eq == std::string::npos ? line : line.substr(0, eq);
  p.command = eq == std::string::npos ? "" : line.substr(eq + 1);
  const size_t bar = p.name.find('|');
  p.caption = bar == std::string::npos ? p.name : p.name.substr(0, bar);
  p.hint = bar == std::string::npos ? "" : p.name.substr(bar + 1);
  const size_t comma = p.command.find(',');
  p.kind = comma == std::string::npos ? p.command : p.command.substr(0, comma);
  p.argument = comma == std::string::npos ? "" : p.command.substr(comma + 1);
  p.type = shortKind(p.kind);
  return p;
}

int32_t shortKind(const std::string& kind) {
  for (const TshortKindRow& r : kShortKinds)
    if (kind == r.text) return r.type;
  return short_home;
}

std::string shortKindText(int32_t type) {
  for (const TshortKindRow& r : kShortKinds)
    if (type == r.type) return r.text;
  return "return";
}

bool isProgramFile(const std::string& file) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (file.empty()) return true;
  const fs::file_status st = fs::status(file, ec);
  if (ec || !fs::is_regular_file(st)) return true;
  const fs::perms x = fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec;
  if ((st.permissions() & x) != fs::perms::none) return true;
  if (osFiles().ExtractFileExt(file) == "desktop") return true;
  std::ifstream in(file, std::ios::binary);
  char head[2] = {0, 0};
  in.read(head, 2);
  return in.gcount() == 2 && head[0] == '#' && head[1] == '!';
}

// ---------------------------------------------------------------- TshortMan

std::function<int32_t(Tshort2& editor, int32_t x, int32_t y)> showShortcutEditor;
std::function<bool(const std::string& projectFile, const std::string& line)> askAllowShortcuts;

TshortMan::TshortMan() {
  onEdit = showShortcutEditor;
  onAllow = askAllowShortcuts;
}
TshortMan::~TshortMan() = default;

bool TshortMan::allowed() {
  if (const TiniLines* sec = settings().getSection(kShortAllowSection)) {
    for (const std::string& l : sec->strings()) {
      const size_t eq = l.find('=');
      if (eq != std::string::npos && l.substr(eq + 1) == projectFile) return true;
    }
  }
  if (!onAllow || !onAllow(projectFile, pendingCommand)) return false;
  setAllowed(true);
  return true;
}

void TshortMan::setAllowed(bool allow) {
  // A project that was never saved has no name to remember the answer by.
  if (projectFile.empty() || projectFile.find_first_of("\r\n") != std::string::npos) return;
  TiniLines* sec = settings().getOrCreateSection(kShortAllowSection);
  if (!sec) return;
  for (int32_t i = sec->count() - 1; i >= 0; --i) {
    const std::string& l = (*sec)[i];
    const size_t eq = l.find('=');
    if (eq != std::string::npos && l.substr(eq + 1) == projectFile) sec->del(i);
  }
  if (allow) sec->add("project=" + projectFile);
  setChanged();
}

bool TshortMan::doShortcut(const std::string& line) {
  setproc("doShortcut");
  ProcGuard g(*this);
  const TshortParts p = splitShortcut(line);
  pendingShort = p.type;
  if (pendingCommand.empty()) pendingCommand = line;
  switch (p.type) {
  case short_project:
    pendingProject = p.argument;
    break;
  case short_goto: {
    pendingProject.clear();
    std::string rest = p.argument;
    pendingx = shortNumber(osText().GetnextEx(rest, ','));
    pendingy = shortNumber(osText().GetnextEx(rest, ','));
    pendingscale = shortNumber(osText().GetnextEx(rest, ','));
    break;
  }
  case short_view:
  case short_script: {
    const std::string saved = pendingCommand;
    pendingCommand = line;
    const bool ok = allowed();
    pendingCommand = saved;
    if (!ok) {
      seterr("file and script shortcuts of this project are not allowed");
      return g.fail();
    }
    if (p.type == short_view) {
      if (isProgramFile(p.argument)) {
        seterr("refused to open a program: " + p.argument);
        return g.fail();
      }
      const bool shown = onView && onView(p.argument);
      if (!shown) seterr("could not view " + p.argument);
      return g.result(shown);
    }
    if (!mc) mc = std::make_unique<Tmacro>();
    mc->onMacro = onMacro;
    const bool ran = mc->RunScript(p.argument);
    if (!ran) seterr("script failed: " + p.argument);
    return g.result(ran);
  }
  default:
    break;
  }
  if (onShortcut) onShortcut(this);
  return true;
}

void TshortMan::doPending(TzqObject*) {
  setproc("doPending");
  ProcGuard g(*this);
  log(pendingCommand);
  const std::string line = pendingCommand;
  doShortcut(line);
}

int32_t TshortMan::add(int32_t kind) {
  if (!shortCuts) return -1;
  const std::string n = osText().wd("general", "new");
  std::string line;
  std::string file;
  switch (kind) {
  case short_project:
  case short_view: {
    const bool proj = kind == short_project;
    if (!onPick || !onPick(0, 0, proj ? "project" : "files", proj ? file_geo : 255, false, file))
      return -1;
    line = shortBareName(file) + "|" + osText().wd("general", proj ? "load project" : "view file") +
           ": " + file + (proj ? "=open," : "=view,") + file;
    break;
  }
  case short_goto: {
    double x = 0, y = 0, s = 10000;
    if (onViewCentre) onViewCentre(x, y, s);
    line = n + "=goto," + osNumbers().DoubleToStringUK(x, 2) + "," +
           osNumbers().DoubleToStringUK(y, 2) + "," + std::to_string(int64_t(std::llround(s)));
    break;
  }
  case short_script:
    line = n + "=script,";
    break;
  case short_previous:
  case short_save:
  case short_close:
  case short_home:
    line = n + "=" + shortKindText(kind);
    break;
  default:
    return -1;
  }
  shortCuts->push_back(line);
  return int32_t(shortCuts->size()) - 1;
}

void TshortMan::doCommand(int32_t id, int32_t screenx, int32_t screeny) {
  setproc("doCommand");
  ProcGuard g(*this);
  std::string file;
  if (id == 13 || id == 14) {
    if (onPick && onPick(screenx, screeny, "shortcuts", file_shortcuts, false, file))
      LoadFromFile(file, id == 14);
  } else if (id == 15) {
    if (onPick && onPick(screenx, screeny, "shortcuts", file_shortcuts, true, file)) SaveAs(file);
  } else if (id >= 100 && id <= 199) {
    const int32_t i = id - 100;
    if (!shortCuts || i >= int32_t(shortCuts->size())) return;
    Tshort2 ed;
    ed.shortCuts = shortCuts;
    ed.setshort((*shortCuts)[size_t(i)]);
    ed.index = i;
    ed.onchange = onChange;
    const int32_t r = onEdit ? onEdit(ed, screenx, screeny) : 2;
    if (r == 2) return;
    if (ed.index >= 0 && ed.index < int32_t(shortCuts->size())) {
      if (r == 1) (*shortCuts)[size_t(ed.index)] = ed.getshort();
      if (r == 7) shortCuts->erase(shortCuts->begin() + ed.index);
    }
    if (onChange) onChange(this);
  } else if (id >= 1000 && id <= 1099) {
    const int32_t i = add(id);
    if (i >= 0) doCommand(i + 100, screenx, screeny);
  }
}

bool TshortMan::SaveAs(const std::string& filename) {
  setproc("SaveAs");
  ProcGuard g(*this);
  TZQini ini(filename);
  ini.ClearSection("shortcuts");
  TiniLines* sec = ini.getOrCreateSection("shortcuts");
  if (!sec) {
    seterr(ini.err());
    return g.fail();
  }
  if (shortCuts)
    for (const std::string& l : *shortCuts) {
      const size_t eq = l.find('=');
      const std::string key = eq == std::string::npos ? l : l.substr(0, eq);
      const std::string cmd = eq == std::string::npos ? "" : l.substr(eq + 1);
      sec->add(key + "=" +
               shortConvertPath(cmd, [&](const std::string& p) { return ini.enToken(p); }));
    }
  if (!ini.save()) {
    seterr("could not write " + filename);
    return g.fail();
  }
  return true;
}

bool TshortMan::LoadFromFile(const std::string& filename, bool append) {
  setproc("LoadFromFile");
  ProcGuard g(*this);
  TZQini ini(filename, true);
  bool any = false;
  if (shortCuts) {
    if (!append) shortCuts->clear();
    if (const TiniLines* sec = ini.getSection("shortcuts")) {
      for (const std::string& l : sec->strings()) {
        const size_t eq = l.find('=');
        const std::string key = eq == std::string::npos ? l : l.substr(0, eq);
        const std::string val = eq == std::string::npos ? "" : l.substr(eq + 1);
        shortCuts->push_back(key + "=" + shortConvertPath(val, [&](const std::string& p) {
                               return ini.detoken(p);
                             }));
        any = true;
      }
    }
  }
  if (onChange) onChange(this);
  return any;
}

bool TshortMan::getVersion4shortcuts(const std::string& filename, TStrings& list) {
  list.clear();
  TZQini ini(filename, true);
  if (const TiniLines* sec = ini.getSection("button panel")) {
    for (const std::string& l : sec->strings()) {
      if (l.rfind("button ", 0) != 0) continue;
      const size_t eq = l.find('=');
      if (eq == std::string::npos) continue;
      const std::string v = l.substr(eq + 1);
      const size_t bar = v.find('|');
      const std::string caption = bar == std::string::npos ? v : v.substr(0, bar);
      const std::string target = ini.detoken(bar == std::string::npos ? "" : v.substr(bar + 1));
      const bool proj = osFileTypes().getFileType(target) == file_geo;
      list.push_back(caption + (proj ? "=open," : "=view,") + target);
    }
  }
  return !list.empty();
}

bool TshortMan::getVersion3shortcuts(const std::string& filename, TStrings& list) {
  list.clear();
  TZQini ini(filename, true);
  const int32_t boxes = ini.readInteger("Map", "boxes", 0);
  for (int32_t i = 1; i <= boxes && i <= 10000; ++i) {
    const std::string sec = "Map-box " + std::to_string(i);
    if (ini.readString(sec, "type", "") != "button") continue;
    const int32_t buttons = ini.readInteger(sec, "buttons", 0);
    for (int32_t j = 1; j <= buttons && j <= 10000; ++j) {
      const std::string b = "button " + std::to_string(j);
      const std::string caption = ini.readString(sec, b + "-name", "");
      const std::string target = ini.detoken(ini.readString(sec, b + "-command", ""));
      const bool proj = osFileTypes().getFileType(target) == file_geo;
      list.push_back(caption + (proj ? "=open," : "=view,") + target);
    }
  }
  return !list.empty();
}

// ---------------------------------------------------------------- Tshort2

const int32_t* Tshort2::scaleItems() {
  static const int32_t items[kScaleCount] = {250,   500,   750,   1000,  1250,  2500,   5000,  7500,
                                             10000, 12500, 25000, 50000, 75000, 100000, 125000};
  return items;
}

void Tshort2::enableMoves() {
  const int32_t n = shortCuts ? int32_t(shortCuts->size()) : 0;
  upEnabled = index > 0;
  downEnabled = index >= 0 && index < n - 1;
}

void Tshort2::setshort(const std::string& line) {
  fshort = line;
  index = -1;
  if (shortCuts) {
    auto it = std::find(shortCuts->begin(), shortCuts->end(), line);
    if (it != shortCuts->end()) index = int32_t(it - shortCuts->begin());
  }
  gotoVisible = fileVisible = false;
  if (line.empty()) {
    nameVisible = delVisible = upEnabled = downEnabled = false;
    return;
  }
  const TshortParts p = splitShortcut(line);
  shortType = p.type;
  caption = p.caption;
  hint = p.hint;
  nameVisible = true;
  const char* desc = "return to initial project view";
  switch (shortType) {
  case short_project:
    desc = "load project";
    break;
  case short_goto:
    desc = "go to coordinate";
    break;
  case short_view:
    desc = "view a file";
    break;
  case short_script:
    desc = "run script";
    break;
  case short_previous:
    desc = "return to previous project";
    break;
  case short_save:
    desc = "save this project";
    break;
  case short_close:
    desc = "close the program";
    break;
  default:
    break;
  }
  typeStr = osText().wd("navigate", desc);
  if (shortType == short_project || shortType == short_view || shortType == short_script) {
    fileVisible = true;
    fname = p.argument;
  } else if (shortType == short_goto) {
    gotoVisible = true;
    std::string rest = p.argument;
    xText = osNumbers().DoubleToString(shortNumber(osText().GetnextEx(rest, ',')), 2);
    yText = osNumbers().DoubleToString(shortNumber(osText().GetnextEx(rest, ',')), 2);
    const int64_t s = std::llround(shortNumber(rest));
    scale = 10000;
    for (int32_t i = 0; i < kScaleCount; ++i)
      if (scaleItems()[i] == s) scale = int32_t(s);
  }
  if (hint.empty()) {
    hint = typeStr;
    fshort = caption + "|" + typeStr + "=" + p.command;
  }
  delVisible = true;
  enableMoves();
}

void Tshort2::rebuild() {
  std::string cmd = shortKindText(shortType);
  switch (shortType) {
  case short_project:
  case short_view:
  case short_script:
    cmd += "," + fname;
    break;
  case short_goto:
    cmd += "," + osNumbers().DoubleToStringUK(osNumbers().StrToDouble(xText), 4) + "," +
           osNumbers().DoubleToStringUK(osNumbers().StrToDouble(yText), 4) + "," +
           std::to_string(scale);
    break;
  default:
    break;
  }
  fshort = caption + (hint.empty() ? "" : "|" + hint) + "=" + cmd;
}

void Tshort2::setName(const std::string& text) {
  caption = text;
  rebuild();
}

void Tshort2::setHint(const std::string& text) {
  hint = text;
  rebuild();
}

void Tshort2::setX(const std::string& text) {
  xText = text;
  rebuild();
}

void Tshort2::setY(const std::string& text) {
  yText = text;
  rebuild();
}

void Tshort2::setScale(int32_t scaleId) {
  for (int32_t i = 0; i < kScaleCount; ++i)
    if (scaleItems()[i] == scaleId) scale = scaleId;
  rebuild();
}

void Tshort2::setFile(const std::string& file) {
  fname = file;
  if (shortType == short_project) {
    caption = shortBareName(file);
    hint = osText().wd("general", "load project") + ": " + file;
  }
  rebuild();
}

bool Tshort2::moveUp() {
  if (!shortCuts || index <= 0 || index >= int32_t(shortCuts->size())) return false;
  std::swap((*shortCuts)[size_t(index)], (*shortCuts)[size_t(index - 1)]);
  if (onchange) onchange(this);
  --index;
  enableMoves();
  return true;
}

bool Tshort2::moveDown() {
  if (!shortCuts || index < 0 || index >= int32_t(shortCuts->size()) - 1) return false;
  std::swap((*shortCuts)[size_t(index)], (*shortCuts)[size_t(index + 1)]);
  if (onchange) onchange(this);
  ++index;
  enableMoves();
  return true;
}

} // namespace korvane
