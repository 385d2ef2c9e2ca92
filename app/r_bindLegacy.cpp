// The older style engine's links into the program (see r_bindLegacy.h).
#include "app/r_bindLegacy.h"

#include "app/OxbelMain.h"
#include "project/r_macro.h"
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

void bindLegacyForm(TOxbelForm& form) {
  form.styleSetMacro = [&form](TmacroRec& mr) {
    r_style::TstyleSetMan& man = r_style::styleSetMan();
    // The block's lines as written: the uids and keys of the command.
    const TStrings lines = form.macro ? form.macro->raw : TStrings{};
    const bool ok = man.Macro(mr.command, lines, mr.filename);
    form.macroCause = ok ? std::string() : "\"edit style\" failed: " + man.ferr;
    return ok;
  };
}

} // namespace korvane
