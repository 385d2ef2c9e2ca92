#pragma once
// The paper list of the page designer and the sizes a page and its boxes
// may take. Tpapers holds "Custom", the printer's paper in portrait and
// landscape, then A5 to A0 and ANSI A to E, each portrait and landscape;
// every name ends with its size as "  (w x hmm)". The limits keep a page
// within what a PDF page can carry and a box within reach of its paper.
#include <cstdint>
#include <string>
#include <vector>

namespace korvane {

// The largest page edge a PDF page carries, mm (200 inches).
constexpr double kMaxPageMM = 5080;
// The smallest box edge, mm.
constexpr double kMinBoxMM = 0.1;
// How far outside its paper a box may lie, mm.
constexpr double kPositionReachMM = 10000;

// A finite page edge from 1 mm to kMaxPageMM.
bool pageSizeOk(double mm);
// A finite box edge from kMinBoxMM to kMaxPageMM.
bool boxSizeOk(double mm);
// A finite position within kPositionReachMM of a paper edge `paperMM` long.
bool positionOk(double mm, double paperMM);
// A typed number (the locale's separators or '.'); false for anything else,
// and for infinities and NaN.
bool parseTypedNumber(const std::string& text, double& value);

struct Tpaper {
  double width = 0, Height = 0; // metres
};

class Tpapers {
public:
  Tpapers();
  // Entries 1 and 2 from the printer's paper (the page model's printer
  // hooks; A4 without a printer): shorter side wide, then longer.
  void refreshPrinter();
  // The paper of an entry (0 Custom from customwidth/customHeight, its name
  // rebuilt; 1 and 2 refreshed from the printer); entry 0 for an index out
  // of range.
  Tpaper getPaper(int32_t index);
  // The first entry from 1 on whose sides both lie within 2 mm of the
  // given ones (mm); none: 0, with the custom size set to them.
  int32_t indexfromsize(double widthmm, double heightmm);
  int32_t count() const { return int32_t(names.size()); }

  std::vector<std::string> names;
  std::vector<Tpaper> papers;
  double customwidth = 210, customHeight = 297; // mm
  double trimMM = 5, overlapMM = 10;

private:
  void setEntry(int32_t index, const std::string& caption, double wmm, double hmm);
};

// The process-wide paper list; made on first use.
Tpapers& pagePapers();

} // namespace korvane
