// Split by field: the field and value lists, the value texts, the file
// names made of values and the writing of one drawing file per value.
#include "selection/ui/r_fieldSelectPage.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <unordered_map>

#include "drawing/r_Data.h"
#include "drawing/r_Dra.h"
#include "foundation/r_baseGlobals.h"
#include "foundation/r_messages.h"
#include "foundation/r_os_screen.h"
#include "foundation/r_os_text.h"
#include "graphics/r_Font.h"
#include "platform/gdi/canvas.h"
#include "ui/controls/r_edit.h"

namespace korvane {

namespace {

struct TsplitField {
  const char* caption;
  int32_t id;
  bool textsOnly;
};
constexpr TsplitField kSplitFields[] = {
    {"default caption", col_caption, false},       {"default id", col_id, false},
    {"default style number", col_stylenum, false}, {"text justification", col_hjustify, true},
    {"text height", col_textHeight, true},         {"text rotation", col_textrotation, true},
};

// The length of the UTF-8 sequence starting at s[i] (0: not a valid one).
size_t splitUtf8Length(const std::string& s, size_t i) {
  const auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char c = b(i);
  size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
  if (n == 0 || i + n > s.size()) return 0;
  for (size_t k = 1; k < n; ++k)
    if ((b(i + k) & 0xC0) != 0x80) return 0;
  if (n == 2 && c < 0xC2) return 0;                                     // overlong
  if (n == 3 && c == 0xE0 && b(i + 1) < 0xA0) return 0;                 // overlong
  if (n == 3 && c == 0xED && b(i + 1) >= 0xA0) return 0;                // surrogates
  if (n == 4 && (c > 0xF4 || (c == 0xF0 && b(i + 1) < 0x90))) return 0; // range, overlong
  if (n == 4 && c == 0xF4 && b(i + 1) >= 0x90) return 0;
  return n;
}

bool splitRefused(unsigned char c) {
  return c < 0x20 || c == 0x7F || c == '/' || c == '\\' || c == '<' || c == '>' || c == ':' ||
         c == '"' || c == '|' || c == '?' || c == '*';
}

} // namespace

std::string splitNamePart(const std::string& value) {
  std::string out;
  size_t chars = 0;
  for (size_t i = 0; i < value.size() && chars < kSplitNameChars; ++chars) {
    const size_t n = splitUtf8Length(value, i);
    if (n == 0) {
      out += '_';
      ++i;
    } else if (n == 1) {
      const unsigned char c = static_cast<unsigned char>(value[i]);
      out += splitRefused(c) ? '_' : char(c);
      ++i;
    } else {
      // U+0080..U+009F are control characters too.
      const bool c1 = n == 2 && static_cast<unsigned char>(value[i]) == 0xC2 &&
                      static_cast<unsigned char>(value[i + 1]) < 0xA0;
      out += c1 ? std::string("_") : value.substr(i, n);
      i += n;
    }
  }
  if (out.empty()) return "_";
  if (out[0] == '.') out[0] = '_';
  for (size_t k = out.size(); k-- > 0 && (out[k] == '.' || out[k] == ' ');) out[k] = '_';
  return out;
}

std::vector<std::string> splitFileNames(const std::string& folder, const std::string& prefix,
                                        const std::vector<std::string>& values) {
  std::vector<std::string> names;
  std::set<std::string> taken;
  names.reserve(values.size());
  for (const std::string& v : values) {
    const std::string stem = prefix + "-" + splitNamePart(v);
    std::string name = stem + ".dra";
    for (int32_t k = 2; taken.count(name); ++k) name = stem + " (" + std::to_string(k) + ").dra";
    taken.insert(name);
    names.push_back(folder + name);
  }
  return names;
}

TfieldSelectPage::TfieldSelectPage(Tcontrol* owner) : TZQcontrol(owner) {
  fieldBox = new TlistBox(this);
  fieldBox->onClick = [this](Tcontrol&) { doClick(fieldBox); };
  valueBox = new Tmemo(this);
  valueBox->SetReadOnly(true);
  valueBox->SetScrollBars(TScrollStyle::ssVertical);
  SetBounds(0, 0, osScreen().gp(300), osScreen().gp(300));
  doResize();
}

TfieldSelectPage::~TfieldSelectPage() = default;

std::string TfieldSelectPage::valueText(Tgob& ob, int32_t id) {
  std::string v = ob.getcol(id);
  if (id == col_hjustify) {
    const int32_t j = ob.hJustify();
    return j == 0 ? "left" : j == 2 ? "right" : j == 6 ? "centre" : j == 32 ? "stretch" : v;
  }
  if (id == col_stylenum) return std::to_string(ob.styleNumber % 10000);
  if (v.empty()) return osText().wd("general", "blank");
  return v;
}

void TfieldSelectPage::setg(TgobArray* g) {
  fg = g;
  withText = false;
  if (g)
    for (Tgob* ob : g->a)
      if (ob && ob->fobtype == o_text) {
        withText = true;
        break;
      }
  fieldBox->Clear();
  for (const TsplitField& f : kSplitFields)
    if (!f.textsOnly || withText) fieldBox->add(osText().wd("general", f.caption), f.id);
  if (g) {
    Tcolumns& cols = g->getColumns();
    for (int32_t i = 0; i < cols.count(); ++i)
      if (cols.getitem(i)) fieldBox->add(cols.getName(i), i);
  }
  chooseField(col_stylenum);
}

bool TfieldSelectPage::chooseField(int32_t id) {
  for (int32_t i = 0; i < fieldBox->Count(); ++i)
    if (fieldBox->getID(i) == id) {
      fieldBox->SetItemIndex(i);
      doClick(fieldBox);
      return true;
    }
  return false;
}

int32_t TfieldSelectPage::fieldId() const {
  return fieldBox->ItemIndex() < 0 ? col_stylenum : fieldBox->getID(fieldBox->ItemIndex());
}

void TfieldSelectPage::group(int32_t id, std::vector<std::string>& values,
                             std::vector<TiList>& members) const {
  values.clear();
  members.clear();
  if (!fg) return;
  std::unordered_map<std::string, size_t> at;
  for (int32_t i = 0; i < fg->getcount(); ++i) {
    Tgob* ob = fg->a[size_t(i)];
    if (!ob) continue;
    std::string v = valueText(*ob, id);
    auto [it, fresh] = at.emplace(v, values.size());
    if (fresh) {
      values.push_back(std::move(v));
      members.emplace_back();
    }
    members[it->second].push_back(i);
  }
}

void TfieldSelectPage::doClick(void* sender) {
  if (sender != fieldBox) return;
  std::vector<TiList> members;
  group(fieldId(), fvalues, members);
  // Shown one a line: a line break inside a value shows as a bar.
  std::vector<std::string> lines;
  lines.reserve(fvalues.size());
  for (std::string v : fvalues) {
    std::replace(v.begin(), v.end(), '\n', '|');
    std::replace(v.begin(), v.end(), '\r', '|');
    lines.push_back(std::move(v));
  }
  valueBox->SetLines(lines);
  log("split values: " + std::to_string(fvalues.size()));
  Invalidate();
}

bool TfieldSelectPage::save(const std::string& folder, const std::string& prefix,
                            std::string& why) {
  setproc("save");
  why.clear();
  if (!fg) {
    setproc("");
    return false;
  }
  std::vector<std::string> values;
  std::vector<TiList> members;
  group(fieldId(), values, members);
  const std::vector<std::string> names = splitFileNames(folder, prefix, values);
  std::vector<std::string> failed;
  std::string cause;
  int32_t written = 0;
  for (size_t k = 0; k < values.size(); ++k) {
    // The name lies in the folder: its parent is the folder itself.
    namespace fs = std::filesystem;
    const fs::path p = fs::path(names[k]).lexically_normal();
    const bool inside =
        p.parent_path() == fs::path(folder).lexically_normal().parent_path() || folder.empty();
    TwriteDra w;
    w.anystate = true;
    // One line for the whole split below: the writer's own step lines, a
    // dozen per file, would cost more than the files.
    w.logging = false;
    if (inside && w.writeState(*fg, names[k], gob_normal, &members[k])) {
      ++written;
      continue;
    }
    failed.push_back(values[k]);
    if (cause.empty()) cause = inside ? w.err() : names[k] + ": not inside " + folder;
  }
  log("split " + std::to_string(fg->count()) + " objects into " + std::to_string(written) +
      " files in " + folder);
  if (!failed.empty()) {
    why = osText().wd("utility", "values not written") + ":";
    for (size_t k = 0; k < failed.size() && k < 20; ++k) why += " \"" + failed[k] + "\"";
    if (failed.size() > 20)
      why += " " + osText().wd("general", "and") + " " + std::to_string(failed.size() - 20) + " " +
             osText().wd("general", "more");
    if (!cause.empty()) why += " (" + cause + ")";
  }
  setproc("");
  return failed.empty() && !values.empty();
}

void TfieldSelectPage::doResize() {
  if (!valueBox) return;
  const int32_t m = osScreen().gp(4), top = osScreen().gp(18);
  const int32_t w = std::max(0, (Width() - 3 * m) / 2), h = std::max(0, Height() - top - m);
  fieldBox->SetBounds(m, top, w, h);
  valueBox->SetBounds(2 * m + w, top, w, h);
}

void TfieldSelectPage::Paint(Tcanvas& c) {
  c.Brush.Style = bsSolid;
  c.Brush.Color = appState().dlgColour;
  c.Pen.Style = psClear;
  c.FillRect(TRect{0, 0, Width(), Height()});
  if (fontman) {
    fontman->CaptionT(c, fieldBox, osText().wd("data", "fields"));
    fontman->CaptionT(c, valueBox, osText().wd("data", "values"));
  }
}

} // namespace korvane
