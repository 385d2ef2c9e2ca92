// Dashed lines reaching far outside the picture: only the part near the
// clip is dashed, with the pattern's phase carried along the whole line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/gdi/dc.h"

using namespace korvane;

namespace {

constexpr TColorRef farDashInk = RGB(0, 0, 200);

std::vector<std::string> farDashRows(const TdibSection& dib) {
  std::vector<std::string> rows;
  for (int32_t y = 0; y < dib.height(); ++y) {
    std::string r;
    for (int32_t x = 0; x < dib.width(); ++x) {
      const TColorRef c = dib.pixel(x, y);
      r += c == farDashInk ? '#' : c == clWhite ? '.' : '+';
    }
    rows.push_back(r);
  }
  return rows;
}

// The 40 x 40 picture of a polyline drawn with the pen, optionally scaled.
std::vector<std::string> farDashPicture(const Tpen& pen, std::vector<TPoint> pts, bool aa,
                                        double scale = 1) {
  TdibSection dib(40, 40, 24);
  dib.fill(clWhite);
  Tdc dc(&dib);
  dc.SetAntiAlias(aa);
  if (scale != 1) {
    dc.SetGraphicsMode(GM_ADVANCED);
    dc.SetWorldTransform(TxForm{scale, 0, 0, scale, 0, 0});
  }
  dc.SelectPen(pen);
  dc.Polyline(pts.data(), int32_t(pts.size()));
  return farDashRows(dib);
}

TEST(DcFarDash, farDashedLinesDrawTheirVisiblePartAsTheNearOnesDo) {
  // Geometric dashes are multiples of the width: a period of 8 units for a
  // pen 2 wide (dash 6, gap 2), of 12 for a dash-dot pen 2 wide.
  struct Case {
    const char* id;
    uint32_t style;
    int32_t width;
    bool aa;
  };
  const Case cases[] = {{"dash", PS_DASH | PS_ENDCAP_FLAT, 2, false},
                        {"dash-round", PS_DASH, 3, false},
                        {"dashdot-aa", PS_DASHDOT | PS_ENDCAP_FLAT, 2, true},
                        {"cosmetic-aa", PS_DASH, 0, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    Tpen pen;
    pen.style = (c.width > 0 ? PS_GEOMETRIC : 0) | c.style;
    pen.width = c.width;
    pen.colour = farDashInk;
    // Starting 1e8 units (a multiple of every period here: 8, 9, 12, 24)
    // to the left, the pattern reaches x = 0 at the phase of a start at -72.
    const int32_t L = 100000008 - 100000008 % 72;
    const auto nearOne = farDashPicture(pen, {{-72, 20}, {60, 20}}, c.aa);
    const auto farOne = farDashPicture(pen, {{-L, 20}, {60, 20}}, c.aa);
    EXPECT_EQ(farOne, nearOne);
    EXPECT_NE(nearOne[20].find('#'), std::string::npos);
    // Going out 1e8 units and back along a bend, and diagonally past the picture.
    const auto bent = farDashPicture(pen, {{-72, 20}, {60, 20}, {60, L}, {-L, L}}, c.aa);
    EXPECT_EQ(bent[20], nearOne[20]);
    const auto diagonal = farDashPicture(pen, {{-L, -L}, {L, L}}, c.aa);
    int32_t inked = 0;
    for (const std::string& row : diagonal)
      inked += row.find_first_not_of('.') != std::string::npos;
    EXPECT_GT(inked, 20);
    // A Bezier curve whose one control point lies two thousand million units
    // away: its part within the picture is drawn.
    {
      TdibSection dib(40, 40, 24);
      dib.fill(clWhite);
      Tdc dc(&dib);
      dc.SetAntiAlias(c.aa);
      dc.SelectPen(pen);
      const TPoint curve[4] = {{0, 20}, {10, 20}, {2000000000, -2000000000}, {40, 20}};
      dc.PolyBezier(curve, 4);
      int32_t drawn = 0;
      for (const std::string& row : farDashRows(dib))
        drawn += row.find_first_not_of('.') != std::string::npos;
      EXPECT_GT(drawn, 0);
    }
    // The same under a world transform that scales by 4.
    const auto scaledNear = farDashPicture(pen, {{-18, 5}, {15, 5}}, c.aa, 4);
    const int32_t M = L / 4 - L / 4 % 72;
    const auto scaledFar = farDashPicture(pen, {{-M - 18, 5}, {15, 5}}, c.aa, 4);
    EXPECT_EQ(scaledFar, scaledNear);
  }
}

// The picture of a polyline in the top left 40 x 40 pixels of a picture
// `side` pixels square.
std::vector<std::string> cornerPicture(const Tpen& pen, const std::vector<TPoint>& pts, bool aa,
                                       int32_t side) {
  TdibSection dib(side, side, 24);
  dib.fill(clWhite);
  Tdc dc(&dib);
  dc.SetAntiAlias(aa);
  dc.SelectPen(pen);
  dc.Polyline(pts.data(), int32_t(pts.size()));
  std::vector<std::string> rows = farDashRows(dib);
  rows.resize(40);
  for (std::string& r : rows) r.resize(40);
  return rows;
}

TEST(DcFarDash, aWidePenWithAShortPatternDashesOnlyWhatShows) {
  // A pen 600 units wide widens the margin round the clip to 6,000 units,
  // so a line 4,000 units long lies wholly within it; with a pattern of 8
  // that is 500 dashes, each as wide as the pen. A 40-pixel picture dashes
  // only the stretch facing it; a 600-pixel one, whose budget is larger,
  // dashes the line whole: their common corner is the same.
  struct Case {
    const char* id;
    uint32_t style;
    bool aa;
    std::vector<TPoint> pts;
  };
  const std::vector<TPoint> straight = {{-6000, 20}, {60, 20}};
  const std::vector<TPoint> bend = {{-6000, 20}, {20, 20}, {20, 6000}};
  const std::vector<TPoint> diagonal = {{-3000, -2980}, {3000, 3020}};
  // A sharp turn out of the picture whose mitred tip points into it.
  const std::vector<TPoint> tip = {{-4000, -509}, {-1000, 20}, {-4000, 549}};
  const Case cases[] = {
      {"flat", PS_ENDCAP_FLAT, false, straight},       {"round", PS_ENDCAP_ROUND, false, straight},
      {"square-aa", PS_ENDCAP_SQUARE, true, straight}, {"bend", PS_JOIN_MITER, false, bend},
      {"diagonal", PS_ENDCAP_ROUND, true, diagonal},   {"tip", PS_JOIN_MITER, false, tip}};
  // Patterns of 8 and 15 units: 750 and 400 dashes on the straight line.
  const std::vector<uint32_t> patterns[] = {{7, 1}, {3, 12}};
  for (const Case& c : cases)
    for (const std::vector<uint32_t>& pattern : patterns) {
      SCOPED_TRACE(std::string(c.id) + " gap " + std::to_string(pattern[1]));
      Tpen pen;
      pen.style = PS_GEOMETRIC | PS_USERSTYLE | c.style;
      pen.width = 600;
      pen.userDash = pattern;
      pen.colour = farDashInk;
      const auto trimmed = cornerPicture(pen, c.pts, c.aa, 40);
      const auto whole = cornerPicture(pen, c.pts, c.aa, 600);
      EXPECT_EQ(trimmed, whole);
    }
}

} // namespace
