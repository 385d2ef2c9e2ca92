// Tdbf extracts and CSV export.
#include <cstdio>
#include <vector>

#include "storage/r_dbase.h"

namespace korvane {

namespace {

std::string csvField(const std::string& v) {
  if (v.find_first_of(",\"\r\n") == std::string::npos) return v;
  std::string r = "\"";
  for (char c : v) r += c == '"' ? std::string("\"\"") : std::string(1, c);
  return r + "\"";
}

// Writes `bytes` to `target` through a temporary file beside it.
bool replaceFile(const std::string& target, const std::string& bytes) {
  const std::string tmp = target + ".kvtmp";
  std::FILE* out = std::fopen(tmp.c_str(), "wb");
  bool ok = out && std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
  if (out && std::fclose(out) != 0) ok = false;
  ok = ok && std::rename(tmp.c_str(), target.c_str()) == 0;
  if (!ok) std::remove(tmp.c_str());
  return ok;
}

} // namespace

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
  if (!replaceFile(target, bytes)) {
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
  if (!replaceFile(target, out)) {
    seterr("cannot write " + target);
    return g.fail();
  }
  return true;
}

} // namespace korvane
