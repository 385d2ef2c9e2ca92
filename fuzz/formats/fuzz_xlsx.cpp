// Workbooks on arbitrary bytes. The first byte chooses the form: even, the
// rest is the archive itself; odd, the rest is four parts (fuzz::takePart:
// the workbook part, its relationships, the shared strings, the first
// worksheet) packed here into an archive, so that the XML of each part is
// fuzzed rather than the deflate stream. Every sheet is loaded, each cell
// read, the sheets listed, a loaded sheet saved as CSV, and the workbook
// read again.
#include <string>
#include <vector>

#include "drawing/r_Data.h"
#include "foundation/r_zip.h"
#include "formats/r_xlsx.h"
#include "fuzz/common/fuzz_common.h"

using namespace korvane;

namespace {

void put(const std::string& name, const std::string& bytes) {
  fuzz::writeFile(name, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::setUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 1 << 20) return 0;
  const bool packed = data[0] & 1;
  ++data, --size;
  std::string file;
  if (packed) {
    const std::string& base = fuzz::inputFile(data, 0, ".part");
    const char* names[] = {"xl/workbook.xml", "xl/_rels/workbook.xml.rels", "xl/sharedStrings.xml",
                           "xl/worksheets/sheet1.xml"};
    TStrings list;
    for (int i = 0; i < 4; i++) {
      const std::string part = i < 3 ? fuzz::takePart(data, size)
                                     : std::string(reinterpret_cast<const char*>(data), size);
      const std::string name = base + std::to_string(i);
      put(name, part);
      list.push_back(name + "|" + names[i]);
    }
    file = base + ".xlsx";
    Tzip z;
    if (!z.zipList(list, file)) return 0;
  } else {
    file = fuzz::inputFile(data, size, ".xlsx");
  }
  TxlsxRead r(file);
  std::vector<std::string> names;
  TxlsxRead::getSheets(file, names);
  if (names.size() != r.sheets().size()) fuzz::fail("getSheets and the reader differ", "", "");
  for (size_t s = 0; s < r.sheets().size() && s < 4; s++) {
    r.setSheet(r.sheets()[s]);
    if (!r.columns()) continue;
    for (int32_t row = 0; row < r.records() && row < 200; row++)
      for (int32_t c = 0; c < r.columns()->getcount(); c++) r.getItem(c, row);
    if (r.records() > 0) r.setItem(0, 0, "x");
    r.saveToCsv(file + ".csv");
  }
  // read again beside the loaded table, which stays when that fails
  const bool had = r.columns() != nullptr;
  if (!r.refreshFromOriginal() && had && !r.columns())
    fuzz::fail("a failed refresh lost the loaded table", "", "");
  return 0;
}
