// EPSG look-ups from outside text: a code read from the text's first line
// (records, names, support, WKT and conversions from the generated database,
// left out when this build has none), the text as WKT parsed into parameter
// lines and read as a record, and the text as a display name read into codes,
// which must read back from the name written for the code.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "coords/r_LL.h"
#include "foundation/r_object.h"
#include "foundation/r_os_numbers.h"
#include "foundation/r_os_text.h"
#include "fuzz/common/fuzz_common.h"

using namespace korvane;

namespace {
Tepsg2* epsg = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::setUp();
  osNumbers().decimalseparator = ".";
  const std::string db = fuzz::buildFile("epsg.db");
  FILE* f = std::fopen(db.c_str(), "rb");
  if (f) {
    std::fclose(f);
    epsgDatabasePath() = db;
    epsg = new Tepsg2(db);
  } else {
    std::fprintf(stderr, "no %s: the look-ups in the database are left out\n", db.c_str());
    epsgDatabasePath() = "/nonexistent/epsg.db";
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 8192) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::string line = text.substr(0, text.find('\n'));

  if (epsg) {
    const int32_t code = osNumbers().StrToInt(osText().Trim(line));
    TProjParams p(false);
    epsg->includeUK = !line.empty() && line.back() == ' ';
    epsg->getPP(p, code);
    epsg->EPSGname(code);
    epsg->codeExists(code);
    epsg->supported(code);
    epsg->getWKT(code);
    epsg->setEPSG(code);
    double x = 0, y = 0, lon = 0, lat = 0;
    epsg->getXY(-1.5, 52.5, x, y);
    epsg->getLL(x, y, lon, lat);
    epsg->supported(line);
  }
  Tepsg2::projCode(line);

  TStrings list;
  Tepsg2::WKTtoList(text, list);
  if (epsg) {
    TProjParams p(false);
    std::string method = osNumbers().ReadS(list, "projection", "");
    if (method.size() >= 2 && method.front() == '"' && method.back() == '"')
      method = method.substr(1, method.size() - 2);
    epsg->getPP(p, method, list);
  }

  int32_t type = -1, code = 0;
  projCode(line, type, code);
  if (code > 0) {
    const std::string name = projString(type, code);
    int32_t type2 = -1, back = 0;
    projCode(name, type2, back);
    if (back != code) {
      std::fprintf(stderr, "code %d written as \"%s\" reads as %d\n", code, name.c_str(), back);
      std::abort();
    }
  }
  return 0;
}
