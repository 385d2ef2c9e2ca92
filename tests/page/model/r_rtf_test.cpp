// The program's rich text: RTF read from the rich edit control's style and
// from LibreOffice (documents made by python-docx), RTF written and read by
// unrtf and LibreOffice, line breaks against LibreOffice's own, and the
// rich-text renderer's heights, resolutions and tokens.
#include "page/model/r_rtf.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <sstream>

#include "foundation/r_base.h"
#include "page/model/r_textBox.h"
#include "platform/gdi/canvas.h"
#include "platform/gdi/dib.h"
#include "tests/common/kvtest.h"

using namespace korvane;

namespace {

class TrtfEnvironment : public ::testing::Environment {
public:
  void SetUp() override { createOs(); }
};
[[maybe_unused]] ::testing::Environment* const rtfEnvironment =
    ::testing::AddGlobalTestEnvironment(new TrtfEnvironment);

constexpr const char* kRtfFont = "Liberation Sans";

TrtfDoc rtfParse(const std::string& text) {
  TrtfDoc d;
  std::string why;
  EXPECT_TRUE(rtfRead(text, d, why)) << why;
  return d;
}

// Words of a text with runs of white space as one blank, ends trimmed.
std::string rtfWords(const std::string& s) {
  std::istringstream in(s);
  std::string w, out;
  while (in >> w) out += (out.empty() ? "" : " ") + w;
  return out;
}

// soffice with a private profile, converting `file` into `outDir`.
kvtest::ToolResult rtfSoffice(const std::string& dir, const std::string& to,
                              const std::string& file) {
  return kvtest::runTool({"timeout", "180", "soffice",
                          "-env:UserInstallation=file://" + dir + "profile", "--headless",
                          "--convert-to", to, "--outdir", dir + "out", file});
}

std::string rtfPython() {
  return std::filesystem::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
}

size_t rtfFilesIn(const std::string& dir) {
  size_t n = 0;
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(dir, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
    ++n;
  return n;
}

} // namespace

// ---------------------------------------------------------------- reading

TEST(RtfRead, TheRichEditControlsOwnStyle) {
  const TrtfDoc d = rtfParse(
      "{\\rtf1\\ansi\\ansicpg1252\\deff0\\nouicompat{\\fonttbl{\\f0\\fnil\\fcharset0 Liberation "
      "Sans;}{\\f1\\froman\\fcharset0 Liberation Serif;}}\r\n"
      "{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}\r\n"
      "{\\*\\generator Riched20 10.0.19041}\\viewkind4\\uc1 \r\n"
      "\\pard\\sl-240\\slmult0\\sb60\\f0\\fs24 Caf\\'e9 {\\b bold {\\i both}} \\u8364? "
      "{\\*\\unknowndest hidden {\\b deeper}} \\cf1 red\\cf0  \\f1\\fs32 serif\\par\r\n"
      "\\pard\\qc\\ul under\\ulnone  plain\\line next\\tab tab\\par\r\n"
      "\\pard\\qr\\plain \\{\\} \\\\ end\\par\r\n}");
  ASSERT_EQ(d.paras.size(), 3u);
  EXPECT_EQ(d.defaultFont, kRtfFont);
  EXPECT_EQ(d.plainText(), "Café bold both €  red serif\nunder plain\nnext\ttab\n{} \\ end");
  const TrtfPara& p0 = d.paras[0];
  EXPECT_EQ(p0.sl, -240);
  EXPECT_FALSE(p0.slmult);
  EXPECT_EQ(p0.sb, 60);
  const struct {
    const char* text;
    bool bold, italic;
    int32_t colour, halfPoints;
    const char* font;
  } runs[] = {{"Café ", false, false, -1, 24, kRtfFont},
              {"bold ", true, false, -1, 24, kRtfFont},
              {"both", true, true, -1, 24, kRtfFont},
              {" €  ", false, false, -1, 24, kRtfFont},
              {"red", false, false, 0x0000FF, 24, kRtfFont},
              {" ", false, false, -1, 24, kRtfFont},
              {"serif", false, false, -1, 32, "Liberation Serif"}};
  ASSERT_EQ(p0.runs.size(), std::size(runs));
  for (size_t i = 0; i < std::size(runs); ++i) {
    SCOPED_TRACE(runs[i].text);
    EXPECT_EQ(p0.runs[i].text, runs[i].text);
    EXPECT_EQ(p0.runs[i].bold, runs[i].bold);
    EXPECT_EQ(p0.runs[i].italic, runs[i].italic);
    EXPECT_EQ(p0.runs[i].colour, runs[i].colour);
    EXPECT_EQ(p0.runs[i].halfPoints, runs[i].halfPoints);
    EXPECT_EQ(p0.runs[i].font, runs[i].font);
  }
  EXPECT_EQ(d.paras[1].align, 1);
  EXPECT_TRUE(d.paras[1].runs[0].underline);
  EXPECT_FALSE(d.paras[1].runs[1].underline);
  EXPECT_EQ(d.paras[2].align, 2);
  // It lays out and draws.
  TrtfLayout lay;
  lay.layout(d, 9000, kRtfFont);
  EXPECT_EQ(lay.lines.size(), 4u);
  TdibSection bm(800, 200, 24);
  Tcanvas c(&bm);
  c.Brush.Color = 0xFFFFFF;
  c.FillRect(TRect{0, 0, 800, 200});
  lay.draw(c, 0, 0, 96.0 / 1440, 0);
  bool red = false;
  for (int32_t y = 0; y < 30 && !red; ++y)
    for (int32_t x = 0; x < 800 && !red; ++x) red = uint32_t(bm.pixel(x, y)) == 0xFF;
  EXPECT_TRUE(red);
}

TEST(RtfRead, RefusesWhatIsNotRtfAndBoundsHostileInput) {
  TrtfDoc d;
  std::string why;
  EXPECT_FALSE(rtfRead("plain text", d, why));
  EXPECT_EQ(why, "the text is not rich text (it does not begin with {\\rtf)");
  const struct {
    const char* id;
    std::string text;
    std::string plain;
  } cases[] = {
      {"deep", "{\\rtf1 " + std::string(200000, '{') + "x" + std::string(100, '}'), "x"},
      {"bin", "{\\rtf1 a\\bin2147483647 zzz}", "a"},
      {"bin-neg", "{\\rtf1 a\\bin-5 b}", "ab"},
      {"fs", "{\\rtf1 \\fs2147483647 big\\fs-4 small}", "bigsmall"},
      {"hex-broken", "{\\rtf1 a\\'zz\\'4 b\\'}", "azz\x04 b"},
      {"unterminated", "{\\rtf1 {\\b open", "open"},
      {"u-surrogates", "{\\rtf1 \\u-10179?\\u-8704?}", "\xF0\x9F\x98\x80"},
      {"uc0", "{\\rtf1\\uc0 \\u233 x}", "éx"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    ASSERT_TRUE(rtfRead(c.text, d, why));
    EXPECT_EQ(d.plainText(), c.plain);
  }
  ASSERT_TRUE(rtfRead("{\\rtf1 \\fs2147483647 big}", d, why));
  EXPECT_EQ(d.paras[0].runs[0].halfPoints, 3276);
}

// A megabyte of size changes, one a word, read and laid out into a
// 600 x 400 box: every word keeps its own size, the box holds what fits and
// the layout's height is the sum of its lines.
TEST(RtfRead, AMegabyteOfSizeChangesReadsAndLaysOutInTheBox) {
  std::string text = "{\\rtf1\\ansi ";
  int32_t words = 0;
  while (text.size() < 1000000) {
    text += "\\fs" + std::to_string(16 + words % 40) + " w" + std::to_string(words % 10) + " ";
    ++words;
  }
  text += "}";
  TRtfRender r;
  r.loadFromString(text);
  ASSERT_EQ(r.doc.paras.size(), 1u);
  ASSERT_EQ(int32_t(r.doc.paras[0].runs.size()), words);
  EXPECT_EQ(r.doc.paras[0].runs[41].halfPoints, 17);
  const int32_t h = r.getHeight(600, 400);
  EXPECT_EQ(h, 400);
  double sum = 0;
  for (const TrtfLine& l : r.lay.lines) sum += l.height;
  EXPECT_NEAR(sum, r.lay.height, 1e-6 * sum);
  TdibSection bm(600, 400, 24);
  bm.fill(clWhite);
  Tcanvas c(&bm);
  r.Draw(c, TRect{0, 0, 600, 400});
  int32_t ink = 0;
  for (int32_t y = 0; y < 400; ++y)
    for (int32_t x = 0; x < 600; ++x) ink += bm.pixel(x, y) != clWhite;
  EXPECT_GT(ink, 1000);
}

// ---------------------------------------------------------------- writing

namespace {
TrtfDoc rtfSample() {
  TrtfDoc d;
  d.defaultFont = kRtfFont;
  TrtfPara p;
  p.align = 3;
  p.sl = -360;
  p.sb = 60;
  p.sa = 120;
  auto run = [](const std::string& t, bool b, bool i, bool u, int32_t col, int32_t hp,
                const std::string& font = kRtfFont) {
    TrtfRun r;
    r.text = t;
    r.bold = b;
    r.italic = i;
    r.underline = u;
    r.colour = col;
    r.halfPoints = hp;
    r.font = font;
    return r;
  };
  p.runs = {run("Bold ", true, false, false, -1, 28),
            run("italic ", false, true, false, 0x00FF00, 24),
            run("under ", false, false, true, 0xFF0000, 20),
            run("Café € Ελλάδα {x} \\y", false, false, false, 0x0000FF, 24, "Liberation Serif")};
  d.paras.push_back(p);
  TrtfPara q;
  q.align = 1;
  q.runs = {run("centred", false, false, false, -1, 32)};
  d.paras.push_back(q);
  return d;
}
} // namespace

TEST(RtfWrite, ReadsBackWithItsRuns) {
  const TrtfDoc d = rtfSample();
  const std::string rtf = rtfWrite(d);
  EXPECT_EQ(rtf.find_first_of("\x80\xFF"), std::string::npos); // 7-bit text
  EXPECT_NE(rtf.find("\\ansicpg1252"), std::string::npos);
  const TrtfDoc b = rtfParse(rtf);
  ASSERT_EQ(b.paras.size(), d.paras.size());
  for (size_t i = 0; i < d.paras.size(); ++i) {
    EXPECT_EQ(b.paras[i].align, d.paras[i].align);
    EXPECT_EQ(b.paras[i].sl, d.paras[i].sl);
    EXPECT_EQ(b.paras[i].sb, d.paras[i].sb);
    EXPECT_EQ(b.paras[i].sa, d.paras[i].sa);
    ASSERT_EQ(b.paras[i].runs.size(), d.paras[i].runs.size());
    for (size_t k = 0; k < d.paras[i].runs.size(); ++k) {
      const TrtfRun &x = d.paras[i].runs[k], &y = b.paras[i].runs[k];
      SCOPED_TRACE(x.text);
      EXPECT_EQ(y.text, x.text);
      EXPECT_EQ(y.bold, x.bold);
      EXPECT_EQ(y.italic, x.italic);
      EXPECT_EQ(y.underline, x.underline);
      EXPECT_EQ(y.colour, x.colour);
      EXPECT_EQ(y.halfPoints, x.halfPoints);
      EXPECT_EQ(y.font, x.font);
    }
  }
}

TEST(RtfWrite, UnrtfAndLibreOfficeReadTheSameTextAndStyles) {
  KV_NEED_TOOL("unrtf");
  const std::string dir = kvtest::freshDir("rtfwrite");
  const std::string file = dir + "w.rtf";
  ASSERT_TRUE(kvtest::writeFile(file, rtfWrite(rtfSample())));
  const kvtest::ToolResult h = kvtest::runTool({"unrtf", "--html", file});
  ASSERT_EQ(h.exitCode, 0) << h.err;
  // unrtf writes letters beyond ASCII as HTML entities.
  for (const char* want :
       {"<b><div align=\"justify\">\nBold </b>", "<i><font color=\"#00ff00\">italic </font></i>",
        "<u><font color=\"#0000ff\">under </font></u>", "<font face=\"Liberation Serif\">",
        "<font color=\"#ff0000\">Caf&eacute; &euro; &Epsilon;&lambda;&lambda;&#940;&delta;&alpha; "
        "{x} \\y",
        "<span style=\"font-size:16pt\"><center>centred"})
    EXPECT_NE(h.out.find(want), std::string::npos) << want << "\n" << h.out;
  if (!kvtest::haveTool("soffice")) GTEST_SKIP() << "soffice is not installed";
  const kvtest::ToolResult r = rtfSoffice(dir, "txt:Text (encoded):UTF8", file);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  std::string txt = kvtest::readFile(dir + "out/w.txt");
  if (txt.rfind("\xEF\xBB\xBF", 0) == 0) txt = txt.substr(3);
  EXPECT_EQ(rtfWords(txt), rtfWords(rtfSample().plainText()));
}

// A document made by python-docx, converted by LibreOffice, reads with the
// runs python-docx set.
TEST(RtfRead, LibreOfficeRtfOfAWordDocument) {
  KV_NEED_TOOL("soffice");
  const std::string dir = kvtest::freshDir("rtfdocx");
  const std::string script = dir + "make.py";
  ASSERT_TRUE(kvtest::writeFile(script, R"PY(
import docx, sys
from docx.shared import Pt, RGBColor
from docx.enum.text import WD_ALIGN_PARAGRAPH, WD_LINE_SPACING
d = docx.Document()
def run(p, text, size, bold=False, italic=False, under=False, colour=None):
    r = p.add_run(text); r.bold = bold; r.italic = italic; r.underline = under
    r.font.size = Pt(size); r.font.name = "Liberation Sans"
    if colour: r.font.color.rgb = RGBColor(*colour)
p = d.add_paragraph(); p.alignment = WD_ALIGN_PARAGRAPH.LEFT
run(p, "Bold", 14, bold=True); run(p, " italic", 12, italic=True); run(p, " under", 10, under=True, colour=(255, 0, 0))
p = d.add_paragraph(); p.alignment = WD_ALIGN_PARAGRAPH.CENTER
p.paragraph_format.line_spacing_rule = WD_LINE_SPACING.EXACTLY; p.paragraph_format.line_spacing = Pt(18)
run(p, "Café € Ελλάδα", 12, colour=(0, 128, 0))
p = d.add_paragraph(); p.alignment = WD_ALIGN_PARAGRAPH.RIGHT
run(p, "right", 16)
d.save(sys.argv[1])
)PY"));
  const kvtest::ToolResult py = kvtest::runTool({rtfPython(), script, dir + "doc.docx"});
  if (py.exitCode != 0) GTEST_SKIP() << "python-docx is not installed: " << py.err;
  const kvtest::ToolResult r = rtfSoffice(dir, "rtf", dir + "doc.docx");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const TrtfDoc d = rtfParse(kvtest::readFile(dir + "out/doc.rtf"));
  ASSERT_EQ(d.paras.size(), 3u) << d.plainText();
  const struct {
    size_t para;
    const char* text;
    int32_t hp;
    bool bold, italic, under;
    int32_t colour;
  } runs[] = {{0, "Bold", 28, true, false, false, -1},
              {0, " italic", 24, false, true, false, -1},
              {0, " under", 20, false, false, true, 0x0000FF},
              {1, "Café € Ελλάδα", 24, false, false, false, 0x008000},
              {2, "right", 32, false, false, false, -1}};
  for (const auto& k : runs) {
    SCOPED_TRACE(k.text);
    const TrtfRun* found = nullptr;
    for (const TrtfRun& x : d.paras[k.para].runs)
      if (x.text == k.text) found = &x;
    ASSERT_TRUE(found);
    EXPECT_EQ(found->halfPoints, k.hp);
    EXPECT_EQ(found->bold, k.bold);
    EXPECT_EQ(found->italic, k.italic);
    EXPECT_EQ(found->underline, k.under);
    if (k.colour >= 0) {
      EXPECT_EQ(found->colour, k.colour);
    } else {
      EXPECT_TRUE(found->colour == -1 || found->colour == 0);
    }
    EXPECT_EQ(found->font, kRtfFont);
  }
  EXPECT_EQ(d.paras[0].align, 0);
  EXPECT_EQ(d.paras[1].align, 1);
  EXPECT_EQ(d.paras[1].sl, -360);
  EXPECT_FALSE(d.paras[1].slmult);
  EXPECT_EQ(d.paras[2].align, 2);
}

// ---------------------------------------------------------------- layout

// Paragraphs break at the words where LibreOffice breaks them at the same
// width; the fixture is checked to have no line ending within 3 % of it.
TEST(RtfLayout, BreaksWhereLibreOfficeBreaks) {
  KV_NEED_TOOL("soffice");
  KV_NEED_TOOL("pdftotext");
  const std::string dir = kvtest::freshDir("rtfbreaks");
  TrtfDoc d;
  d.defaultFont = kRtfFont;
  const char* paras[] = {
      "The river rises in the hills above the town and runs south through meadows, past "
      "the old mill and under seven bridges before it reaches the estuary at low tide.",
      "Walkers who keep to the towpath will find a bench at every mile, a map board at each "
      "lock and, in summer, a kiosk selling tea beside the second weir.",
  };
  for (const char* t : paras) {
    TrtfPara p;
    TrtfRun r;
    r.text = t;
    r.font = kRtfFont;
    r.halfPoints = 24;
    p.runs.push_back(r);
    d.paras.push_back(p);
  }
  const double width = 5080; // twips: the page's 12240 less two margins of 3580
  TrtfLayout lay;
  lay.layout(d, width, kRtfFont);
  // The fixture: every line but a paragraph's last ends more than 3 % short
  // of the width, and its next word would pass the width by more than 3 %.
  Tcanvas probe;
  probe.Font.Name = kRtfFont;
  probe.Font.Height = -240;
  for (size_t i = 0; i + 1 < lay.lines.size(); ++i) {
    if (lay.lines[i + 1].para != lay.lines[i].para) continue;
    const TrtfPiece& last = lay.lines[i].pieces.back();
    const double end = last.x + last.width;
    const double next = lay.lines[i + 1].pieces.front().width + probe.TextWidth(" ");
    ASSERT_LT(end, 0.97 * width) << lay.lines[i].text();
    ASSERT_GT(end + next, 1.03 * width) << lay.lines[i].text();
  }
  std::string rtf = rtfWrite(d);
  rtf.insert(rtf.find("\\uc1"),
             "\\paperw12240\\paperh15840\\margl3580\\margr3580\\margt1440\\margb1440\n");
  ASSERT_TRUE(kvtest::writeFile(dir + "b.rtf", rtf));
  ASSERT_EQ(rtfSoffice(dir, "pdf", dir + "b.rtf").exitCode, 0);
  const kvtest::ToolResult t = kvtest::runTool({"pdftotext", "-layout", dir + "out/b.pdf", "-"});
  ASSERT_EQ(t.exitCode, 0);
  std::vector<std::string> theirs;
  std::istringstream in(t.out);
  std::string l;
  while (std::getline(in, l))
    if (!rtfWords(l).empty()) theirs.push_back(rtfWords(l));
  std::vector<std::string> ours;
  for (const TrtfLine& line : lay.lines) ours.push_back(rtfWords(line.text()));
  EXPECT_EQ(ours, theirs);
}

// ---------------------------------------------------------------- rendering

TEST(RtfRender, ScreenAndPrintBreakAtTheSameWordsAndMeasureTheirLayout) {
  TrtfDraw d;
  TrtfDoc doc = rtfParse(
      "{\\rtf1\\ansi{\\fonttbl{\\f0 Liberation Sans;}}{\\colortbl;\\red255\\green255\\blue255;}"
      "\\f0\\fs20 A short caption that wraps over several lines of the box at any "
      "resolution.\\par\\cf1 White text is measured too.\\par}");
  d.settext(rtfWrite(doc));
  const double screen = os.getppmm();
  const double widthMM = 40;
  std::vector<std::vector<std::string>> breaks;
  for (const double ppmm : {screen, 300 / 25.4, 600 / 25.4}) {
    SCOPED_TRACE(ppmm);
    const int32_t w = int32_t(std::lround(widthMM * ppmm));
    TdibSection bm(w, int32_t(200 * ppmm), 24);
    Tcanvas c(&bm);
    const int32_t h = d.getHeight(c, w, bm.height(), ppmm);
    const TrtfLayout& lay = d.rtf->lay;
    std::vector<std::string> lines;
    for (const TrtfLine& l : lay.lines) lines.push_back(l.text());
    breaks.push_back(lines);
    const double pxPerTw = ppmm * 25.4 / 1440;
    EXPECT_NEAR(h, lay.height * pxPerTw, 1.0);
    EXPECT_GT(lay.lines.size(), 3u);
    EXPECT_EQ(lay.lines.back().para, 1); // the white paragraph is laid out and measured
    EXPECT_EQ(lines.back().substr(lines.back().size() - 4), "too.");
    // Capped by the area given.
    EXPECT_EQ(d.getHeight(c, w, 5, ppmm), 5);
  }
  EXPECT_EQ(breaks[0], breaks[1]);
  EXPECT_EQ(breaks[0], breaks[2]);
}

// Token values are text: a title holding RTF shows literally, and drawing a
// box with tokens a hundred times leaves no file behind.
TEST(RtfRender, TokenValuesAreTextAndNoFileIsWritten) {
  TrtfDraw d;
  d.settext("{\\rtf1{\\fonttbl{\\f0 Liberation Sans;}}\\f0\\fs24 Title: <project title>\\par}");
  int32_t calls = 0;
  d.onTokens = [&calls](const std::string& s) {
    ++calls;
    std::string out = s;
    const size_t at = out.find("<project title>");
    if (at != std::string::npos) out.replace(at, 15, "{\\b x} C:\\temp");
    return out;
  };
  const std::string tmp = os.getTempDir();
  const size_t before = rtfFilesIn(tmp);
  TdibSection bm(600, 100, 24);
  Tcanvas c(&bm);
  for (int i = 0; i < 100; ++i) d.Draw(c, TRect{0, 0, 600, 100}, os.getppmm());
  EXPECT_EQ(calls, 100);
  EXPECT_EQ(rtfFilesIn(tmp), before);
  EXPECT_TRUE(d.hasTokens);
  EXPECT_EQ(d.rtf->doc.plainText(), "Title: {\\b x} C:\\temp");
  EXPECT_FALSE(d.rtf->doc.paras[0].runs[0].bold);
  // Written back as RTF, the value stays text.
  EXPECT_EQ(rtfParse(d.rtf->savetostring()).plainText(), "Title: {\\b x} C:\\temp");
}

TEST(RtfRender, ABoxOfNoHeightDrawsNothingAndLinesPastTheBoxAreLeftOut) {
  TrtfDraw d;
  d.settext("{\\rtf1\\fs24 one\\par two\\par three\\par}");
  TdibSection bm(300, 300, 24);
  Tcanvas c(&bm);
  c.Brush.Color = 0xFFFFFF;
  c.FillRect(TRect{0, 0, 300, 300});
  d.Draw(c, TRect{0, 50, 300, 50}, os.getppmm());
  for (int32_t y = 0; y < 300; ++y)
    for (int32_t x = 0; x < 300; ++x) ASSERT_EQ(uint32_t(bm.pixel(x, y)) & 0xFFFFFF, 0xFFFFFFu);
  // Room for two lines only: the third is not drawn.
  const double pxPerTw = os.getppmm() * 25.4 / 1440;
  d.getHeight(c, 300, 300, os.getppmm());
  const TrtfLayout& lay = d.rtf->lay;
  ASSERT_EQ(lay.lines.size(), 3u);
  const int32_t two = int32_t(std::floor((lay.lines[1].top + lay.lines[1].height) * pxPerTw));
  d.Draw(c, TRect{0, 0, 300, two + 1}, os.getppmm());
  int32_t lowest = -1;
  for (int32_t y = 0; y < 300; ++y)
    for (int32_t x = 0; x < 300; ++x)
      if ((uint32_t(bm.pixel(x, y)) & 0xFF) < 128) lowest = y;
  EXPECT_GT(lowest, 0);
  EXPECT_LE(lowest, two);
}
