// Data-link texts on arbitrary bytes, against tables in a folder of the
// private home: a settings file whose groups hold link texts ("external
// data") read as the program reads a layer's link, or, when the input is no
// settings text, its first line read as a link text against that file's
// folder. A link that was read writes a text that reads back to the same link
// and writes the same text again. Texts naming a path of their own (a '/' or
// '\') are left out, so that nothing outside the private folder is opened.
// A section "live field options" of the input goes to the column settings
// file, and the live layer's link read from a project in the documents
// folder: the field options it reads write lines that read back the same.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "foundation/r_base.h"
#include "fuzz/common/fuzz_common.h"
#include "storage/r_File.h"
#include "storage/r_dataLinks.h"
#include "storage/r_dbase.h"

using namespace korvane;

namespace {

std::string folder; // the tables and the settings file

// The text with every byte outside printable ASCII as \xNN.
std::string shown(const std::string& s) {
  std::string out;
  char hex[8];
  for (unsigned char c : s) {
    if (c >= 0x20 && c < 0x7F) {
      out += char(c);
    } else {
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    }
  }
  return out;
}

void linkFail(const char* what, const std::string& a, const std::string& b) {
  std::fprintf(stderr, "%s:\n  %s\n  %s\n", what, shown(a).c_str(), shown(b).c_str());
  std::abort();
}

void table(const std::string& name) {
  TdbfMake m;
  m.add("code", 'C', 6, 0);
  m.add("name", 'C', 10, 0);
  m.add("n", 'N', 4, 0);
  if (!m.save(folder + name)) std::abort();
  Tdbf t;
  t.setfname(folder + name);
  const char* rows[][2] = {{"A1", "Ash"}, {"b2", "Birch"}, {"C3", "Cedar"}, {"a1", "again"}};
  for (auto& row : rows) {
    const int32_t r = t.addrow();
    t.setStringValue(0, r, row[0]);
    t.setStringValue(1, r, row[1]);
    t.setIntegerValue(2, r, r);
  }
}

// The link's text reads back to a link that writes the same text.
void checkRoundTrip(TdataLinkLite& link, TZQini& settings) {
  const std::string text = link.saveToStr(&settings);
  if (text.empty()) return;
  TdataLinkLite back;
  back.doLoadFromStr(text, &settings);
  const std::string again = back.saveToStr(&settings);
  if (again != text) linkFail("a link text reads back otherwise", text, again);
  if (back.serialOrder() != link.serialOrder() || back.idList != link.idList)
    linkFail("a link reads back with other keys", text, again);
  for (int32_t r = 0; r < 6; ++r) {
    back.getValue(r, 1);
    back.getValueOfKey(link.idList.empty() ? "a1" : link.idList[0], 1);
  }
}

// The live layer's field options kept in the column settings file: read
// with the link, written back and read again, they are the same.
void checkLiveFieldOptions(TZQini& input) {
  TiniLines* own = input.getSection("live field options");
  if (!own) return;
  TZQini& data = createRecent().dataSettings();
  const TStrings lines = own->strings();
  data.WriteSection("live field options", &lines);
  TZQini project;
  project.setname(createOs().documents + "live.geo");
  Tcolumns columns;
  columns.Add(ftString, "kind");
  columns.Add(ftInteger, "count");
  TdataLinkLite link;
  link.loadfromIni("live", project, &columns);
  const TStrings first = link.fieldOptions;
  link.saveToIni("live", project, &columns);
  TdataLinkLite back;
  back.loadfromIni("live", project, &columns);
  std::string a, b;
  for (const auto& l : first) a += l + "\n";
  for (const auto& l : back.fieldOptions) b += l + "\n";
  if (a != b) linkFail("live field options read back otherwise", a, b);
  project.changed = false;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::setUp();
  folder = std::string(std::getenv("HOME")) + "/tables/";
  createOs().MakeDirectory(folder);
  createOs().documents = folder;
  table("roads.dbf");
  table("a, b.dbf");
  const std::string csv = "code,name\r\nA1,Ash\r\n\"b,2\",\"Bir\"\"ch\"\r\n";
  fuzz::writeFile(folder + "roads.csv", reinterpret_cast<const uint8_t*>(csv.data()), csv.size());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  if (text.find_first_of("/\\") != std::string::npos) return 0;
  const std::string file = folder + "link.ini";
  fuzz::writeFile(file, data, size);
  TZQini settings(file, true);
  if (settings.valid) {
    TStrings groups;
    for (const TiniSection& s : settings.sections()) groups.push_back(s.name);
    for (size_t i = 0; i < groups.size() && i < 4; ++i) {
      TdataLinkLite link;
      Tcolumns columns;
      link.loadfromIni(groups[i], settings, &columns);
      checkRoundTrip(link, settings);
    }
    checkLiveFieldOptions(settings);
    return 0;
  }
  TdataLinkLite link;
  link.doLoadFromStr(text.substr(0, text.find('\n')), &settings);
  checkRoundTrip(link, settings);
  if (link.data) {
    link.setInternal("col_caption");
    link.setExternal("");
    checkRoundTrip(link, settings);
    link.setSerial(true);
    checkRoundTrip(link, settings);
  }
  return 0;
}
