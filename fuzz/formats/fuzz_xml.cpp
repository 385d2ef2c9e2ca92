// The streaming XML tokenizer on arbitrary bytes, with a small token cap so
// that the cap's path is reached. Every token's attributes and levels are
// asked for; the level stack never holds more entries than start tags read.
// Round trip: every attribute value and content text, escaped and decoded
// again, gives itself back.
#include <cstdio>
#include <string>

#include "formats/r_xmlLite.h"
#include "fuzz/common/fuzz_common.h"

using namespace korvane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = (fuzz::setUp(), true);
  (void)ready;
  const std::string& file = fuzz::inputFile(data, size, ".xml");
  TxmlLite x;
  x.maxToken = 4096;
  if (!x.setname(file)) fuzz::fail("the input file does not open", x.err());
  std::string s;
  size_t starts = 0;
  while (x.readNext(s)) {
    if (x.xmlType() == xml_Start) ++starts;
    if (size_t(x.currentLevel()) > starts) fuzz::fail("more levels than start tags", s);
    (void)x.dotLevel(0);
    for (const std::string& a : x.attributes()) {
      const size_t eq = a.find('=');
      if (eq == std::string::npos) fuzz::fail("an attribute line without '='", a);
      const std::string v = a.substr(eq + 1);
      const std::string back = xmlDecodeText(xmlEscape(v));
      if (back != v) fuzz::fail("an escaped attribute value does not decode to itself", v, back);
    }
    if (x.xmlType() == xml_Content && !x.cdata()) {
      const std::string back = xmlDecodeText(xmlEscape(s));
      if (back != s) fuzz::fail("an escaped text does not decode to itself", s, back);
    }
  }
  if (x.failed() && x.err().empty()) fuzz::fail("a failed read without a cause", file);
  return 0;
}
