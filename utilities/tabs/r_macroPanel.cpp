// The script editor: its menu panel, its editor page and the help pane's
// reading of "scripts.htm".
#include "utilities/tabs/r_macroPanel.h"

#include <libxml/HTMLparser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <cmath>

#include "foundation/r_baseGlobals.h"
#include "foundation/r_fileTypes.h"
#include "foundation/r_messages.h"
#include "foundation/r_object.h"
#include "foundation/r_os_canvas.h"
#include "foundation/r_os_files.h"
#include "foundation/r_os_screen.h"
#include "foundation/r_os_text.h"
#include "platform/core/pl_file.h"
#include "platform/core/pl_save.h"
#include "platform/gdi/canvas.h"
#include "project/r_macro.h"
#include "storage/r_File.h"
#include "ui/controls/r_edit_combo.h"
#include "ui/frame/r_baseForm.h"
#include "ui/frame/r_pick.h"

namespace korvane {

namespace {

// ---- the help page ----

bool macroIsBlock(const std::string& tag) {
  static const char* const kBlocks[] = {"p",  "div", "h1", "h2", "h3", "h4", "pre",  "br",
                                        "li", "ul",  "ol", "tr", "dt", "dd", "table"};
  return std::any_of(std::begin(kBlocks), std::end(kBlocks),
                     [&](const char* b) { return tag == b; });
}

std::string macroProp(xmlNode* n, const char* name) {
  xmlChar* v = xmlGetProp(n, reinterpret_cast<const xmlChar*>(name));
  if (!v) return std::string();
  std::string s(reinterpret_cast<const char*>(v));
  xmlFree(v);
  return s;
}

// An element that marks a command's place: <a name=...> or any element with an id.
std::string macroAnchorOf(xmlNode* n) {
  std::string a = macroProp(n, "id");
  if (a.empty() && std::string(reinterpret_cast<const char*>(n->name)) == "a")
    a = macroProp(n, "name");
  return a;
}

// Walks the tree in document order, collecting the text between the anchor
// `anchor` and the next one. `state` 0 before, 1 inside, 2 done.
void macroCollect(xmlNode* n, const std::string& anchor, int& state, std::string& out, bool inPre) {
  for (; n && state < 2; n = n->next) {
    if (n->type == XML_ELEMENT_NODE) {
      const std::string tag = reinterpret_cast<const char*>(n->name);
      if (tag == "script" || tag == "style" || tag == "head") continue;
      const std::string a = macroAnchorOf(n);
      if (!a.empty()) {
        if (state == 0 && a == anchor)
          state = 1;
        else if (state == 1 && a != anchor) {
          state = 2;
          return;
        }
      }
      const bool block = macroIsBlock(tag);
      if (state == 1 && block && !out.empty() && out.back() != '\n') out += '\n';
      macroCollect(n->children, anchor, state, out, inPre || tag == "pre");
      if (state == 1 && block && !out.empty() && out.back() != '\n') out += '\n';
    } else if (state == 1 && (n->type == XML_TEXT_NODE || n->type == XML_CDATA_SECTION_NODE) &&
               n->content) {
      const std::string t = reinterpret_cast<const char*>(n->content);
      if (inPre) {
        out += t;
        continue;
      }
      // white space folded to one blank, none at a line's start
      for (char c : t) {
        const bool space = c == ' ' || c == '\t' || c == '\n' || c == '\r';
        if (!space)
          out += c;
        else if (!out.empty() && out.back() != ' ' && out.back() != '\n')
          out += ' ';
      }
    }
  }
}

// Code points of UTF-8 text (the memo's selection counts them).
int32_t macroCodePoints(const std::string& s) {
  int32_t n = 0;
  for (unsigned char c : s)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

} // namespace

std::string macroHelpText(const std::string& html, const std::string& anchor, std::string& why) {
  why.clear();
  if (html.size() > kMacroHelpLimit) {
    why = "the help page is larger than " + std::to_string(kMacroHelpLimit) + " bytes";
    return std::string();
  }
  if (html.empty() || anchor.empty()) {
    why = html.empty() ? "the help page is empty" : "no command chosen";
    return std::string();
  }
  // No network, no entity or external loading; errors are the page's, not ours.
  const int options =
      HTML_PARSE_NONET | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_RECOVER;
  htmlDocPtr doc = htmlReadMemory(html.data(), int(html.size()), "scripts.htm", "UTF-8", options);
  if (!doc) {
    why = "the help page cannot be read";
    return std::string();
  }
  std::string out;
  int state = 0;
  macroCollect(xmlDocGetRootElement(doc), anchor, state, out, false);
  xmlFreeDoc(doc);

  // trailing blanks and empty lines go
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  std::string tidy;
  for (size_t i = 0; i < out.size(); ++i) {
    if (out[i] == ' ' && i + 1 < out.size() && out[i + 1] == '\n') continue;
    tidy += out[i];
  }
  if (tidy.empty()) why = "the help page has no text for \"" + anchor + "\"";
  return tidy;
}

std::string macroHelpFile(const std::string& filename, const std::string& anchor,
                          std::string& why) {
  std::string bytes;
  if (!platform::readRegularFile(filename, bytes, why, kMacroHelpLimit + 1)) {
    why = "cannot read " + filename + ": " + why;
    return std::string();
  }
  return macroHelpText(bytes, anchor, why);
}

// ---------------------------------------------------------------------------
// TmacroEdit

TmacroEdit::TmacroEdit(Tcontrol* owner) : TZQcontrol(owner) {
  SetParent(owner);
  mc = std::make_unique<Tmacro>();
  helpFile = osFiles().resourcedir + "scripts.htm";
  memo = new Tmemo(this);
  memo->SetParent(this);
  memo->Font.Name = "Courier New";
  memo->Font.Height = -osScreen().gp(16); // 12 points at the program's scale
  memo->Font.Color = clMaroon;
  memo->Font.Style = fsBold;
  memo->SetScrollBars(TScrollStyle::ssBoth);
  memo->HideSelection = false;
  memo->onChange = [this](TCustomEdit&) { doclick(memo); };
  commandBox = new TcomboBox(this);
  commandBox->SetParent(this);
  commandBox->DropDownCount = 24;
  commandBox->onClick = [this](void*) { doclick(commandBox); };
  browser = new TMemo(this);
  browser->SetParent(this);
  browser->SetReadOnly(true);
  browser->SetWordWrap(true);
  browser->SetScrollBars(TScrollStyle::ssVertical);
  doResize();
}

TmacroEdit::~TmacroEdit() = default;

TStrings TmacroEdit::lines() const {
  TStrings l = memo->Lines();
  if (l.size() == 1 && l[0].empty()) l.clear();
  return l;
}

std::string TmacroEdit::text() const {
  std::string t;
  const TStrings l = lines();
  for (size_t i = 0; i < l.size(); ++i) t += l[i] + (i + 1 < l.size() ? "\n" : "");
  if (!t.empty() && t.back() != '\n') t += '\n';
  return t;
}

void TmacroEdit::setLines(const TStrings& l) {
  memo->SetLines(l);
  check();
}

void TmacroEdit::selectLine(int32_t line) {
  const TStrings l = memo->Lines();
  if (line < 1 || line > int32_t(l.size())) return;
  int32_t start = 0;
  for (int32_t i = 0; i + 1 < line; ++i) start += macroCodePoints(l[size_t(i)]) + 1;
  const int32_t len = macroCodePoints(l[size_t(line - 1)]);
  memo->SetFocus();
  memo->Select(start, start + len);
}

void TmacroEdit::doResize() {
  const int32_t m = osScreen().gp(4);
  const int32_t w = int32_t(std::lround(Width() * 0.55));
  commandBox->SetBounds(m + osScreen().gp(200), m, std::max(0, w - osScreen().gp(200)),
                        osScreen().gp(20));
  if (commandBox->Count() == 0) {
    for (int32_t c = 0; c < 200; ++c) {
      const std::string name = Tmacro::macroName(c);
      if (!name.empty()) commandBox->add(name, c);
    }
    commandBox->setIndex(0);
  }
  memo->SetBounds(m, m + osScreen().gp(44), w, std::max(0, Height() - 2 * m - osScreen().gp(44)));
  browser->SetBounds(m + w, 0, std::max(0, Width() - m - w), Height());
  // The help comes back to the first command at every resize.
  showHelp("goto");
}

void TmacroEdit::showHelp(const std::string& name) {
  helpAnchor = name;
  std::string why;
  const std::string text = macroHelpFile(helpFile, name, why);
  if (text.empty()) log("script help: " + why);
  browser->SetText(text.empty() ? why : text);
}

void TmacroEdit::selectcommand(int32_t index) {
  if (index < 0 || index >= commandBox->Count()) return;
  const std::string name = commandBox->Strings(index);
  command = commandBox->getID(index);
  TStrings l = memo->Lines();
  if (l.size() == 1 && l[0].empty()) l.clear();
  l.push_back("command=" + name);
  l.push_back("");
  fchecking = true;
  memo->SetLines(l);
  fchecking = false;
  showHelp(name);
  check();
}

void TmacroEdit::doclick(void* sender) {
  if (sender == commandBox) {
    selectcommand(commandBox->getIndex());
    return;
  }
  if (sender == memo && !fchecking) check();
}

void TmacroEdit::check() {
  const bool ok = mc->ValidScript(lines());
  if (ok != fvalid) {
    fvalid = ok;
    memo->Font.Color = ok ? clBlack : clMaroon;
    memo->Invalidate();
  }
  if (onValid) onValid(this);
}

void TmacroEdit::Paint(Tcanvas& canvas) {
  const int32_t edge = memo->Left() + memo->Width() + osScreen().gp(4);
  canvas.Brush.Color = TColor(appState().dlgColour);
  canvas.FillRect({0, 0, edge, Height()});
  osCanvas().NullFill(canvas, TRect{edge, 0, Width(), Height()});
  canvas.Pen.Color = clGray;
  canvas.MoveTo(edge, 0);
  canvas.LineTo(edge, Height());
  canvas.Brush.Style = bsClear;
  canvas.Font.Name = osScreen().ffontname;
  canvas.Font.SetSize(osScreen().fontsize());
  canvas.Font.Color = clBlack;
  canvas.TextOut(osScreen().gp(8), osScreen().gp(6), osText().wd("utility", "command"));
  canvas.TextOut(osScreen().gp(8), osScreen().gp(28), osText().wd("utility", "script"));
}

// ---------------------------------------------------------------------------
// TmacroPanel

std::function<TmacroRunResult(const std::string& file, const std::string& saveFolder)>
    TmacroPanel::runScript;

TmacroPanel::TmacroPanel(Tcontrol* owner) : Tsidemenu(owner) {
  const struct {
    int32_t id;
    const char* caption;
  } rows[] = {{mp_run, "Run"},
              {mp_clear, "Clear"},
              {mp_load, "Load script file"},
              {mp_save, "Save script file"},
              {mp_saveAs, "Save script file as"}};
  for (const auto& r : rows) add(osText().wd("utility", r.caption), r.id);
  enable(mp_run, false);
  enable(mp_clear, false);
  enable(mp_save, false);
  refreshMenu();
  SetBounds(Left(), Top(), Width(), naturalHeight());
  onClick = [this](Tcontrol* s) { doclick(s); };
}

TmacroPanel::~TmacroPanel() = default;

void TmacroPanel::setMacroEdit(TmacroEdit* value) {
  fmacroEdit = value;
  if (fmacroEdit) fmacroEdit->onValid = [this](TmacroEdit* e) { doValid(e); };
}

void TmacroPanel::refreshMenu() {
  const TStrings& files = createRecent().getGroup("script");
  for (int32_t id : {mp_load, mp_saveAs}) {
    Tsidemenuitem* row = find(id);
    if (!row) continue;
    row->menu->clear();
    if (files.empty()) continue;
    TmenuItem3* browse = row->menu->add(osText().wd("general", "browse"), id);
    browse->topid = id;
    browse->endOfGroup = true;
    for (const std::string& f : files) {
      TmenuItem3* e = row->menu->add(f, mp_recent);
      e->hint = f;
      e->topid = id;
    }
  }
  Invalidate();
}

void TmacroPanel::status(const std::string& text) {
  log("script editor: " + text);
  if (baseform) baseform->setStatus(text);
}

bool TmacroPanel::loadFile(const std::string& file) {
  if (!fmacroEdit) return false;
  std::string bytes, why;
  if (!platform::readRegularFile(file, bytes, why)) {
    status(osText().wd("utility", "cannot read") + " " + file + ": " + why);
    return false;
  }
  fmacroEdit->setLines(textLines(bytes));
  fmacroEdit->filename = file;
  createRecent().add("script", file);
  doValid(fmacroEdit);
  refreshMenu();
  return true;
}

bool TmacroPanel::saveFile(const std::string& file) {
  if (!fmacroEdit || file.empty()) return false;
  std::string why;
  if (!platform::saveFileBytes(file, fmacroEdit->text(), why)) {
    status(osText().wd("utility", "cannot write") + " " + file + ": " + why);
    return false;
  }
  fmacroEdit->filename = file;
  createRecent().add("script", file);
  doValid(fmacroEdit);
  refreshMenu();
  status(osText().wd("utility", "written to") + " " + file);
  return true;
}

void TmacroPanel::doclick(Tcontrol*) {
  int32_t top = int32_t(ftopid), id = int32_t(fid);
  std::string value = fvalue;
  const bool chosen = fsel != nullptr;
  if (fsel) {
    id = int32_t(fsel->id);
    if (fsel->topid) top = int32_t(fsel->topid);
    value = fsel->hint;
  }
  if (top == 0) top = id;
  const int32_t x = fx, y = fy;
  clearSel();
  log("script editor row " + std::to_string(top) + " " + std::to_string(id));
  if (!fmacroEdit) return;
  // A row with a sub-menu, clicked before one of its entries was chosen.
  if (!chosen && top == id) {
    const Tsidemenuitem* row = find(top);
    if (row && row->menu && row->menu->count() > 0) return;
  }
  switch (top) {
  case mp_run:
    run();
    break;
  case mp_load:
  case mp_saveAs: {
    // a recent file as chosen, else the picker at the clicked row
    const bool save = top == mp_saveAs;
    std::string file = value;
    if (id != mp_recent) {
      Tpick p;
      const bool picked =
          save ? p.Save(x, y, "script", file_script) : p.Open(x, y, "script", file_script);
      if (!picked || p.filename().empty()) break;
      file = p.filename();
    }
    if (save)
      saveFile(file);
    else
      loadFile(file);
    break;
  }
  case mp_save:
    saveFile(fmacroEdit->filename);
    break;
  case mp_clear:
    fmacroEdit->setLines({});
    enable(mp_run, false);
    enable(mp_clear, false);
    enable(mp_save, false);
    enable(mp_saveAs, false);
    break;
  default:
    break;
  }
}

void TmacroPanel::doValid(TmacroEdit* sender) {
  TmacroEdit* e = sender ? sender : fmacroEdit;
  if (!e) return;
  const bool valid = e->valid();
  enable(mp_run, valid);
  enable(mp_clear, !e->lines().empty());
  enable(mp_save, valid && !e->filename.empty());
  enable(mp_saveAs, valid);
}

void TmacroPanel::run() {
  if (!fmacroEdit) return;
  const std::string file = osFiles().configdir() + "macro.txt";
  // An empty memo runs nothing: the file of an earlier run is not sent again.
  if (fmacroEdit->lines().empty()) {
    status(osText().wd("utility", "The script is empty"));
    return;
  }
  std::string why;
  if (!platform::saveFileBytes(file, fmacroEdit->text(), why)) {
    status(osText().wd("utility", "cannot write") + " " + file + ": " + why);
    return;
  }
  if (!runScript) {
    status(osText().wd("utility", "Scripts cannot run here"));
    return;
  }
  const std::string folder = fmacroEdit->filename.empty()
                                 ? std::string()
                                 : osFiles().ExtractFilePath(fmacroEdit->filename);
  const TmacroRunResult r = runScript(file, folder);
  if (r.ok) {
    status(osText().wd("utility", "script run"));
    return;
  }
  if (r.line > 0) {
    fmacroEdit->selectLine(r.line);
    status(osText().wd("utility", "script stopped at line") + " " + std::to_string(r.line) + ": " +
           r.error);
  } else {
    status(osText().wd("utility", "script failed") + ": " + r.error);
  }
}

} // namespace korvane
