#pragma once
// Helpers shared by the tool palette's sources: the option keys' defaults,
// read from the same table the tools read, and small geometry helpers.
#include <cstdint>
#include <string>

#include "foundation/r_messages.h"
#include "foundation/r_object.h"

namespace korvane {

class TZQini;

namespace toolpick {

// The default text of a key of the tool options file (group "options" unless
// told); empty for a key the table does not hold.
std::string keyDefault(const std::string& key, const std::string& group = "options");
// A yes/no key of group "options" with the tool's default.
bool readYes(const TZQini& ini, const std::string& key);
void writeYes(TZQini& ini, const std::string& key, bool value);
// A number key of group "options", written with up to six decimals.
void writeNumber(TZQini& ini, const std::string& key, double value);
double readNumber(const TZQini& ini, const std::string& key);
int32_t readInt(const TZQini& ini, const std::string& key, const std::string& group = "options");
// A number written with up to `decimals` places, trailing zeros dropped.
std::string numberText(double v, int32_t decimals);
// Reads a number with '.' or ',' as the decimal point; false when the whole
// text is not one.
bool parseNumber(const std::string& text, double& v);
bool inRect(const TRect& r, int32_t x, int32_t y);
// Points of the tool buttons' captions: the menu rows' size. At the 7 design
// points below it one-colour glyphs lose strokes (the hook of "J", the arcs
// of "C").
int32_t toolCaptionPoints();

} // namespace toolpick
} // namespace korvane
