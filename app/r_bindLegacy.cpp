// The older style engine's links into the program (see r_bindLegacy.h).
#include "app/r_bindLegacy.h"

#include "styles/legacy/r_legacyStyleMan.h"
#include "ui/controls/r_edit_colour.h"

namespace korvane {

void bindLegacyHooks() {
  legacyColours.makeStyleman = [] { r_style::styleman(); };
  legacyColours.colourFromName = [](const std::string& text, int32_t& colour, int32_t& tint) {
    return r_style::styleman().colourFromName(text, colour, tint);
  };
  legacyColours.lastcolour = [] {
    const r_style::TstyleMan* man = r_style::stylemanIfMade();
    return man ? man->lastcolour : -1;
  };
}

} // namespace korvane
