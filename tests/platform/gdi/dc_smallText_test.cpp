// Aliased text at the small sizes of labels and controls keeps every stroke
// of its letters: a thin stem or arm that falls between pixel centres still
// paints one pixel wide, whether the font's hints place it (upright text) or
// the scan converter's dropout rule does (turned text).
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/gdi/dc.h"
#include "tests/common/kvtest.h"

using namespace korvane;

namespace {

struct SmallInk {
  TRect box;          // right and bottom exclusive; empty when no ink
  int32_t longestCol; // the longest vertical run of ink
  int32_t longestRow; // the longest horizontal run of ink
  std::string art;    // the ink as text, for the failure message
};

// A white bitmap and its device context set for black text, top-left
// aligned, in the font `lf`.
void smallTextDc(Tdc& dc, TdibSection& dib, const TlogFont& lf) {
  dib.fill(clWhite);
  dc.SelectFont(Tfont(lf));
  dc.SetBkMode(TRANSPARENT);
  dc.SetTextAlign(TA_TOP | TA_LEFT);
}

// Draws `text` in black on white, top-left aligned at (4, 4) or, turned a
// quarter anticlockwise (`turned`), at (4, 40), and measures the pixels
// darker than `threshold` (0-255 grey); a turned letter's measures are
// given as the upright letter's (rows for columns).
SmallInk smallTextInk(const std::string& face, int32_t height, uint8_t quality,
                      const std::string& text, int32_t threshold = 128, bool turned = false) {
  TlogFont lf;
  lf.faceName = face;
  lf.height = height;
  lf.quality = quality;
  lf.escapement = turned ? 900 : 0;
  TdibSection dib(64, 64, 24);
  Tdc dc(&dib);
  smallTextDc(dc, dib, lf);
  dc.TextOut(4, turned ? 40 : 4, text);
  SmallInk r{{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN}, 0, 0, {}};
  auto ink = [&](int32_t x, int32_t y) {
    const TColorRef c = dib.pixel(x, y);
    return (GetRValue(c) + GetGValue(c) + GetBValue(c)) / 3 < threshold;
  };
  bool any = false;
  for (int32_t y = 0; y < dib.height(); ++y) {
    int32_t run = 0;
    for (int32_t x = 0; x < dib.width(); ++x) {
      const bool on = ink(x, y);
      run = on ? run + 1 : 0;
      r.longestRow = std::max(r.longestRow, run);
      if (on) {
        any = true;
        r.box = {std::min(r.box.left, x), std::min(r.box.top, y), std::max(r.box.right, x + 1),
                 std::max(r.box.bottom, y + 1)};
      }
    }
  }
  for (int32_t x = 0; x < dib.width(); ++x) {
    int32_t run = 0;
    for (int32_t y = 0; y < dib.height(); ++y) {
      run = ink(x, y) ? run + 1 : 0;
      r.longestCol = std::max(r.longestCol, run);
    }
  }
  if (!any) r.box = {};
  for (int32_t y = 0; y < (turned ? 48 : 22); ++y) {
    for (int32_t x = 0; x < 40; ++x) r.art += ink(x, y) ? '#' : '.';
    r.art += '\n';
  }
  if (turned) {
    std::swap(r.longestCol, r.longestRow);
    r.box = {r.box.top, r.box.left, r.box.bottom, r.box.right};
  }
  return r;
}

} // namespace

// Every letter built of straight stems and arms, in the faces the program
// offers, at the heights of small labels: the aliased letter keeps its stem
// (a column nearly the letter's height) and its arms (the letter as wide as
// its smoothed form, a row across most of it).
TEST(DcSmallText, AliasedLettersKeepTheirStemsAndArms) {
  const char* const faces[] = {"Open Sans", "Arial", "Lato", "DejaVu Sans"};
  const char* const letters[] = {"L", "I", "F", "E", "T", "H"};
  for (const bool turned : {false, true})
    for (const char* face : faces)
      for (int32_t h : {-9, -10, -11, -12, -13, -15}) {
        for (const char* letter : letters) {
          SCOPED_TRACE(std::string(face) + " " + std::to_string(h) + " \"" + letter + "\"" +
                       (turned ? " turned" : ""));
          const SmallInk smooth = smallTextInk(face, h, ANTIALIASED_QUALITY, letter, 250, turned);
          const SmallInk sharp = smallTextInk(face, h, NONANTIALIASED_QUALITY, letter, 128, turned);
          ASSERT_FALSE(smooth.box.isEmpty());
          ASSERT_FALSE(sharp.box.isEmpty()) << "no ink at all";
          const int32_t height = smooth.box.bottom - smooth.box.top;
          const int32_t width = smooth.box.right - smooth.box.left;
          EXPECT_GE(sharp.longestCol, height - 2) << "the stem is broken\n" << sharp.art;
          // The smoothed box takes in the faint fringe on both sides, and hints
          // may pull a stem a pixel inward to keep it whole.
          EXPECT_GE(sharp.box.right - sharp.box.left, width - 3) << "an arm is lost\n" << sharp.art;
          if (std::string(letter) != "I") {
            EXPECT_GE(sharp.longestRow, (width + 1) / 2) << "no arm across\n" << sharp.art;
          }
        }
      }
}

// Small upright text drawn from hinted glyphs keeps what the outline path
// gave: the underline across the text's measured length, and the clip of
// ETO_CLIPPED.
TEST(DcSmallText, HintedTextKeepsItsUnderlineAndClip) {
  TlogFont lf;
  lf.faceName = "Arial";
  lf.height = -11;
  lf.quality = NONANTIALIASED_QUALITY;
  lf.underline = true;
  const std::string text = "Hello world";
  for (const bool clipped : {false, true}) {
    SCOPED_TRACE(clipped ? "clipped" : "whole");
    TdibSection dib(120, 32, 24);
    Tdc dc(&dib);
    smallTextDc(dc, dib, lf);
    const TRect clip{0, 0, 30, 32};
    ASSERT_TRUE(dc.ExtTextOut(4, 4, clipped ? ETO_CLIPPED : 0, &clip, text, nullptr));
    const int32_t width = dc.GetTextExtentPoint32(text).cx;
    int32_t longest = 0, right = 0;
    for (int32_t y = 0; y < dib.height(); ++y) {
      int32_t run = 0;
      for (int32_t x = 0; x < dib.width(); ++x) {
        const bool ink = GetRValue(dib.pixel(x, y)) < 128;
        run = ink ? run + 1 : 0;
        longest = std::max(longest, run);
        if (ink) right = std::max(right, x + 1);
      }
    }
    if (clipped) {
      EXPECT_LE(right, clip.right);
      EXPECT_EQ(longest, clip.right - 4) << "the underline runs to the clip";
    } else {
      EXPECT_EQ(longest, width) << "the underline runs the text's length";
      EXPECT_LE(right, 4 + width + 1);
    }
  }
}
