#pragma once
// Custom symbols made from other things: the outline of one font character
// traced into a drawing of polygons (`traceGlyph`), and the lines and
// polygons of a drawing scaled into the symbol frame -100..100 as a symbol
// definition (`symbolFromDrawing`). Both are shared by the custom symbol
// manager and the symbols-from-drawings utility. Main thread only.
#include <string>

namespace korvane {

class TgobArray;

// The character `character` (a code point; any plane) in `fontname` at 500
// points, bold and italic as asked, as polygon objects (type 6) in pixel
// units with y upwards, the glyph drawn at (0, 0) of a 1200 x 1200 frame.
// Rings nest by depth: rings at even depth are filled, each with the rings
// directly inside it as holes; rings at odd depth are only holes, so an
// island inside a hole is kept. A ring whose inside the glyph leaves blank
// (non-zero winding) is dropped. A missing family is served by its
// substitute. False, with the cause in `why`, when the font has no face or
// the character has no outline (a blank); `into` then holds no object.
bool traceGlyph(char32_t character, const std::string& fontname, bool bold, bool italic,
                TgobArray& into, std::string& why);

// The name a traced character's symbol gets: the font, ':' and the code in
// decimal ("Liberation Sans:79").
std::string glyphSymbolName(const std::string& fontname, char32_t character);

// The definition (without its leading code and '=') of a symbol named `name`
// made of the drawing's lines (their first part) and polygons (all rings,
// each after a marker point (-999, ring size)), each with line width 0.1,
// moved and scaled so that their extent is centred on the origin and its
// longer side spans -100..100. Other object types add nothing, and points
// that are not finite numbers are left out. The drawing is changed (its
// points are scaled). False, with the cause in `why`, when no line or
// polygon has an extent (none at all, or every point the same).
bool symbolFromDrawing(TgobArray& drawing, const std::string& name, std::string& definition,
                       std::string& why);

} // namespace korvane
