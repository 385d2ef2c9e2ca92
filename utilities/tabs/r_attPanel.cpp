// The Resources tab's default live-layer attributes panel (see r_attPanel.h).
#include "utilities/tabs/r_attPanel.h"

#include <algorithm>

#include "drawing/r_Data.h"
#include "foundation/r_baseGlobals.h"
#include "foundation/r_fileTypes.h"
#include "foundation/r_ini.h"
#include "foundation/r_messages.h"
#include "foundation/r_object.h"
#include "foundation/r_os_screen.h"
#include "foundation/r_os_text.h"
#include "tables/ui/r_dataOptions.h"
#include "ui/controls/r_edit_ask.h"
#include "ui/controls/r_edit_editors.h"
#include "ui/frame/r_pick_buttons.h"
#include "platform/core/text_case.h"

namespace korvane {

namespace {

constexpr const char* attPanelSection = "live";
constexpr const char* attPanelField = "field:";
constexpr const char* attPanelSystem = "field:ZQ:";

struct attPanelSystemRow {
  const char* caption;
  int32_t column;
};
const attPanelSystemRow attPanelRows[] = {
    {"object type", col_obtype},
    {"id", col_id},
    {"caption", col_caption},
    {"style number", col_stylenum},
    {"current style name", col_stylename},
    {"area in m2", col_area},
    {"area in hectares", col_hectares},
    {"area in acres", col_acres},
    {"line length in metres", col_length},
};

bool attPanelStarts(const std::string& s, const std::string& prefix) {
  return s.compare(0, prefix.size(), prefix) == 0;
}

std::string attPanelTypeWord(int32_t type) {
  switch (type) {
  case ftInteger:
    return "integer";
  case ftBoolean:
    return "boolean";
  case ftFloat:
    return "real";
  case ftDate:
    return "date";
  default:
    return "string";
  }
}

int32_t attPanelTypeOf(const std::string& word) {
  if (word == "integer") return ftInteger;
  if (word == "boolean") return ftBoolean;
  if (word == "real") return ftFloat;
  if (word == "date") return ftDate;
  return ftString;
}

int32_t attPanelWidth(int32_t type) {
  return type == ftString ? 200 : type == ftBoolean ? 50 : 80;
}

// The value's comma-separated items: type, visibility, width, default (the
// rest of the line).
struct attPanelEntry {
  std::string type, visible = "yes", width, def;
};
attPanelEntry attPanelSplit(const std::string& value) {
  attPanelEntry e;
  std::string rest = value;
  auto next = [&rest]() {
    const size_t c = rest.find(',');
    std::string head = rest.substr(0, c);
    rest = c == std::string::npos ? std::string() : rest.substr(c + 1);
    return head;
  };
  e.type = next();
  if (!rest.empty()) e.visible = next();
  e.width = next();
  e.def = rest;
  return e;
}

} // namespace

namespace {

// Whole UTF-8 characters, none of them a control character.
bool attPanelCleanText(const std::string& s) {
  for (size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 32 || c == 127) return false;
    size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (n == 0 || i + n > s.size()) return false;
    uint32_t cp = n == 1 ? c : n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
    for (size_t k = 1; k < n; ++k) {
      const auto d = static_cast<unsigned char>(s[i + k]);
      if ((d >> 6) != 2) return false;
      cp = (cp << 6) | (d & 0x3F);
    }
    static const uint32_t least[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < least[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF) ||
        (cp >= 0x80 && cp < 0xA0))
      return false;
    i += n;
  }
  return true;
}

} // namespace

std::string liveFieldDefaultError(const std::string& value) {
  if (!attPanelCleanText(value))
    return osText().wd("data", "A default value cannot hold a line break or a control character");
  if (!value.empty() && static_cast<unsigned char>(value.back()) < 33)
    return osText().wd("data", "A default value cannot end in a blank");
  return std::string();
}

std::string liveFieldNameError(const std::string& name, const std::vector<std::string>& others) {
  if (name.empty()) return osText().wd("data", "A field needs a name");
  if (name.find_first_of("=,|\r\n") != std::string::npos)
    return osText().wd("data", "A field name cannot hold \"=\", \",\", \"|\" or a line break");
  if (!attPanelCleanText(name))
    return osText().wd("data", "A field name cannot hold a control character");
  if (asciiLower(name).rfind("zq:", 0) == 0)
    return osText().wd("data", "A field name cannot begin with \"ZQ:\"");
  const std::string low = asciiLower(name);
  for (const std::string& o : others)
    if (asciiLower(o) == low) return osText().wd("data", "There is already a field of that name");
  return std::string();
}

