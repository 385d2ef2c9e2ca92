// Criteria files on arbitrary bytes: at most 200 criteria, each read into a
// criterion row of a drawing with three attribute columns (an unknown
// column is shown as missing, an unknown operator leaves "equals"), filled
// into the attribute filter and evaluated. Round trip: what is written back
// reads back as the same criteria.
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "drawing/r_Data.h"
#include "drawing/r_DataFilter.h"
#include "foundation/r_ini.h"
#include "fuzz/common/fuzz_common.h"
#include "platform/vcl/application.h"
#include "selection/ui/r_selCriteria.h"

using namespace korvane;

namespace {

TgobArray* drawing = nullptr;

std::vector<std::unique_ptr<TgobSelectItem>> readRows(TZQini& ini, bool& invert) {
  std::vector<std::unique_ptr<TgobSelectItem>> rows;
  TcriteriaFile file;
  std::string error;
  if (!readCriteriaFile(ini, file, error)) return rows;
  if (file.sections.size() > size_t(kMaxCriteria)) fuzz::fail("more than 200 criteria", error);
  invert = file.invert;
  for (const std::string& section : file.sections) {
    auto row = std::make_unique<TgobSelectItem>(nullptr);
    row->setG(drawing);
    row->loadfromini(ini, section, file.dotDecimals);
    rows.push_back(std::move(row));
  }
  return rows;
}

std::string describe(const std::vector<std::unique_ptr<TgobSelectItem>>& rows) {
  std::string s;
  for (const auto& r : rows) {
    const TselCriterion c = r->state();
    s += std::to_string(c.colIndex) + "|" + std::to_string(c.op) + "|" + std::to_string(c.option) +
         "|" + c.value + "|" + c.missingName + "\n";
  }
  return s;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::setUp();
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  Application().Initialize();
  drawing = new TgobArray;
  drawing->addColumn("name", "", ftString);
  drawing->addColumn("size", "", ftFloat);
  drawing->addColumn("flag", "", ftBoolean);
  for (int i = 0; i < 4; ++i) {
    const int32_t k = drawing->addPoint(i, i);
    drawing->getItem(k)->setcol(0, i % 2 ? "Wood" : "A,B");
    drawing->getItem(k)->setcol(1, i == 1 ? "1.5" : "3");
    drawing->getItem(k)->setcol(2, i == 2 ? "yes" : "no");
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 200000) return 0;
  const std::string& in = fuzz::inputFile(data, size, ".criteria");
  bool invert = false;
  std::vector<std::unique_ptr<TgobSelectItem>> rows;
  {
    TZQini ini(in, true);
    rows = readRows(ini, invert);
  }
  if (rows.empty()) return 0;
  TgobFilter filter(drawing);
  for (const auto& r : rows) {
    if (r->colIndex == manual_select || !r->missingName.empty()) continue;
    if (r->missingName.empty() && r->colIndex >= 0 && r->colIndex >= drawing->getColumns().count())
      fuzz::fail("a missing column taken for a present one", std::to_string(r->colIndex));
    TfilterItem* item = filter.add(r->colIndex);
    if (!r->apply(*item)) filter.a.pop_back();
  }
  filter.invert = invert;
  filter.search();

  // Written back and read again: the same criteria.
  const std::string out = in + ".out.criteria";
  std::vector<TgobSelectItem*> raw;
  for (const auto& r : rows) raw.push_back(r.get());
  std::string error;
  if (!saveCriteriaFile(out, raw, invert, error)) return 0;
  bool invert2 = false;
  TZQini again(out, true);
  const auto rows2 = readRows(again, invert2);
  if (invert2 != invert) fuzz::fail("invert", invert ? "yes" : "no", invert2 ? "yes" : "no");
  const std::string a = describe(rows), b = describe(rows2);
  if (a != b) fuzz::fail("criteria read back", a, b);
  return 0;
}
