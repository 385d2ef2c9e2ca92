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
class TcomboBox;
class Tcanvas;
class Tbitmap;
class TmicroLibraryItem;
struct TRect;

namespace r_pageControls {

// A light slider of [min, max] with its step, decimals and units, its value
// written in a right margin of 40 design pixels; a change calls `handler`.
TsliderLite* slider(TstylePage* page, double min, double max, double step, int32_t dec,
                    const std::string& units, bool logarithmic);
// A drop-down list whose choice calls the page's handler.
TcomboBox* list(TstylePage* page);
TcheckBox* check(TstylePage* page, const std::string& caption);
TcolourButton* colour(TstylePage* page, const std::string& caption);
// The style model's colour of a button (0 for none) and back.
int32_t colourOf(const TcolourButton* b);
void showColour(TcolourButton* b, int32_t colour);
// The slider's position as stored hundredths, held within 32 bits.
int32_t sliderCode(const TsliderLite* s);

// A dotted mid-grey rule across the page at y.
void separator(Tcanvas& canvas, int32_t width, int32_t y);
// The preview every page draws: the background picture (when given) at the
// box's corner, then the bound style as an oval patch inside the box less 8
// design pixels, at the screen's pixels per millimetre. Nothing without the
// page's style engine or with an empty box.
void drawPreview(Tcanvas& canvas, TstylePage& page, Tbitmap* background, const TRect& box,
                 TmicroLibraryItem& style);
// The preview background of the resource folder, loaded once; none when the
// picture is missing or not one this program reads.
Tbitmap* previewBackground();

} // namespace r_pageControls
} // namespace korvane
