// Legacy style sets on arbitrary settings text: read, every style resolved,
// written, and read again with the same uids, types and lines.
#include <string>

#include "foundation/r_ini.h"
#include "fuzz/common/fuzz_common.h"
#include "styles/legacy/r_legacyStyleDef.h"
#include "styles/legacy/r_legacyStyleMan.h"
#include "styles/legacy/r_legacyStyleSet.h"

using namespace korvane;
using namespace korvane::r_style;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::setUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536) return 0;
  std::unique_ptr<TZQini> ini =
      TZQini::fromText(std::string(reinterpret_cast<const char*>(data), size));
  if (!ini) return 0;
  Tstylesetrec set;
  set.loadFromFile(*ini);
  if (set.changed) fuzz::fail("reading marked the set changed", "");
  Tstyledef sd;
  for (int32_t i = 0; i < set.getcount() && i < 64; ++i) {
    set.resolvedLines(i, {"a=b"});
    // Resolved into a definition, listed and applied again.
    if (!set.getStyleDef(sd, i, TStrings{})) fuzz::fail("style not resolved", std::to_string(i));
    const TStrings lines = sd.getResolved();
    Tstyledef again;
    again.ssr = &set;
    again.setProperties(lines);
    for (const std::string& l : lines) styleman().PropertyType(l.substr(0, l.find('=')));
  }
  set.apply(6, 0);
  if (set.changed) fuzz::fail("resolving marked the set changed", "");
  TZQini out;
  set.savetofile(out);
  Tstylesetrec again;
  again.loadFromFile(out);
  if (again.getcount() != set.getcount())
    fuzz::fail("style count", std::to_string(set.getcount()), std::to_string(again.getcount()));
  for (int32_t i = 0; i < set.getcount(); ++i) {
    const Tstylerec& a = *set.list[size_t(i)];
    const Tstylerec& b = *again.list[size_t(i)];
    if (a.uid != b.uid || a.obType != b.obType || a.globalUid != b.globalUid)
      fuzz::fail("uid, type or identity", a.uid, b.uid);
    if (a.a != b.a) {
      std::string x, y;
      for (const std::string& l : a.a) x += l + " | ";
      for (const std::string& l : b.a) y += l + " | ";
      fuzz::fail("lines", x, y);
    }
  }
  return 0;
}