std::vector<TliveField> readLiveFields(TZQini& ini) {
  std::vector<TliveField> out;
  TiniLines* sec = ini.getSection(attPanelSection);
  if (!sec) return out;
  for (const std::string& l : sec->strings()) {
    if (!attPanelStarts(l, attPanelField) || attPanelStarts(l, attPanelSystem)) continue;
    const size_t eq = l.find('=');
    if (eq == std::string::npos) continue;
    const attPanelEntry e = attPanelSplit(l.substr(eq + 1));
    TliveField f;
    f.name = l.substr(6, eq - 6);
    f.type = attPanelTypeOf(e.type);
    f.visible = e.visible == "yes";
    f.width = std::atoi(e.width.c_str());
    f.def = e.def;
    out.push_back(f);
  }
  return out;
}

bool writeLiveField(TZQini& ini, const TliveField& field, const std::string& replacing,
                    std::string& why) {
  std::vector<std::string> others;
  for (const TliveField& f : readLiveFields(ini))
    if (replacing.empty() || f.name != replacing) others.push_back(f.name);
  why = liveFieldNameError(field.name, others);
  if (why.empty()) why = liveFieldDefaultError(field.def);
  if (why.empty() && attPanelTypeOf(attPanelTypeWord(field.type)) != field.type)
    why = osText().wd("data", "A field needs a type of text, integer, real, yes/no or date");
  if (!why.empty()) return false;
  const int32_t width = field.width > 0 ? field.width : attPanelWidth(field.type);
  const std::string line = attPanelField + field.name + "=" + attPanelTypeWord(field.type) + "," +
                           (field.visible ? "yes" : "no") + "," + std::to_string(width) + "," +
                           field.def;
  TiniLines* sec = ini.getOrCreateSection(attPanelSection);
  if (!sec) {
    why = osText().wd("general", "cannot write") + " " + ini.filename();
    return false;
  }
  if (!replacing.empty()) {
    const std::string key = attPanelField + replacing;
    for (int32_t i = 0; i < sec->count(); ++i) {
      const std::string& l = (*sec)[i];
      if (l.size() > key.size() && attPanelStarts(l, key) && l[key.size()] == '=') {
        sec->set(i, line);
        ini.changed = true;
        return true;
      }
    }
    why = osText().wd("data", "There is no field") + " " + replacing;
    return false;
  }
  sec->add(line);
  ini.changed = true;
  return true;
}

