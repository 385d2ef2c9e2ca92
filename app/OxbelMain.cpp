// The main window's script entry: doMacros, domacro, doChannelText and the
// start-up script.
#include "app/OxbelMain.h"

#include <algorithm>

#include "foundation/r_fileTypes.h"
#include "foundation/r_object.h"
#include "foundation/r_os_files.h"
#include "foundation/r_os_filetypes.h"
#include "foundation/r_os_text.h"
#include "project/r_macro.h"
#include "project/r_macroHub.h"
#include "project/r_project.h"
#include "platform/core/text_case.h"

namespace korvane {

namespace {

// The parser's name of a script line: the text before its first '=', lower
// case, cut at "//", trimmed; empty for a line without '='.
std::string oxbelLineName(const std::string& line) {
  const size_t eq = line.find('=');
  if (eq == std::string::npos) return "";
  std::string name = line.substr(0, eq);
  asciiLowerInPlace(name);
  const size_t cmt = name.find("//");
  if (cmt != std::string::npos) name.erase(cmt);
  return osText().Trim(name);
}

} // namespace

bool TOxbelForm::domacro(const TStrings& block, bool& redrawLiveNeeded, TscriptResult& result) {
  std::string text;
  for (const std::string& line : block) text += line + "\n";
  const bool parsed = macro->Valid(text);
  TmacroRec& mr = macro->mr;
  const int32_t c = mr.command;
  bool ok = parsed;
  std::string error;
  if (!parsed) {
    error = c < 0 ? "unknown command \"" + macro->commandStr + "\""
                  : "the parameters of \"" + Tmacro::macroName(c) + "\" are missing or invalid";
  } else {
    mr.donotredraw = true;
    auto call = [&](const std::function<bool(TmacroRec&)>& target, const char* what) {
      if (!target) {
        error = std::string(what) + " is not available";
        return false;
      }
      macroCause.clear();
      if (target(mr)) return true;
      error = macroCause.empty() ? "\"" + Tmacro::macroName(c) + "\" failed" : macroCause;
      return false;
    };
    // a save the script may not make outside the folders it may use
    std::string refused;
    if ((c == 24 || c == 100) && !macroHub->maySave(mr.filename, refused)) {
      ok = false;
      error = refused;
    } else if ((c >= 0 && c <= 19) || (c >= 30 && c <= 99)) {
      // The executor clears a record it carried out; one left as it was
      // stopped early (its layer or object was not found).
      macroHub->view = view;
      macroHub->doMacro(&mr);
      ok = macroHub->success() && mr.command < 0;
      if (!macroHub->success())
        error =
            macroHub->err().empty() ? "\"" + Tmacro::macroName(c) + "\" failed" : macroHub->err();
      else if (!ok)
        error = "\"" + Tmacro::macroName(c) + "\" found nothing to act on";
    } else if (c >= 20 && c <= 29) {
      ok = call(drawManMacro, "the drawing manager");
      redrawLiveNeeded = true;
    } else if (c == 100) {
      TimageRequest rq;
      rq.filename = mr.filename;
      rq.width = mr.width;
      rq.height = mr.height;
      rq.x = mr.x;
      rq.y = mr.y;
      rq.scale = mr.scale;
      rq.ppmm = mr.ppmm;
      rq.hasX = macro->validx;
      rq.hasY = macro->validy;
      rq.hasScale = macro->validscale;
      if (!project || !view) {
        ok = false;
        error = "no map to save";
      } else {
        ok = imageSave.saveImage(*project, *view, rq);
        if (!ok) error = imageSave.err();
      }
    } else if (c == 101 || c == 102) {
      ok = call(furnitureMacro, "the page furniture");
    } else if (c == 192) {
      ok = call(styleSetMacro, "the style sets");
    } else if (c == 199) {
      result.exitAsked = true;
    }
    if (ok) ++result.blocks;
  }
  if (c == 45 && onCaption) onCaption();
  if (c == 62 || c == 180) {
    if (onProjectChanged) onProjectChanged();
    if (onCaption) onCaption();
  }
  if (!ok && result.ok) {
    result.ok = false;
    result.error = error;
  }
  return ok;
}

TscriptResult TOxbelForm::doMacros(const TStrings& lines) {
  TscriptResult result;
  bool redrawLiveNeeded = false;
  TStrings block;
  int32_t blockLine = 0;
  auto run = [&]() {
    const bool wasOk = result.ok;
    const bool ok = domacro(block, redrawLiveNeeded, result);
    if (wasOk && !ok) result.line = blockLine;
    block.clear();
    return ok || !stopAtFailure;
  };
  bool going = true;
  for (size_t i = 0; i < lines.size() && going; ++i) {
    const std::string name = oxbelLineName(lines[i]);
    if (name.empty()) continue;
    if (name == "command" && !block.empty()) going = run();
    if (!going) break;
    if (block.empty()) blockLine = int32_t(i) + 1;
    block.push_back(lines[i]);
  }
  if (going && !block.empty()) run();
  const bool redrew = macroHub->RedrawIfNeeded();
  if (!redrew && redrawLiveNeeded && project) project->redrawLive();
  if (result.exitAsked && onClose) onClose();
  return result;
}

TscriptResult TOxbelForm::doChannelText(const std::string& text) {
  if (text.empty()) return TscriptResult();
  if (osFiles().FileExists(text)) return doMacros(textLines(osFiles().ReadTextFile(text)));
  std::string t = text;
  std::replace(t.begin(), t.end(), '|', '\n');
  return doMacros(textLines(t));
}

bool takeStartupScript(std::string& paramstring, TStrings& lines) {
  if (paramstring.empty() || osFileTypes().getFileType(paramstring) != file_script) return false;
  if (osFiles().FileExists(paramstring)) lines = textLines(osFiles().ReadTextFile(paramstring));
  paramstring.clear();
  return true;
}

} // namespace korvane
