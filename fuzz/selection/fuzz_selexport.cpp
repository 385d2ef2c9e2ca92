// Attribute exports of arbitrary selections: objects whose captions, ids
// and values come from the input (quotes, commas, line breaks, NUL, long
// texts, bytes that are not UTF-8) are exported as CSV and as dBase and read
// back with the program's own readers. Every row has the header's fields
// and each value reads back as written, or the export is refused with a
// reason; never a shifted column.
#include <cstdlib>
#include <string>
#include <vector>

#include "drawing/r_Data.h"
#include "formats/r_csv.h"
#include "foundation/r_os_files.h"
#include "foundation/r_os_text.h"
#include "fuzz/common/fuzz_common.h"
#include "platform/vcl/application.h"
#include "selection/ui/r_selPage.h"
#include "storage/r_dbase.h"

using namespace korvane;

namespace {

TactionPage* page = nullptr;

// Valid UTF-8 (no overlong forms, no surrogates) without NUL or CR: text a
// reader gives back byte for byte.
bool cleanText(const std::string& s) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const size_t n = s.size();
  for (size_t i = 0; i < n;) {
    const unsigned c = p[i];
    if (c == 0 || c == '\r') return false;
    size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (len == 0 || i + len > n) return false;
    unsigned cp = len == 1 ? c : len == 2 ? c & 0x1F : len == 3 ? c & 0x0F : c & 0x07;
    for (size_t k = 1; k < len; ++k) {
      if ((p[i + k] & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (p[i + k] & 0x3F);
    }
    static const unsigned least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < least[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += len;
  }
  return true;
}

// dBase pads text with blanks; its readers drop blanks and control bytes
// at either end as padding.
std::string trimRight(std::string s) {
  while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.pop_back();
  size_t k = 0;
  while (k < s.size() && static_cast<unsigned char>(s[k]) <= ' ') ++k;
  return s.substr(k);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::setUp();
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  Application().Initialize();
  page = new TactionPage(nullptr);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 100000) return 0;
  TgobArray g;
  g.addColumn("note", "", ftString);
  g.addColumn("count", "", ftInteger);
  struct Row {
    std::string caption, id, note, count;
  };
  std::vector<Row> rows;
  while (size > 0 && rows.size() < 16) {
    Row r;
    r.caption = fuzz::takePart(data, size);
    r.id = fuzz::takePart(data, size);
    r.note = fuzz::takePart(data, size);
    r.count = fuzz::takePart(data, size);
    rows.push_back(r);
  }
  if (rows.empty()) return 0;
  for (const Row& r : rows) {
    const int32_t type = r.caption.empty() ? o_point : (r.caption[0] & 1 ? o_line : o_text);
    Tgob* ob = g.getItem(g.add(type, Txyvalues{{0, 0}, {3, 4}}));
    ob->fcaption = r.caption;
    ob->fid = r.id;
    ob->dataList() = {r.note, r.count};
  }
  TgobArray sel;
  sel.owned = false;
  sel.a = g.a;
  sel.inheritColumns(g);
  page->fg = &sel;

  const std::string dir = osFiles().getTempDir();
  const std::string csv = dir + "export.csv";
  if (page->SaveAttributes(csv, true, nullptr)) {
    Tcsv reader;
    if (!reader.setFilename(csv)) fuzz::fail("the exported CSV cannot be read", reader.err());
    if (reader.records() != int32_t(rows.size()))
      fuzz::fail("CSV rows", std::to_string(rows.size()), std::to_string(reader.records()));
    if (reader.columns().count() != 8)
      fuzz::fail("CSV columns", "8", std::to_string(reader.columns().count()));
    for (int32_t i = 0; i < reader.records(); ++i) {
      const Row& r = rows[size_t(i)];
      const std::string want[] = {osText().Bartext(r.caption), r.id, r.note, r.count};
      const int32_t col[] = {1, 2, 6, 7};
      for (int k = 0; k < 4; ++k) {
        if (!cleanText(want[k])) continue;
        const std::string got = reader.getItem(col[k], i);
        if (got != want[k]) fuzz::fail("CSV value read back", want[k], got);
      }
    }
  } else if (page->lastError.empty()) {
    fuzz::fail("CSV export refused without a reason", csv);
  }

  const std::string dbf = dir + "export.dbf";
  if (page->SaveAttributes(dbf, true, nullptr)) {
    Tdbf table;
    table.setfname(dbf);
    if (!table.isOpen()) fuzz::fail("the exported table cannot be read", table.err());
    if (table.records() != int32_t(rows.size()))
      fuzz::fail("dBase rows", std::to_string(rows.size()), std::to_string(table.records()));
    if (table.getcols() != 8) fuzz::fail("dBase fields", "8", std::to_string(table.getcols()));
    for (int32_t i = 0; i < table.records(); ++i) {
      const Row& r = rows[size_t(i)];
      const std::string want[] = {osText().Bartext(r.caption), r.id, r.note};
      const int32_t col[] = {1, 2, 6};
      for (int k = 0; k < 3; ++k) {
        if (!cleanText(want[k])) continue;
        const std::string got = trimRight(table.getString(col[k], i));
        const std::string w = trimRight(want[k]);
        if (got != w) fuzz::fail("dBase value read back", w, got);
      }
    }
  } else if (page->lastError.empty()) {
    fuzz::fail("dBase export refused without a reason", dbf);
  }
  page->fg = nullptr;
  return 0;
}
