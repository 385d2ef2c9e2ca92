// Function-key bindings: getkey, setkey, getname, getoptions, loadfromIni
// and saveToIni.
#include "project/r_fkeys.h"

#include "foundation/r_ini.h"
#include "foundation/r_object.h"
#include "foundation/r_os_text.h"

namespace korvane {

Tfkey* fkeys = nullptr;

namespace {

struct TfkeyAction {
  int32_t action;
  const char* term; // looked up in the wording group "system"
};

constexpr TfkeyAction kFkeyActions[] = {
    {0, "none"},
    {1, "save project"},
    {2, "save live layer"},
    {3, "project styles editor"},
    {4, "live layer attributes editor"},
    {5, "place marker"},
    {6, "pan to cursor"},
    {7, "redraw"},
    {8, "copy selection to live layer"},
    {1006, "polygon tool"},
    {1007, "line tool"},
    {1008, "point tool"},
    {1012, "edit tool"},
    {1016, "cutter tool"},
    {1021, "select tool"},
    {1056, "join_tool"},
};

// The bindings of F1 to F6 when the settings hold no section.
constexpr int32_t kFkeyDefaults[] = {1, 3, 4, 5, 6, 7};

} // namespace

int32_t Tfkey::getkey(int32_t key) const {
  return key >= 1 && key <= 12 ? a[size_t(key)] : 0;
}

void Tfkey::setkey(int32_t key, int32_t action) {
  if (key >= 1 && key <= 12) a[size_t(key)] = action;
}

std::string Tfkey::getname(int32_t action) {
  for (const TfkeyAction& f : kFkeyActions)
    if (f.action == action) return osText().wd("system", f.term);
  return "";
}

void Tfkey::getoptions(TidStrings& list) {
  list.clear();
  auto offer = [&list](int32_t action) {
    const std::string caption = getname(action);
    if (!caption.empty()) osText().addListID(list, caption, action);
  };
  for (int32_t i = 0; i <= 20; ++i) offer(i);
  for (int32_t i = 1000; i <= 1060; ++i) offer(i);
}

void Tfkey::loadfromIni(TZQini& ini, const std::string& group) {
  if (!ini.sectionExists(group)) {
    for (size_t k = 0; k < std::size(kFkeyDefaults); ++k) a[k + 1] = kFkeyDefaults[k];
    return;
  }
  for (int32_t k = 1; k <= 12; ++k)
    a[size_t(k)] = ini.readInteger(group, "F" + std::to_string(k), 0);
}

void Tfkey::saveToIni(TZQini& ini, const std::string& group) const {
  ini.getOrCreateSection(group);
  ini.ClearSection(group);
  bool any = false;
  for (int32_t k = 1; k <= 12; ++k)
    if (a[size_t(k)] != 0) {
      ini.writeInteger(group, "F" + std::to_string(k), a[size_t(k)]);
      any = true;
    }
  // The settings file drops empty sections when saved, and a missing section
  // brings the defaults back: a table with no binding keeps its section
  // through one explicit "F1=0".
  if (!any) ini.writeInteger(group, "F1", 0);
}

} // namespace korvane
