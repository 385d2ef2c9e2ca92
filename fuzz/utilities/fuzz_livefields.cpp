// User fields of the live layer as the Default live layer attributes panel
// reads and writes them: any bytes split into a settings text, a field name,
// a default value and a type; the field written over the text (appended, or
// in place of one of its fields) is either refused, leaving the text as it
// was, or reads back equal after the text is written and read again, every
// other line of every section unchanged. The settings text is also taken as
// a project file whose fields are imported.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/r_ini.h"
#include "fuzz/common/fuzz_common.h"
#include "utilities/tabs/r_attPanel.h"

using namespace korvane;

namespace {

// Every line of every section, the line at `skip` of "live" left out.
std::vector<std::string> liveFieldsLines(TZQini& ini, int32_t skip) {
  std::vector<std::string> out;
  const TiniLines* live = ini.getSection("live"); // names match in any letter case
  for (const TiniSection& sec : ini.sections()) {
    out.push_back("[" + sec.name + "]");
    for (int32_t i = 0; i < sec.lines->count(); ++i)
      if (!(sec.lines.get() == live && i == skip)) out.push_back((*sec.lines)[i]);
  }
  return out;
}

std::string liveFieldsText(const TliveField& f) {
  return f.name + "|" + std::to_string(f.type) + "|" + (f.visible ? "1" : "0") + "|" +
         std::to_string(f.width) + "|" + f.def;
}

std::string liveFieldsPart(const std::string& all, size_t& from) {
  const size_t end = all.find('\0', from);
  std::string part = all.substr(from, end == std::string::npos ? std::string::npos : end - from);
  from = end == std::string::npos ? all.size() : end + 1;
  return part;
}

// The settings text taken as a project file whose fields are imported: every
// user field that lands is one the new-field dialog would take, reads back
// the same from the written file, and the other lines stay.
void liveFieldsImport(TZQini& project) {
  auto target = TZQini::fromText("[live]\nzq=1\nfield:old=integer,yes,80,0\n[other]\na=b\n");
  if (!target) fuzz::fail("fixed text not readable", "");
  std::string refused;
  if (!importLiveFields(*target, project, refused)) fuzz::fail("import failed", "");
  const std::vector<TliveField> got = readLiveFields(*target);
  std::vector<std::string> names;
  for (const TliveField& g : got) {
    if (!liveFieldNameError(g.name, names).empty()) fuzz::fail("imported a refused name", g.name);
    if (!liveFieldDefaultError(g.def).empty()) fuzz::fail("imported a refused default", g.def);
    names.push_back(g.name);
  }
  auto again = TZQini::fromText(target->asText());
  if (!again) fuzz::fail("imported text not readable", target->asText());
  const std::vector<TliveField> back = readLiveFields(*again);
  if (back.size() != got.size()) fuzz::fail("imported fields lost in the file", target->asText());
  for (size_t i = 0; i < got.size(); ++i)
    if (liveFieldsText(back[i]) != liveFieldsText(got[i]))
      fuzz::fail("imported field read back differently", liveFieldsText(got[i]),
                 liveFieldsText(back[i]));
  if (target->readString("live", "zq", "") != "1" || target->readString("other", "a", "") != "b")
    fuzz::fail("an import changed other lines", target->asText());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = (fuzz::setUp(), true);
  (void)ready;
  if (size < 2 || size > 1 << 15) return 0;
  const uint8_t op = data[0];
  const std::string all(reinterpret_cast<const char*>(data + 1), size - 1);
  size_t at = 0;
  const std::string text = liveFieldsPart(all, at);
  TliveField f;
  f.name = liveFieldsPart(all, at);
  f.def = liveFieldsPart(all, at);
  // Text, integer, yes/no, real and date, then two the panel does not offer.
  static const int32_t types[] = {1, 3, 5, 6, 9, 0, 11};
  f.type = types[op % 7];
  f.visible = (op & 8) == 0;
  f.width = (op & 16) ? 0 : 40 + op;
  auto ini = TZQini::fromText(text);
  if (!ini) return 0;
  const std::vector<TliveField> before = readLiveFields(*ini);
  const std::string textBefore = ini->asText();
  liveFieldsImport(*ini);
  // Odd ops write over an existing field, by the order its line stands in.
  std::string replacing;
  int32_t replaced = -1;
  if ((op & 1) && !before.empty()) {
    replaced = int32_t((op >> 5) % before.size());
    replacing = before[size_t(replaced)].name;
    // A name held twice: the first line of it is the one written over.
    while (replaced > 0 && before[size_t(replaced - 1)].name == replacing) --replaced;
    for (int32_t i = 0; i < replaced; ++i)
      if (before[size_t(i)].name == replacing) replaced = i;
    if (replacing.empty()) replaced = -1; // a nameless line: the write appends
  }
  // The line written over, found as the panel finds it.
  int32_t line = -1;
  if (TiniLines* live = ini->getSection("live"); live && !replacing.empty()) {
    const std::string key = "field:" + replacing + "=";
    for (int32_t i = 0; i < live->count() && line < 0; ++i)
      if ((*live)[i].compare(0, key.size(), key) == 0) line = i;
  }
  const std::vector<std::string> linesBefore = liveFieldsLines(*ini, line);
  std::string why;
  if (!writeLiveField(*ini, f, replacing, why)) {
    if (why.empty()) fuzz::fail("refused without a cause", f.name);
    if (ini->asText() != textBefore)
      fuzz::fail("a refused field changed the text", textBefore, ini->asText());
    return 0;
  }
  // The fields now: the written one in its place, the others as they were.
  const std::vector<TliveField> after = readLiveFields(*ini);
  const size_t at2 = replaced >= 0 ? size_t(replaced) : before.size();
  if (after.size() != before.size() + (replaced >= 0 ? 0 : 1))
    fuzz::fail("field count changed", std::to_string(before.size()), std::to_string(after.size()));
  TliveField w = f;
  if (w.width <= 0) w.width = after[at2].width;
  if (liveFieldsText(w) != liveFieldsText(after[at2]))
    fuzz::fail("field read back differently", liveFieldsText(w), liveFieldsText(after[at2]));
  for (size_t i = 0; i < after.size(); ++i) {
    if (i == at2) continue;
    const TliveField& o = before[i < at2 || replaced >= 0 ? i : i - 1];
    if (liveFieldsText(o) != liveFieldsText(after[i]))
      fuzz::fail("another field changed", liveFieldsText(o), liveFieldsText(after[i]));
  }
  // Written to its file and read again, the field reads the same.
  auto again = TZQini::fromText(ini->asText());
  if (!again) fuzz::fail("written text not readable", ini->asText());
  bool found = false;
  for (const TliveField& g : readLiveFields(*again))
    if (g.name == w.name) {
      if (liveFieldsText(g) != liveFieldsText(w))
        fuzz::fail("field read back differently from the file", liveFieldsText(w),
                   liveFieldsText(g));
      found = true;
      break;
    }
  if (!found) fuzz::fail("field lost in the file", ini->asText());
  // Every other line unchanged: the line written over (or the appended one) aside.
  TiniLines* live = ini->getSection("live");
  std::vector<std::string> a = liveFieldsLines(*ini, line >= 0 ? line : live->count() - 1);
  std::vector<std::string> b = linesBefore;
  if (line < 0 && a.size() == b.size() + 1 && a.back() == "[live]") a.pop_back();
  if (a != b) fuzz::fail("other lines changed", textBefore, ini->asText());
  return 0;
}
