// Tdbf extracts and CSV export, and the replacing of whole files by a save
// by rename.
#include <cstdio>
#include <vector>

#include "platform/core/pl_save.h"
#include "storage/r_dbase.h"
#include "storage/r_dbase_internal.h"

namespace korvane {

namespace {

std::string csvField(const std::string& v) {
  if (v.find_first_of(",\"\r\n") == std::string::npos) return v;
  std::string r = "\"";
  for (char c : v) r += c == '"' ? std::string("\"\"") : std::string(1, c);
  return r + "\"";
}

} // namespace

bool replaceFileAtomically(const std::string& target, const std::string& bytes) {
  std::string why;
  return platform::saveFileBytes(target, bytes, why);
}

bool Tdbf::makeExtractFromRowNumbers(const std::string& target, const TiList& rows) {
  setproc("makeExtractFromRowNumbers");
  ProcGuard g(*this);
  if (!f) {
    seterr("no table");
    return g.fail();
  }
  std::string bytes(headersize, '\0');
  if (!readAt(0, bytes.data(), bytes.size())) {
    seterr("header");
    return g.fail();
  }
  std::string rec(size_t(recordsize), '\0');
  for (int32_t r : rows) {
    if (r < 0 || r >= actualrows ||
        !readAt(int64_t(headersize) + int64_t(r) * recordsize, rec.data(), rec.size())) {
      seterr("row " + std::to_string(r) + " is not a record");
      return g.fail();
    }
    bytes += rec;
  }
  const uint32_t n = uint32_t(rows.size());
  for (int i = 0; i < 4; ++i) bytes[size_t(4 + i)] = char(uint8_t(n >> (8 * i)));
  // a code page named by a ".cpg" file goes with the extract
  const bool needCpg = bytes[29] == 0;
  if ((needCpg && !replaceFileAtomically(cpgFileOf(target), cpgName(fcodepage) + "\n")) ||
      !replaceFileAtomically(target, bytes)) {
    seterr("cannot write " + target);
    return g.fail();
  }
  return true;
}

bool Tdbf::saveAsCSV(const std::string& target, bool includeheader, const TiList& rows) {
  setproc("saveAsCSV");
  ProcGuard g(*this);
  std::string out;
  auto line = [&out](const TStrings& items) {
    for (size_t i = 0; i < items.size(); ++i) out += (i ? "," : "") + csvField(items[i]);
    out += "\r\n";
  };
  if (includeheader && getcols() > 0) {
    TStrings names;
    for (int32_t c = 0; c < getcols(); ++c) names.push_back(ColumnName(c));
    line(names);
  }
  auto row = [&](int32_t r) {
    TStrings cells;
    for (int32_t c = 0; c < getcols(); ++c) cells.push_back(getString(c, r));
    line(cells);
  };
  if (rows.empty())
    for (int32_t r = 0; r < actualrows; ++r) row(r);
  else
    for (int32_t r : rows)
      if (r >= 0 && r < actualrows) row(r);
  if (!replaceFileAtomically(target, out)) {
    seterr("cannot write " + target);
    return g.fail();
  }
  return true;
}

} // namespace korvane
