// TclickChoice: expanding and checking command lines (checkFormat,
// getCommand, getArguments), carrying commands out (execute) and the
// settings keys (LoadFromIni, SaveToIni, assign).
#include "layers/r_clickAction.h"

#include <cctype>
#include <set>

#include "drawing/r_Data.h"
#include "foundation/r_fileTypes.h"
#include "foundation/r_ini.h"
#include "geometry/r_Geom.h"
#include "layers/r_layers.h"
#include "platform/core/text_case.h"
#include "foundation/r_os_filetypes.h"
#include "foundation/r_os_files.h"
#include "foundation/r_os_text.h"

namespace korvane {

std::function<bool(const std::string& source, const std::string& program)> clickConfirmProgram =
    [](const std::string& source, const std::string& program) {
      return confirm("Start the program " + program + " named by " + source + "?");
    };
std::function<bool(const std::string& file)> clickConfirmDocument = [](const std::string& file) {
  return confirm("Open " + file +
                 " with the desktop's program for it? It is not a kind of document Korvane "
                 "knows, and it may be a program.");
};

namespace {

// Settings files whose programs the user allowed in this session.
std::set<std::string>& clickAllowedSources() {
  static std::set<std::string> allowed;
  return allowed;
}

bool clickStartsWith(const std::string& s, const char* prefix) {
  return s.rfind(prefix, 0) == 0;
}

// The first part of a command: the text between its leading double quote and
// the next one (to the end when unclosed), else the text up to the first
// blank. `rest` gets what follows, trimmed.
std::string clickFirstPart(const std::string& cmd, std::string& rest) {
  size_t end;
  std::string first;
  if (!cmd.empty() && cmd[0] == '"') {
    end = cmd.find('"', 1);
    first = cmd.substr(1, end == std::string::npos ? std::string::npos : end - 1);
    end = end == std::string::npos ? cmd.size() : end + 1;
  } else {
    end = cmd.find(' ');
    if (end == std::string::npos) end = cmd.size();
    first = cmd.substr(0, end);
  }
  rest = osText().Trim(cmd.substr(end));
  return first;
}

// Words of a command line: runs of characters other than blanks, a double
// quote taking everything up to the next one (blanks included) into the word
// without the quotes. A token's brackets never split a word.
TStrings clickSplitWords(const std::string& line) {
  TStrings words;
  std::string w;
  bool inWord = false, quoted = false;
  for (char c : line) {
    if (c == '"') {
      quoted = !quoted;
      inWord = true;
    } else if (c == ' ' && !quoted) {
      if (inWord) words.push_back(w);
      w.clear();
      inWord = false;
    } else {
      w += c;
      inWord = true;
    }
  }
  if (inWord) words.push_back(w);
  return words;
}

// The objects of hit records: each hit's drawing (tag) and slot.
std::vector<Tgob*> clickHitObjects(ThitList& hits) {
  std::vector<Tgob*> obs;
  for (int32_t i = 0; i < hits.count(); ++i) {
    Thitrec* h = hits.getitem(i);
    auto* g = h ? reinterpret_cast<TgobArray*>(h->tag) : nullptr;
    if (Tgob* ob = g ? g->getItem(h->index) : nullptr) obs.push_back(ob);
  }
  return obs;
}

std::vector<Tgob*> clickArrayObjects(TgobArray& a) {
  std::vector<Tgob*> obs;
  for (int32_t i = 0; i < a.count(); ++i)
    if (Tgob* ob = a.getItem(i)) obs.push_back(ob);
  return obs;
}

// Files that run code when the desktop opens them: they start only as
// programs, with the user's consent, never as documents.
bool clickRunsCode(const std::string& name) {
  switch (osFileTypes().getFileType(name)) {
  case file_dll:
  case file_exe:
  case file_act:
  case file_zut:
  case file_swf:
  case file_ZQscript:
  case file_script:
    return true;
  default:
    return osFiles().ExtractFileExt(name) == "desktop";
  }
}

} // namespace

void clickForgetAllowed() {
  clickAllowedSources().clear();
}

TclickChoice::TclickChoice() = default;
TclickChoice::~TclickChoice() = default;

// Whether a token is valid for the current action and the layer, and its
// value: for the objects `obs` (joined by ","), else the token's name.
bool TclickChoice::tokenValue(const std::string& name, const std::vector<Tgob*>* obs,
                              std::string& value) {
  value.clear();
  const bool rootAllowed = option == click_document || option == click_exe;
  if (rootAllowed && (name == "root" || name == "root parent")) {
    value = name == "root" ? root : rootparent;
    return true;
  }
  const bool isData = clickStartsWith(name, "data:");
  const std::string column = isData ? name.substr(5) : name;
  const bool tokenKnown = sources.tokenExists && sources.tokenExists(isData ? column : name);
  bool linked = false, layerColumn = false;
  if (isData) {
    linked = sources.dataLinkHasColumn && sources.dataLinkHasColumn(column);
    if (!linked && !tokenKnown) return false;
  } else if (name != "zq_id" && name != "zq_caption" && name != "zq_stylenum") {
    layerColumn = sources.hasColumn && sources.hasColumn(name);
    if (!layerColumn && !tokenKnown) return false;
  }
  if (name == "root" || name == "root parent") {
    value = name == "root" ? root : rootparent;
    return true;
  }
  if (!obs) {
    value = name;
    return true;
  }
  for (size_t i = 0; i < obs->size(); ++i) {
    Tgob& ob = *(*obs)[i];
    std::string v;
    if (isData) {
      if (linked && sources.dataLinkValue) v = sources.dataLinkValue(column, ob);
    } else {
      if (name == "zq_id")
        v = ob.getid();
      else if (name == "zq_caption")
        v = ob.caption();
      else if (name == "zq_stylenum")
        v = std::to_string(ob.styleNumber);
      else if (layerColumn)
        v = ob.getdata(name);
      if (v.empty()) v = sources.getToken ? sources.getToken(name) : asciiLower(name);
    }
    value += (i ? "," : "") + v;
  }
  return true;
}

// Replaces the tokens of `line` (see the header); false at the first invalid
// token. `hadToken` tells whether the line held one.
bool TclickChoice::expand(const std::string& line, const std::vector<Tgob*>* obs, bool& hadToken,
                          std::string& out) {
  out.clear();
  hadToken = false;
  std::string tok, last;
  bool inTok = false;
  for (char c : line) {
    if (c == '<') {
      inTok = true;
      tok.clear();
    } else if (c == '>') {
      // Outside a token, ">" repeats the last token (an empty one before any).
      const std::string name = inTok ? tok : last;
      inTok = false;
      last = name;
      hadToken = true;
      std::string v;
      if (!tokenValue(name, obs, v)) return false;
      out += v;
    } else if (inTok) {
      tok += c;
    } else {
      out += c;
    }
  }
  return true;
}

bool TclickChoice::actionCheck(std::string& cmd) const {
  std::string rest;
  switch (option) {
  case click_document: // a quoted document may be followed by parameters
  case click_project:
    return osFiles().FileExists(!cmd.empty() && cmd[0] == '"' ? clickFirstPart(cmd, rest) : cmd);
  case click_web:
    if (!clickStartsWith(cmd, "http")) cmd = "http://" + cmd;
    return true;
  case click_exe:
    return osFiles().FileExists(clickFirstPart(cmd, rest));
  default:
    return false;
  }
}

bool TclickChoice::checkFormat(const std::string& line) {
  if (line.empty()) return false;
  std::string out;
  bool hadToken = false;
  if (!expand(line, nullptr, hadToken, out)) return false;
  return hadToken || actionCheck(out);
}

// The command line expanded for the objects and passed by the action's
// check; empty when either fails.
std::string TclickChoice::commandFor(const std::vector<Tgob*>& obs) {
  if (option == click_attributes || commandLine.empty()) return "";
  std::string out;
  bool hadToken = false;
  if (!expand(commandLine, &obs, hadToken, out) || !actionCheck(out)) return "";
  return out;
}

std::string TclickChoice::getCommand(Tgob& ob) {
  if (option == click_links) {
    if (!v4field.empty()) return ob.getdata(v4field);
    if (v4Links) {
      const std::string prefix = ob.getid() + "=";
      for (const std::string& line : *v4Links)
        if (clickStartsWith(line, prefix.c_str())) return line.substr(prefix.size());
    }
    return "";
  }
  return commandFor({&ob});
}

std::string TclickChoice::getCommand(TgobArray& obs) {
  return commandFor(clickArrayObjects(obs));
}

std::string TclickChoice::getCommand(ThitList& hits) {
  return commandFor(clickHitObjects(hits));
}

std::vector<std::string> TclickChoice::getArguments(const std::vector<Tgob*>& obs) {
  setproc("getArguments");
  std::vector<std::string> args;
  if (option != click_exe || commandLine.empty()) return args;
  for (const std::string& word : clickSplitWords(commandLine)) {
    std::string out;
    bool hadToken = false;
    if (!expand(word, &obs, hadToken, out)) {
      seterr("invalid token in " + word);
      return {};
    }
    if (args.empty()) {
      out = osFiles().detoken(root, out);
    } else if (!out.empty() && out[0] == '-' && (word.empty() || word[0] != '-')) {
      // A field value would become an option of the program.
      seterr("a value may not begin with '-': " + out);
      return {};
    }
    args.push_back(out);
  }
  if (args.empty() || !osFiles().FileExists(args[0])) {
    seterr("no such program");
    return {};
  }
  return args;
}

bool TclickChoice::startProgram(const std::vector<std::string>& args) {
  if (args.empty()) return false;
  if (!settingsSource.empty() && !clickAllowedSources().count(settingsSource)) {
    const bool yes = clickConfirmProgram && clickConfirmProgram(settingsSource, args[0]);
    if (!yes) {
      log("program refused " + args[0]);
      return false;
    }
    clickAllowedSources().insert(settingsSource);
  }
  if (runner.launch) runner.launch(args);
  return true;
}

bool TclickChoice::runDocument(const std::string& cmd, const std::string& params) {
  if (!osFiles().FileExists(cmd)) return false;
  if (clickRunsCode(cmd)) {
    log("a program is not viewed as a document: " + cmd);
    return false;
  }
  if (!os.IsDataFile(cmd)) {
    const bool yes = clickConfirmDocument && clickConfirmDocument(cmd);
    if (!yes) {
      log("a file of an unknown kind is not opened: " + cmd);
      return false;
    }
  }
  return runner.viewFile && runner.viewFile(cmd, params);
}

bool TclickChoice::execute(const std::string& command) {
  std::string cmd = osFiles().detoken(root, command);
  log("command " + cmd);
  if (cmd.empty()) return false;
  // A quoted file is split from its parameters before the file is looked
  // for, so that a quoted document or project can be found at all.
  std::string params;
  if (cmd[0] == '"' && option != click_exe) cmd = clickFirstPart(std::string(cmd), params);
  // A document that moved with the project is found beside the settings file.
  if ((option == click_document || option == click_project || option == click_links) &&
      !cmd.empty() && !osFiles().FileExists(cmd))
    cmd = root + osFiles().ExtractFileName(cmd);
  // Parameters of an old-style link come from data: none may start an option.
  if (option == click_links)
    for (const std::string& w : clickSplitWords(params))
      if (!w.empty() && w[0] == '-') {
        log("refused parameter " + w);
        return false;
      }
  bool ok = false;
  switch (option) {
  case click_document:
    ok = runDocument(cmd, params);
    break;
  case click_web:
    if (startsWithIgnoringCase(cmd, "http://") || startsWithIgnoringCase(cmd, "https://") ||
        startsWithIgnoringCase(cmd, "file:"))
      ok = runner.openWeb ? runner.openWeb(cmd) : os.gotoWeb(cmd);
    break;
  case click_exe: {
    std::string rest;
    std::vector<std::string> args{clickFirstPart(cmd, rest)};
    for (const std::string& w : clickSplitWords(rest)) args.push_back(w);
    ok = osFiles().FileExists(args[0]) && startProgram(args);
    break;
  }
  case click_project:
    ok = osFiles().FileExists(cmd);
    if (ok) {
      key = cmd;
      if (onOpenProject) {
        if (runner.delay)
          runner.delay(50, onOpenProject, this);
        else
          os.delay(50, onOpenProject, this);
      }
    }
    break;
  case click_links:
    switch (osFileTypes().getFileType(cmd)) {
    case file_htm: {
      const std::string address = osFiles().FileExists(cmd) ? "file://" + cmd : cmd;
      if (startsWithIgnoringCase(address, "http://") ||
          startsWithIgnoringCase(address, "https://") || startsWithIgnoringCase(address, "file:"))
        ok = runner.openWeb ? runner.openWeb(address) : os.gotoWeb(address);
      break;
    }
    case file_geo: {
      const int32_t keep = option;
      option = click_project;
      ok = execute(cmd);
      option = keep;
      break;
    }
    case file_exe: {
      std::vector<std::string> args{cmd};
      for (const std::string& w : clickSplitWords(params)) args.push_back(w);
      ok = osFiles().FileExists(cmd) && startProgram(args);
      break;
    }
    default:
      ok = runDocument(cmd, params);
      break;
    }
    break;
  default:
    break;
  }
  log("end");
  return ok;
}

bool TclickChoice::valueMakesOption(const std::vector<Tgob*>& obs) {
  const TStrings words = clickSplitWords(commandLine);
  for (size_t i = 1; i < words.size(); ++i) {
    std::string out;
    bool hadToken = false;
    if (expand(words[i], &obs, hadToken, out) && !out.empty() && out[0] == '-' &&
        words[i][0] != '-')
      return true;
  }
  return false;
}

bool TclickChoice::executeObjects(const std::vector<Tgob*>& obs) {
  if (option == click_links) return !obs.empty() && execute(getCommand(*obs[0]));
  if (option != click_exe) {
    if (valueMakesOption(obs)) {
      log("a value may not begin with '-'");
      return false;
    }
    return execute(commandFor(obs));
  }
  const std::vector<std::string> args = getArguments(obs);
  if (args.empty()) return false;
  log("command " + args[0]);
  const bool ok = startProgram(args);
  log("end");
  return ok;
}

bool TclickChoice::execute(ThitList& hits) {
  return executeObjects(clickHitObjects(hits));
}

bool TclickChoice::execute(Tgob& ob) {
  return executeObjects({&ob});
}

namespace {

// The group's "link-" keys as "id=file" lines.
std::unique_ptr<TStrings> clickLinkKeys(TZQini& ini, const std::string& group) {
  auto links = std::make_unique<TStrings>();
  TStrings lines;
  ini.ReadSectionWithValues(group, lines);
  for (const std::string& line : lines)
    if (clickStartsWith(line, "link-")) links->push_back(line.substr(5));
  return links;
}

} // namespace

void TclickChoice::LoadFromIni(const std::string& group, TZQini& ini) {
  v4Links.reset();
  root = ini.detoken("<root>");
  rootparent = ini.detoken("<root parent>");
  // A project is read through a read-only object, which clears its file
  // name: the file read is its source all the same.
  settingsSource = !ini.source().empty() ? ini.source() : ini.filename();
  if (settingsSource.empty()) settingsSource = "settings read without a file name";
  const std::string onClick = ini.readString(group, "on click", "");
  if (!onClick.empty()) {
    option = click_links;
    commandLine.clear();
    allowMultiple = false;
    if (onClick == "internal") {
      option = click_attributes;
    } else if (clickStartsWith(onClick, "file:")) {
      if (onClick.substr(5) == "document") {
        v4Links = clickLinkKeys(ini, group);
      } else {
        const std::string name = ini.readString(group, "name", "");
        const std::string section = "links:" + name + ":zq_id";
        if (!name.empty() && ini.sectionExists(section)) {
          v4Links = std::make_unique<TStrings>();
          ini.ReadSectionWithValues(section, *v4Links);
        }
      }
    }
    v4field.clear();
  } else {
    const std::string opt = ini.readString(group, "click option", "attributes");
    v4field.clear();
    if (opt == "document")
      option = click_document;
    else if (opt == "web")
      option = click_web;
    else if (opt == "exe")
      option = click_exe;
    else if (opt == "project")
      option = click_project;
    else if (clickStartsWith(opt, "file:")) {
      option = click_links;
      v4field = opt.substr(5);
    } else
      option = click_attributes;
    commandLine = ini.readString(group, "click command line", "");
    allowMultiple = ini.readString(group, "click multiple", "yes") != "no";
    if (projectVersion == 3 && ini.readString(group, "on hit", "") == "document") {
      option = click_links;
      v4Links = clickLinkKeys(ini, group);
    }
  }
  if ((ini.readString(group, "hitable", "no") == "yes" ||
       ini.readString(group, "hit-able", "no") == "yes") &&
      toolsIni)
    toolsIni->writestring("options", "query layers", ini.readString(group, "name", ""));
}

void TclickChoice::SaveToIni(const std::string& group, TZQini& ini) const {
  static const char* const words[] = {"", "document", "web", "exe", "project"};
  if (option >= click_document && option <= click_project)
    ini.writestring(group, "click option", words[option]);
  if (option == click_links) {
    if (v4Links && !v4Links->empty()) {
      ini.writestring(group, "on click", "file:document");
      for (const std::string& line : *v4Links) {
        const size_t eq = line.find('=');
        if (eq != std::string::npos)
          ini.writestring(group, "link-" + line.substr(0, eq), line.substr(eq + 1));
      }
    } else {
      ini.writestring(group, "on click", "file:" + v4field);
    }
  }
  if (option != click_attributes) ini.writestring(group, "click command line", commandLine);
  if (!allowMultiple) ini.writestring(group, "click multiple", "no");
}

void TclickChoice::assign(const TclickChoice& source) {
  option = source.option;
  root = source.root;
  rootparent = source.rootparent;
  commandLine = source.commandLine;
  allowMultiple = source.allowMultiple;
  settingsSource = source.settingsSource;
}

} // namespace korvane
