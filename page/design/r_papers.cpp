// The paper list and the page and box size limits.
// Operations: pageSizeOk, boxSizeOk, positionOk, parseTypedNumber,
// Tpapers, pagePapers.
#include "page/design/r_papers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "foundation/r_messages.h"
#include "foundation/r_os_numbers.h"
#include "foundation/r_os_text.h"
#include "page/model/r_furniture.h"

namespace korvane {

bool pageSizeOk(double mm) {
  return std::isfinite(mm) && mm >= 1 && mm <= kMaxPageMM;
}

bool boxSizeOk(double mm) {
  return std::isfinite(mm) && mm >= kMinBoxMM && mm <= kMaxPageMM;
}

bool positionOk(double mm, double paperMM) {
  return std::isfinite(mm) && std::isfinite(paperMM) && mm >= -kPositionReachMM &&
         mm <= paperMM + kPositionReachMM;
}

bool parseTypedNumber(const std::string& text, double& value) {
  double v = 0;
  if (!osNumbers().StrToDouble(text, v) && !osNumbers().StrToDoubleUK(text, v)) return false;
  if (!std::isfinite(v)) return false;
  value = v;
  return true;
}

namespace {

struct TfixedPaper {
  const char* name;
  double w, h; // mm, portrait
};

constexpr TfixedPaper kFixedPapers[] = {
    {"A5", 148, 210},         {"A4", 210, 297},         {"A3", 297, 420},
    {"A2", 420, 594},         {"A1", 594, 841},         {"A0", 841, 1189},
    {"ANSI A", 215.9, 279.4}, {"ANSI B", 279.4, 431.8}, {"ANSI C", 431.8, 558.8},
    {"ANSI D", 558.8, 863.6}, {"ANSI E", 863.6, 1117.6}};

std::string papersNumber(double v) {
  std::string s = fixedText(v, 1);
  if (s.size() > 2 && s.compare(s.size() - 2, 2, ".0") == 0) s.resize(s.size() - 2);
  return s;
}

} // namespace

Tpapers::Tpapers() {
  names.resize(3);
  papers.resize(3);
  for (const TfixedPaper& p : kFixedPapers) {
    const std::string name = p.name;
    setEntry(-1, name + " " + osText().wd("publish", "portrait"), p.w, p.h);
    setEntry(-1, name + " " + osText().wd("publish", "landscape"), p.h, p.w);
  }
  getPaper(0);
  refreshPrinter();
}

void Tpapers::setEntry(int32_t index, const std::string& caption, double wmm, double hmm) {
  const std::string name = caption + "  (" + papersNumber(wmm) + " x " + papersNumber(hmm) + "mm)";
  const Tpaper p{wmm / 1000, hmm / 1000};
  if (index < 0) {
    names.push_back(name);
    papers.push_back(p);
    return;
  }
  names[size_t(index)] = name;
  papers[size_t(index)] = p;
}

void Tpapers::refreshPrinter() {
  double w = Tfurniture::paperWidthMM ? Tfurniture::paperWidthMM() : 210;
  double h = Tfurniture::paperHeightMM ? Tfurniture::paperHeightMM() : 297;
  if (!pageSizeOk(w) || !pageSizeOk(h)) w = 210, h = 297;
  const double s = std::min(w, h), l = std::max(w, h);
  setEntry(1, osText().wd("print", "Current printer paper - portrait"), s, l);
  setEntry(2, osText().wd("print", "Current printer paper - landscape"), l, s);
}

Tpaper Tpapers::getPaper(int32_t index) {
  if (index < 0 || index >= count()) index = 0;
  if (index == 0) setEntry(0, osText().wd("print", "Custom"), customwidth, customHeight);
  if (index == 1 || index == 2) refreshPrinter();
  return papers[size_t(index)];
}

int32_t Tpapers::indexfromsize(double widthmm, double heightmm) {
  refreshPrinter();
  for (int32_t i = 1; i < count(); ++i) {
    const Tpaper& p = papers[size_t(i)];
    if (std::fabs(p.width * 1000 - widthmm) <= 2 && std::fabs(p.Height * 1000 - heightmm) <= 2)
      return i;
  }
  customwidth = widthmm;
  customHeight = heightmm;
  getPaper(0);
  return 0;
}

Tpapers& pagePapers() {
  static std::unique_ptr<Tpapers> papers;
  if (!papers) papers = std::make_unique<Tpapers>();
  return *papers;
}

} // namespace korvane