bool importLiveFields(TZQini& ini, TZQini& project, std::string& refused) {
  refused.clear();
  TiniLines* from = project.getSection(attPanelSection);
  if (!from) return true;
  TStrings kept;
  if (TiniLines* sec = ini.getSection(attPanelSection))
    for (const std::string& l : sec->strings())
      if (!attPanelStarts(l, attPanelField)) kept.push_back(l);
  // A project file comes from anywhere: a system line is kept only for a
  // system field in the form the panel writes, a user field only through
  // the checks of the new-field dialog.
  int32_t left = 0;
  std::string firstWhy;
  for (const std::string& l : from->strings()) {
    if (!attPanelStarts(l, attPanelSystem)) continue;
    const size_t eq = l.find('=');
    const std::string key = l.substr(0, eq);
    const std::string value = eq == std::string::npos ? std::string() : l.substr(eq + 1);
    const bool known = std::any_of(
        std::begin(attPanelRows), std::end(attPanelRows),
        [&key](const attPanelSystemRow& r) { return TattPanel::getName(r.column) == key; });
    const size_t comma = value.find(',');
    const std::string shown = value.substr(0, comma);
    const std::string width = comma == std::string::npos ? std::string() : value.substr(comma + 1);
    const bool wide =
        !width.empty() && width.size() <= 4 &&
        std::all_of(width.begin(), width.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (known && (shown == "yes" || shown == "no") && wide) {
      kept.push_back(l);
    } else {
      ++left;
      if (firstWhy.empty()) firstWhy = key;
    }
  }
  TiniLines* sec = ini.getOrCreateSection(attPanelSection);
  if (!sec) return false;
  sec->assign(kept);
  ini.changed = true;
  for (const TliveField& f : readLiveFields(project)) {
    std::string why;
    if (writeLiveField(ini, f, std::string(), why)) continue;
    ++left;
    if (firstWhy.empty()) firstWhy = f.name + ": " + why;
  }
  if (left > 0)
    refused = std::to_string(left) + " " + osText().wd("data", "fields not imported, the first") +
              " " + firstWhy;
  return true;
}

TattPanel::TattPanel(Tcontrol* owner, TZQini* settingsFile) : TZQcontrol(owner), ini(settingsFile) {
  defListBox = new TlistBox(this);
  defListBox->setcheckList(true);
  defListBox->onClick = [this](Tcontrol&) { doClick(defListBox); };
  listBox = new TlistBox(this);
  listBox->onClick = [this](Tcontrol&) { doClick(listBox); };
  auto button = [this](const std::string& caption) {
    auto* b = new Tbutton(this);
    b->setCaption(caption);
    b->onClick = [this, b](void*) { doClick(b); };
    return b;
  };
  addbut = button(osText().wd("data", "Add field"));
  editBut = button(osText().wd("data", "Edit"));
  delBut = button(osText().wd("data", "Delete"));
  upBut = button("\xE2\x86\x91");
  downBut = button("\xE2\x86\x93");
  bSet geo;
  geo.set(file_geo);
  importBut = new r_pick::TopenFileButton(this, "data", file_geo, geo);
  importBut->setCaption(osText().wd("data", "Import fields from a project file"));
  importBut->onResult = [this](void*) { doClick(importBut); };
  onAsk = [this](const std::string& q) {
    TpopMessage2 m;
    return m.question(this, q);
  };
  SetBounds(0, 0, osScreen().gp(280), osScreen().gp(390));
}

std::string TattPanel::getName(int32_t column) {
  return attPanelSystem + std::to_string(column < 0 ? -column : column);
}

std::string TattPanel::widStr(int32_t column) {
  return column == col_caption ? "200" : "80";
}

std::vector<std::string> TattPanel::userNames() const {
  std::vector<std::string> names;
  for (int32_t i = 0; i < listBox->Count(); ++i) names.push_back(listBox->Strings(i));
  return names;
}

void TattPanel::UpdateButtons() {
  const int32_t i = listBox->ItemIndex();
  const bool sel = i >= 0 && i < listBox->Count();
  delBut->setEnabled(sel);
  editBut->setEnabled(sel);
  upBut->setEnabled(sel && i > 0);
  downBut->setEnabled(sel && i < listBox->Count() - 1);
}

void TattPanel::save() {
  if (ini && ini->changed && !ini->save()) log("column settings not saved: " + ini->err());
}

int32_t TattPanel::lineOf(const std::string& key) const {
  TiniLines* sec = ini ? ini->getSection(attPanelSection) : nullptr;
  if (!sec) return -1;
  for (int32_t i = 0; i < sec->count(); ++i) {
    const std::string& l = (*sec)[i];
    if (l.size() > key.size() && attPanelStarts(l, key) && l[key.size()] == '=') return i;
  }
  return -1;
}

void TattPanel::doResize() {
  if (!ini) return;
  if (defListBox->Count() == 0) {
    floading = true;
    TStrings lines;
    if (TiniLines* sec = ini->getSection(attPanelSection)) lines = sec->strings();
    const bool fresh = std::none_of(lines.begin(), lines.end(), [](const std::string& l) {
      return attPanelStarts(l, attPanelSystem);
    });
    for (const attPanelSystemRow& r : attPanelRows) {
      const std::string key = getName(r.column);
      // A first opening starts from the options the live layer's form was
      // given elsewhere, and shows every field the form has no option for.
      if (fresh)
        ini->writestring(attPanelSection, key,
                         (liveFieldOption(*ini, -r.column) == "no" ? "no," : "yes,") +
                             widStr(r.column));
      const int32_t row = defListBox->add(osText().wd("general", r.caption), r.column);
      const bool on = ini->valueExists(attPanelSection, key) &&
                      attPanelStarts(ini->readString(attPanelSection, key, ""), "yes");
      defListBox->SetSelected(row, on);
    }
    listBox->Clear();
    for (const std::string& l : lines) {
      if (!attPanelStarts(l, attPanelField) || attPanelStarts(l, attPanelSystem)) continue;
      const size_t eq = l.find('=');
      if (eq == std::string::npos) continue;
      const std::string name = l.substr(6, eq - 6);
      listBox->add(name, attPanelTypeOf(attPanelSplit(l.substr(eq + 1)).type));
    }
    UpdateButtons();
    save();
    floading = false;
  }
  const int32_t w = Width();
  const int32_t listH = defListBox->Count() * defListBox->ItemHeight() + osScreen().gp(4);
  defListBox->SetBounds(osScreen().gp(4), osScreen().gp(45), std::max(1, w - osScreen().gp(8)),
                        listH);
  const int32_t by = osScreen().gp(45) + listH + osScreen().gp(20);
  int32_t x = osScreen().gp(4);
  for (Tbutton* b : {addbut, editBut, delBut}) {
    b->SetBounds(x, by, std::max(b->Width(), osScreen().gp(50)), osScreen().gp(20));
    x += b->Width() + osScreen().gp(2);
  }
  upBut->SetBounds(x, by, osScreen().gp(22), osScreen().gp(20));
  downBut->SetBounds(x + osScreen().gp(24), by, osScreen().gp(22), osScreen().gp(20));
  const int32_t ly = by + osScreen().gp(22);
  listBox->SetBounds(osScreen().gp(4), ly, std::max(1, w - osScreen().gp(8)),
                     std::max(osScreen().gp(20), Height() - osScreen().gp(28) - ly));
  importBut->SetBounds(osScreen().gp(4), Height() - osScreen().gp(24),
                       std::max(importBut->Width(), osScreen().gp(120)), osScreen().gp(20));
}

void TattPanel::Resize() {
  TZQcontrol::Resize();
  doResize();
}

void TattPanel::addField() {
  const std::vector<std::string> names = userNames();
  TnewField dlg(&names);
  dlg.nameAllowed = [names](const std::string& n) { return liveFieldNameError(n, names).empty(); };
  if (!dlg.execute(addbut)) return;
  const std::string why = liveFieldNameError(dlg.name(), names);
  if (!why.empty()) {
    yo(why);
    return;
  }
  TliveField f;
  f.name = dlg.name();
  f.type = dlg.fieldType();
  f.def = dlg.defaultvalue();
  std::string cause;
  if (!writeLiveField(*ini, f, "", cause)) {
    yo(cause);
    return;
  }
  listBox->add(dlg.name(), dlg.fieldType());
  save();
  UpdateButtons();
}

void TattPanel::editField() {
  const int32_t i = listBox->ItemIndex();
  if (i < 0 || i >= listBox->Count()) return;
  const std::string old = listBox->Strings(i);
  const std::string key = attPanelField + old;
  const attPanelEntry e = attPanelSplit(ini->readString(attPanelSection, key, ""));
  std::vector<std::string> others = userNames();
  others.erase(others.begin() + i);
  TnewField dlg(&others);
  dlg.nameAllowed = [others](const std::string& n) {
    return liveFieldNameError(n, others).empty();
  };
  dlg.setName(old);
  dlg.setFieldType(attPanelTypeOf(e.type));
  dlg.setDefaultvalue(e.def);
  if (!dlg.execute(addbut)) return;
  const std::string why = liveFieldNameError(dlg.name(), others);
  if (!why.empty()) {
    yo(why);
    return;
  }
  TliveField f;
  f.name = dlg.name();
  f.type = dlg.fieldType();
  f.visible = e.visible == "yes";
  f.width = std::atoi(e.width.c_str());
  f.def = dlg.defaultvalue();
  std::string cause;
  if (!writeLiveField(*ini, f, lineOf(key) >= 0 ? old : std::string(), cause)) {
    yo(cause);
    return;
  }
  listBox->SetString(i, dlg.name());
  listBox->SetObject(i, dlg.fieldType());
  save();
  UpdateButtons();
}

void TattPanel::moveField(int32_t by) {
  const int32_t i = listBox->ItemIndex();
  const int32_t j = i + by;
  if (i < 0 || j < 0 || j >= listBox->Count()) return;
  const std::string a = listBox->Strings(i), b = listBox->Strings(j);
  const int32_t la = lineOf(attPanelField + a), lb = lineOf(attPanelField + b);
  TiniLines* sec = ini->getSection(attPanelSection);
  if (sec && la >= 0 && lb >= 0) {
    const std::string keep = (*sec)[la];
    sec->set(la, (*sec)[lb]);
    sec->set(lb, keep);
    ini->changed = true;
  }
  const int32_t ta = listBox->getID(i), tb = listBox->getID(j);
  listBox->SetString(i, b);
  listBox->SetObject(i, tb);
  listBox->SetString(j, a);
  listBox->SetObject(j, ta);
  listBox->SetItemIndex(j);
  save();
  UpdateButtons();
}

bool TattPanel::importFields(const std::string& projectFile, std::string* refused) {
  setproc("importFields");
  if (refused) refused->clear();
  TZQini p(projectFile, true);
  if (!p.valid) {
    seterr(osText().wd("general", "cannot read") + " " + projectFile + ": " + p.err());
    return false;
  }
  TiniLines* from = p.getSection(attPanelSection);
  if (!from || from->empty()) return true;
  std::string left;
  if (!importLiveFields(*ini, p, left)) {
    seterr(osText().wd("general", "cannot write") + " " + ini->filename());
    return false;
  }
  if (refused) *refused = left;
  defListBox->Clear();
  listBox->Clear();
  doResize();
  mirrorTicks();
  save();
  return true;
}

void TattPanel::mirrorTicks() {
  for (int32_t i = 0; i < defListBox->Count(); ++i)
    mirrorLiveFieldOption(*ini, -defListBox->getID(i), defListBox->Selected(i));
}

void TattPanel::doClick(void* sender) {
  if (floading || !ini) return;
  if (sender == addbut) {
    addField();
  } else if (sender == editBut) {
    editField();
  } else if (sender == delBut) {
    const int32_t i = listBox->ItemIndex();
    if (i < 0 || i >= listBox->Count()) return;
    const std::string name = listBox->Strings(i);
    if (onAsk && !onAsk(osText().wd("data", "Delete the field") + " \"" + name + "\"?")) return;
    ini->EraseValue(attPanelSection, attPanelField + name);
    listBox->Delete(i);
    save();
    UpdateButtons();
  } else if (sender == upBut) {
    moveField(-1);
  } else if (sender == downBut) {
    moveField(1);
  } else if (sender == defListBox) {
    for (int32_t i = 0; i < defListBox->Count(); ++i) {
      const int32_t column = defListBox->getID(i);
      const std::string want = (defListBox->Selected(i) ? "yes," : "no,") + widStr(column);
      if (ini->readString(attPanelSection, getName(column), "") != want)
        ini->writestring(attPanelSection, getName(column), want);
    }
    mirrorTicks();
    save();
  } else if (sender == listBox) {
    UpdateButtons();
  } else if (sender == importBut) {
    if (onAsk && !onAsk(osText().wd("data", "Replace every field with those of") + " " +
                        importBut->filename() + "?"))
      return;
    std::string refused;
    if (!importFields(importBut->filename(), &refused))
      yo(err());
    else if (!refused.empty())
      yo(refused);
  }
}

void TattPanel::Paint(Tcanvas& canvas) {
  canvas.Brush.Color = TColor(appState().dlgColour);
  canvas.Brush.Style = bsSolid;
  canvas.FillRect(ClientRect());
  canvas.Font.Name = osScreen().fontname();
  canvas.Font.SetSize(osScreen().fontsize());
  canvas.Font.Color = clBlack;
  canvas.Brush.Style = bsClear;
  canvas.TextOut(osScreen().gp(4), osScreen().gp(4),
                 osText().wd("data", "The following fields will be displayed as"));
  canvas.TextOut(osScreen().gp(4), osScreen().gp(16),
                 osText().wd("data", "attributes for new objects in new projects"));
  canvas.TextOut(osScreen().gp(4), osScreen().gp(31),
                 osText().wd("data", "System-defined fields for objects"));
  if (addbut)
    canvas.TextOut(osScreen().gp(4), addbut->Top() - osScreen().gp(15),
                   osText().wd("data", "User-defined fields"));
  TZQcontrol::Paint(canvas);
}

} // namespace korvane
