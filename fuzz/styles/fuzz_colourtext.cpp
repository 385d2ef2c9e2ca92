// Legacy colour texts on arbitrary bytes: read with and without the grey
// switch, the tint held to a colour of 24 bits (or none), and a colour
// written as a text reading back as the same colour and tint.
#include <string>

#include "fuzz/common/fuzz_common.h"
#include "styles/legacy/r_legacyColour.h"

using namespace korvane;
using namespace korvane::r_style;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::setUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  for (bool grey : {false, true}) {
    int32_t colour = 0, tint = 0;
    if (!legacyColourFromName(text, colour, tint, grey)) fuzz::fail("read", text);
    const int32_t tinted = legacyTinted(colour, tint);
    if (colour == -1 ? tinted != -1 : (tinted < 0 || tinted > 0xFFFFFF))
      fuzz::fail("tinted colour out of range", text);
    if (grey && colour != -1 && colour >= 0 && colour <= 0xFFFFFF &&
        (colour & 0xFF) != ((colour >> 8) & 0xFF))
      fuzz::fail("grey colour with two channels", text);
    // The value-and-tint text of what was read reads back the same.
    Tcolour c;
    c.setColour(colour, tint);
    int32_t colour2 = 0, tint2 = 0;
    legacyColourFromName(c.getS(), colour2, tint2);
    // "No colour" is written without its tint.
    if (colour2 != colour || (colour != -1 && tint2 != tint))
      fuzz::fail("text round trip", text, c.getS());
  }
  return 0;
}
