#pragma once
// Control makers and value helpers the style editor pages share.
#include <cstdint>
#include <string>

namespace korvane {

class Tcontrol;
class TsliderLite;
class TcheckBox;
class TcolourButton;
class TstylePage;

namespace r_pageControls {

// A light slider of [min, max] with its step, decimals and units, its value
// written in a right margin of 40 design pixels; a change calls `handler`.
TsliderLite* slider(TstylePage* page, double min, double max, double step, int32_t dec,
                    const std::string& units, bool logarithmic);
TcheckBox* check(TstylePage* page, const std::string& caption);
TcolourButton* colour(TstylePage* page, const std::string& caption);
// The style model's colour of a button (0 for none) and back.
int32_t colourOf(const TcolourButton* b);
void showColour(TcolourButton* b, int32_t colour);
// The slider's position as stored hundredths, held within 32 bits.
int32_t sliderCode(const TsliderLite* s);

} // namespace r_pageControls
} // namespace korvane
