// The legacy style manager: construction, the process-wide accessor and the
// colour operations.
#include "styles/legacy/r_legacyStyleMan.h"

#include <cmath>
#include <memory>

#include "foundation/r_messages.h"
#include "foundation/r_os_numbers.h"
#include "foundation/r_os_text.h"
#include "foundation/r_units.h"
#include "graphics/r_blend.h"
#include "platform/gdi/dib.h"
#include "graphics/r_Font.h"
#include "graphics/r_colour.h"
#include "graphics/r_rgnMake.h"
#include "graphics/r_trans.h"
#include "platform/gdi/canvas.h"
#include "styles/legacy/r_legacyCaptionDraw.h"
#include "styles/legacy/r_legacyColour.h"
#include "styles/legacy/r_legacyCompositeLine.h"
#include "styles/legacy/r_legacyFillDraw.h"
#include "styles/legacy/r_legacyStyleDef.h"
#include "styles/legacy/r_legacySymbol.h"
#include "styles/legacy/r_legacySymbolDraw.h"
#include "styles/legacy/r_legacyTextDraw.h"

namespace korvane::r_style {

namespace {

std::unique_ptr<TstyleMan>& legacyStyleManHolder() {
  static std::unique_ptr<TstyleMan> man;
  return man;
}
int32_t legacyStyleManCount = 0;
// The manager from the start of its construction to the start of its
// destruction: the definitions its constructor makes find it here.
TstyleMan* legacyStyleManLive = nullptr;

} // namespace

TstyleMan::TstyleMan() {
  // The definitions made below find this manager as the global one.
  legacyStyleManLive = this;
  defStyleDef = std::make_unique<Tstyledef>();
  Tstyledef* d = defStyleDef.get();
  defLine = std::make_unique<TLineData>(d);
  defBlankLine = std::make_unique<TLineData>(d);
  defBlankLine->linetype = 19;
  defFill = std::make_unique<TFillData>(d);
  defSymbol = std::make_unique<TSymbolData>(d);
  defFont = std::make_unique<TFontData>(d);
  defArrow = std::make_unique<TarrowData>(d);
  fstyleDef = d;
  blend = std::make_unique<Tblend>();
  rm = std::make_unique<TrgnMake>();
  fsym = std::make_unique<Tsymbol>();
  for (int32_t c = 0; c <= 15; ++c)
    if (std::string n = vocabName(Tvocab::fill, c); !n.empty()) ffillTypes.emplace_back(c, n);
  flineTypes.emplace_back(19, vocabName(Tvocab::line, 19));
  for (int32_t c = 20; c <= 30; ++c) {
    const std::string n = vocabName(Tvocab::line, c);
    // Codes without a row of their own answer "none": not a line type.
    if (n != vocabName(Tvocab::line, 19)) flineTypes.emplace_back(c, n);
  }
  ffill = std::make_unique<TfillDraw>();
  fline = std::make_unique<TlineDraw>();
  fsymbol = std::make_unique<TsymbolDraw>();
  text(); // a text drawer of text objects
  fcaption = std::make_unique<TcaptionDraw>();
  basicStyle = std::make_unique<Tstyledef>();
  LineHierarchy();
  trans = std::make_unique<Ttrans>();
  onSymbolDraw = drawSymbolElements;
}

TstyleMan::~TstyleMan() {
  legacyStyleManLive = nullptr;
  fstyleDef = nullptr;
  clipR = nullptr;
  rm.reset();
  basicStyle.reset();
  basicstyles.clear();
  fsym.reset();
  fsymbolMan.reset();
  blend.reset();
  fLineHierarchy.reset();
  defFill.reset();
  defLine.reset();
  defBlankLine.reset();
  defFont.reset();
  defArrow.reset();
  defSymbol.reset();
  defStyleDef.reset();
  ffillTypes.clear();
  flineTypes.clear();
  styleSetMan.close();
  styleSetMan.list.clear();
  ffill.reset();
  fline.reset();
  fsymbol.reset();
  ftext.reset();
  fcaption.reset();
  vertexBM.reset();
  vertexBM2.reset();
  trans.reset();
}

void TstyleMan::setStyleDef(Tstyledef* sd) {
  fstyleDef = sd ? sd : defStyleDef.get();
  // The drawers hold nothing of the style before: callers load them.
  if (fline) fline->clear();
  if (ffill) ffill->clear();
  if (fsymbol) fsymbol->load(nullptr);
  if (ftext) ftext->load(nullptr);
  if (fcaption) fcaption->load(nullptr);
}

double TstyleMan::PixelWidthD(double mm, double minimum) {
  double r;
  if (fstyleDef && fstyleDef->sizeOnTheGround) {
    if (currentMp == 0) currentMp = 1;
    r = mm / currentMp;
  } else {
    r = mm * ppmm;
  }
  if (r < minimum && mm > 0) return minimum;
  return r;
}

int32_t TstyleMan::PixelWidth(double mm) {
  const double r = std::nearbyint(PixelWidthD(mm));
  if (!(r > -2147483648.0 && r < 2147483647.0)) return r > 0 ? INT32_MAX : INT32_MIN;
  return int32_t(r);
}

void TstyleMan::setProgress(double fraction) {
  const double pc = std::nearbyint(fraction * 100);
  setpercent(pc > 1e9 ? 1000000000 : pc < -1e9 ? -1000000000 : int32_t(pc));
  if (onPercent) onPercent(this);
}

namespace {

// The units service, or the defaults when the environment has none yet.
Tunits& legacyStyleManUnits() {
  static Tunits fallback;
  return units ? *units : fallback;
}

} // namespace

std::string TstyleMan::worldToMetric(const std::string& text) const {
  Tunits& u = legacyStyleManUnits();
  return osNumbers().DoubleToStr(u.ToMetric(osNumbers().StrToDouble(text), u.LinearUnits), 6);
}

std::string TstyleMan::ToMetric(const std::string& text) const {
  Tunits& u = legacyStyleManUnits();
  return osNumbers().DoubleToStr(u.ToMetric(osNumbers().StrToDouble(text), u.PaperUnits) * 1000, 6);
}

std::string TstyleMan::worldFromMetric(double metres) const {
  Tunits& u = legacyStyleManUnits();
  return osNumbers().DoubleToStr(u.FromMetric(metres, u.LinearUnits), 2);
}

std::string TstyleMan::FromMetric(double mm) const {
  Tunits& u = legacyStyleManUnits();
  return osNumbers().DoubleToStr(u.FromMetric(mm / 1000, u.PaperUnits), 2);
}

std::string TstyleMan::worldUnitStr() const {
  return legacyStyleManUnits().LinearUnitStr();
}

std::string TstyleMan::UnitStr(bool onTheGround) const {
  Tunits& u = legacyStyleManUnits();
  return onTheGround ? u.LinearUnitStr() : u.PaperUnitStr();
}

void TstyleMan::SizeCaption(Tcanvas& canvas, const Tcontrol* c, const std::string& caption,
                            bool onTheGround) const {
  if (!c || !fontman) return;
  fontman->CaptionL(canvas, c, osText().wd("styles", caption));
  fontman->CaptionR(canvas, c, UnitStr(onTheGround));
}

void TstyleMan::DefaultCanvas(Tcanvas& canvas) {
  canvas.Pen.Handle.reset();
  canvas.Pen.Width = 1;
  canvas.Pen.Style = psSolid;
  canvas.Pen.Color = clBlack;
  canvas.Brush.Bitmap = nullptr;
  canvas.Brush.Style = bsSolid;
  canvas.Brush.Color = clWhite;
  canvas.Font.Name = "Arial";
  canvas.Font.SetSize(9);
  canvas.Font.Style = 0;
}

TfillDraw& TstyleMan::fill() {
  if (!ffill) ffill = std::make_unique<TfillDraw>();
  return *ffill;
}

TsymbolDraw& TstyleMan::symbol() {
  if (!fsymbol) fsymbol = std::make_unique<TsymbolDraw>();
  return *fsymbol;
}

TlineDraw& TstyleMan::line() {
  if (!fline) fline = std::make_unique<TlineDraw>();
  return *fline;
}

ThierarchyLines& TstyleMan::LineHierarchy() {
  if (!fLineHierarchy) fLineHierarchy = std::make_unique<ThierarchyLines>();
  fLineHierarchy->line = &line();
  fLineHierarchy->styledef = fstyleDef;
  return *fLineHierarchy;
}

TtextDraw& TstyleMan::text() {
  if (!ftext) {
    ftext = std::make_unique<TtextDraw>();
    ftext->isTextObject = true;
  }
  return *ftext;
}

TcaptionDraw& TstyleMan::caption() {
  if (!fcaption) fcaption = std::make_unique<TcaptionDraw>();
  return *fcaption;
}

TsymbolMan& TstyleMan::symbolMan() {
  if (!fsymbolMan) fsymbolMan = std::make_unique<TsymbolMan>();
  return *fsymbolMan;
}

bool TstyleMan::colourFromName(const std::string& text, int32_t& colour, int32_t& tint) const {
  return legacyColourFromName(text, colour, tint, grayscale);
}

int32_t TstyleMan::colourFromName(const std::string& text) const {
  int32_t colour, tint;
  colourFromName(text, colour, tint);
  return tint >= 100 ? colour : legacyTinted(colour, tint);
}

int32_t TstyleMan::colourCodeFromName(const std::string& name) const {
  return korvane::colourCodeFromName(name);
}
int32_t TstyleMan::colourFromCode(int32_t code) const {
  return korvane::colourFromCode(code);
}
std::string TstyleMan::colourNameFromCode(int32_t code) const {
  return korvane::colourNameFromCode(code);
}
std::string TstyleMan::colourNameFromRGB(int32_t colour) const {
  return korvane::colourNameFromRGB(colour);
}
int32_t TstyleMan::colourCodeFromRGB(int32_t colour) const {
  return legacyColourCodeFromRGB(colour);
}
int32_t TstyleMan::colourToGray(int32_t colour) const {
  return legacyColourToGray(colour);
}

std::vector<std::string> TstyleMan::colourList() const {
  std::vector<std::string> names;
  for (int32_t c = col_blue; c <= col_max; ++c) names.push_back(korvane::colourNameFromCode(c));
  return names;
}

TstyleMan& styleman() {
  if (legacyStyleManLive) return *legacyStyleManLive;
  std::unique_ptr<TstyleMan>& man = legacyStyleManHolder();
  if (!man) {
    man = std::make_unique<TstyleMan>();
    ++legacyStyleManCount;
    korvane::log("legacy style manager made");
  }
  return *man;
}

TstyleMan* stylemanIfMade() {
  return legacyStyleManLive;
}

int32_t stylemanMade() {
  return legacyStyleManCount;
}

} // namespace korvane::r_style
