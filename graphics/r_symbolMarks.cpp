// The symbol-mark table: the marks drawn in the two symbol fonts, as the
// Unicode symbols of the same meaning.
#include "graphics/r_symbolMarks.h"

namespace korvane {

namespace {

struct TmarkRow {
  bool webdings;
  char16_t code;
  const char* text;
  bool pictograph; // Symbola, else DejaVu Sans
};

constexpr TmarkRow kMarks[] = {
    // Wingdings
    {false, 0x00B0, "\u25C6", false},    // diamond
    {false, 0x00CA, "\U0001F4C2", true}, // load: open folder
    {false, 0x00C3, "\U0001F4BE", true}, // save: floppy disk
    {false, 0x00C5, "\u27F2", false},    // revert: anticlockwise arrow
    {false, '0', "\U0001F4C1", true},    // file: folder
    {false, '3', "\U0001F4CB", true},    // token: clipboard of texts
    {false, 0x00F8, "\U0001F5CB", true}, // new: empty document
    {false, 0x00C4, "\u2B07", false},    // download
    {false, 0x00C7, "\u2B06", false},    // upload, link
    {false, 0x00FD, "\u2612", false},    // delete: ballot box with x
    {false, '&', "\U0001F56E", true},    // book
    {false, 0x00FE, "\u2611", false},    // checked box
    {false, 0x00A8, "\u2610", false},    // empty box
    {false, 0x00FC, "\u2714", false},    // tick
    {false, 0x00FB, "\u2718", false},    // cross
    {false, 0x00A4, "\u25C9", false},    // radio on
    {false, 0x00A1, "\u25CB", false},    // radio off
    {false, 0x006E, "\u25A0", false},    // various: filled square
    {false, 0x00A5, "\u25CE", false},    // radio various: bullseye
    // Wingdings characters a north point may show: stars and arrows
    {false, 0x0041, "\u270C", false}, // victory hand, the default character
    {false, 0x00AA, "\u2726", false}, // four-pointed star
    {false, 0x00AB, "\u2605", false}, // black star
    {false, 0x00AC, "\u2736", false}, // six-pointed star
    {false, 0x00AD, "\u2734", false}, // eight-pointed star
    {false, 0x00AE, "\u2739", false}, // twelve-pointed star
    {false, 0x00AF, "\u2735", false}, // pinwheel star
    {false, 0x00B1, "\u2316", true},  // position indicator
    {false, 0x00B2, "\u27E1", true},  // white concave-sided diamond
    {false, 0x00B5, "\u272A", false}, // circled white star
    {false, 0x00B6, "\u2730", false}, // shadowed white star
    {false, 0x00D5, "\u232B", false},
    {false, 0x00D6, "\u2326", false},
    {false, 0x00D7, "\u2B98", true},
    {false, 0x00D8, "\u2B9A", true},
    {false, 0x00D9, "\u2B99", true},
    {false, 0x00DA, "\u2B9B", true},
    {false, 0x00DB, "\u2B88", true},
    {false, 0x00DC, "\u2B8A", true},
    {false, 0x00DD, "\u2B89", true},
    {false, 0x00DE, "\u2B8B", true},
    {false, 0x00DF, "\U0001F868", true},
    {false, 0x00E0, "\U0001F86A", true},
    {false, 0x00E1, "\U0001F869", true},
    {false, 0x00E2, "\U0001F86B", true},
    {false, 0x00E3, "\U0001F86C", true},
    {false, 0x00E4, "\U0001F86D", true},
    {false, 0x00E5, "\U0001F86F", true},
    {false, 0x00E6, "\U0001F86E", true},
    {false, 0x00E7, "\U0001F878", true},
    {false, 0x00E8, "\U0001F87A", true},
    {false, 0x00E9, "\U0001F879", true},
    {false, 0x00EA, "\U0001F87B", true},
    {false, 0x00EB, "\U0001F87C", true},
    {false, 0x00EC, "\U0001F87D", true},
    {false, 0x00ED, "\U0001F87F", true},
    {false, 0x00EE, "\U0001F87E", true},
    {false, 0x00EF, "\u21E6", false},
    {false, 0x00F0, "\u21E8", false},
    {false, 0x00F1, "\u21E7", false},
    {false, 0x00F2, "\u21E9", false},
    {false, 0x00F3, "\u2B04", false},
    {false, 0x00F4, "\u21F3", false},
    {false, 0x00F5, "\u2B01", false},
    {false, 0x00F6, "\u2B00", false},
    {false, 0x00F7, "\u2B03", false},
    // Webdings
    {true, '3', "\u25C0", false},       // left
    {true, '4', "\u25B6", false},       // right
    {true, '5', "\u25B2", false},       // up
    {true, '6', "\u25BC", false},       // down
    {true, '9', "\u23EE", true},        // full left
    {true, ':', "\u23ED", true},        // full right
    {true, 'i', "\u2139", false},       // info
    {true, '~', "\u279C", false},       // go to
    {true, 'q', "\u27F3", false},       // refresh
    {true, ';', "\u23F8", true},        // pause
    {true, 0x00CA, "\U0001F5B6", true}, // print
    {true, '@', "\u2699", false},       // setup
    {true, 'H', "\U0001F3E0", true},    // home
    {true, 'r', "\u2716", false},       // close
    {true, 's', "\u2753", true},        // help
};

} // namespace

bool symbolMark(const std::string& symbolFont, char16_t code, TsymbolMark& out) {
  const bool web = symbolFont == "Webdings";
  if (!web && symbolFont != "Wingdings") return false;
  for (const TmarkRow& r : kMarks) {
    if (r.webdings == web && r.code == code) {
      out.text = r.text;
      out.face = r.pictograph ? "Symbola" : "DejaVu Sans";
      return true;
    }
  }
  return false;
}

} // namespace korvane
