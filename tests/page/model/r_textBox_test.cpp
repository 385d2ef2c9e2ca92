// Text on pages: the text box and rich-text records in the page file, the
// word wrapper, the RTF reader and writer (judged by unrtf), the rich-text
// layout and its drawing, and printed text read back by tesseract.
#include "page/model/r_textBox.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <sstream>

#include "foundation/r_base.h"
#include "foundation/r_ini.h"
#include "graphics/r_Font.h"
#include "page/model/r_furniture.h"
#include "page/model/r_rtf.h"
#include "platform/gdi/canvas.h"
#include "platform/gdi/dib.h"
#include "platform/imaging/image_codec.h"
#include "tests/common/kvtest.h"

using namespace korvane;

namespace {

class TtextBoxEnvironment : public ::testing::Environment {
public:
  void SetUp() override { createOs(); }
};
[[maybe_unused]] ::testing::Environment* const textBoxEnvironment =
    ::testing::AddGlobalTestEnvironment(new TtextBoxEnvironment);

constexpr const char* kTextFont = "Liberation Sans";

// The lines of a box's section as the page writes it, after "type=".
TStrings textBoxRecord(Tfurniture& f, int32_t index) {
  TStrings list;
  f.SaveToList(f.root.get(), list);
  const std::string head = "[furniture-" + std::to_string(index + 1) + "]";
  TStrings out;
  bool in = false, after = false;
  for (const std::string& l : list) {
    if (l == head) {
      in = true;
      continue;
    }
    if (in && l.empty()) break;
    if (in && l.rfind("type=", 0) == 0) {
      after = true;
      continue;
    }
    if (in && after) out.push_back(l);
  }
  return out;
}

void textBoxRead(Tfurniture& f, const std::string& text) {
  auto ini = TZQini::fromText(text);
  ASSERT_TRUE(f.LoadFromIni(f.root.get(), *ini)) << f.err();
}

std::string textBoxPage(const std::string& boxes) {
  return "[page]\npaper width=200.000000\npaper height=100.000000\n\n" + boxes;
}

std::string textBoxSection(int32_t id, const std::string& type, const std::string& keys) {
  return "[furniture-" + std::to_string(id) + "]\nparent=0\nid=" + std::to_string(id) +
         "\nleft mm=10\ntop mm=10\nwidth mm=80\nheight mm=40\ntype=" + type + "\n" + keys + "\n";
}

// Words tesseract reads in a picture, line by line (empty lines dropped).
std::vector<std::string> textBoxOcr(const std::string& png) {
  const kvtest::ToolResult r = kvtest::runTool({"tesseract", png, "stdout", "--psm", "6"});
  std::vector<std::string> lines;
  std::istringstream in(r.out);
  std::string l;
  while (std::getline(in, l)) {
    while (!l.empty() && (l.back() == ' ' || l.back() == '\r' || l.back() == '\f')) l.pop_back();
    if (!l.empty()) lines.push_back(l);
  }
  return lines;
}

// The ink columns of `word` drawn alone at x 0 in the font of `like`: its
// first and last dark column and its advance.
struct TtextBoxInk {
  int32_t left = -1, right = -1, advance = 0;
};
TtextBoxInk textBoxWordInk(const Tcanvas& like, const std::string& word) {
  TdibSection dib(2000, 200, 24);
  Tcanvas c(&dib);
  c.Brush.Color = 0xFFFFFF;
  c.FillRect(TRect{0, 0, 2000, 200});
  c.Font = like.Font;
  c.Brush.Style = bsClear;
  c.TextOut(0, 20, word);
  TtextBoxInk ink;
  ink.advance = c.TextWidth(word);
  for (int32_t x = 0; x < 2000; ++x)
    for (int32_t y = 0; y < 200; ++y)
      if ((uint32_t(dib.pixel(x, y)) & 0xFF) < 128) {
        if (ink.left < 0) ink.left = x;
        ink.right = x;
        break;
      }
  return ink;
}

} // namespace

// ---------------------------------------------------------------- page file

TEST(TextPageFile, RecordsWriteTheirKeysInOrder) {
  const std::string dir = kvtest::freshDir("textkeys");
  const std::string rtfFile = dir + "doc.rtf";
  ASSERT_TRUE(kvtest::writeFile(rtfFile, "{\\rtf1 file}"));
  // A record read from a file and copied holds the bytes and the name.
  TrtfData fromFile;
  fromFile.setname(rtfFile);
  EXPECT_FALSE(fromFile.embed);
  TrtfData copied;
  copied.assign(fromFile);
  TStrings rtfLines;
  copied.SaveToList(rtfLines, false);
  const TStrings rtfExpected = {"data=" + os.hexFromStr("{\\rtf1 file}"), "embed=yes",
                                "filename=" + rtfFile};
  EXPECT_EQ(rtfLines, rtfExpected);

  Tfurniture f;
  textBoxRead(f, textBoxPage(textBoxSection(1, "image", "") + textBoxSection(2, "text", "") +
                             textBoxSection(3, "rtf", "data=7B7D")));
  const struct {
    int32_t index;
    TStrings expected;
  } cases[] = {
      {0, {"caption="}},
      {1, {"font size=2.500000", "text="}},
      {2, {"data=7B7D", "embed=yes"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.index);
    EXPECT_EQ(textBoxRecord(f, c.index), c.expected);
  }
}

TEST(TextPageFile, HexDataRoundTripsAndBadDigitsReadAsTheyStand) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += char(b);
  const struct {
    const char* id;
    std::string value;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"hex-1 every byte", os.hexFromStr(all), std::vector<uint8_t>(all.begin(), all.end())},
      {"hex-2 odd last digit dropped", "41424", {0x41, 0x42}},
      {"hex-3 non-hex digits read as 0", "4G1x", {0x40, 0x10}},
      {"hex-4 lower case reads as 0", "ab41", {0x00, 0x41}},
      {"hex-5 empty", "", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    for (const bool caption : {false, true}) {
      TrtfData d;
      d.loadfromList({std::string(caption ? "caption=" : "data=") + c.value}, caption);
      EXPECT_EQ(d.data, c.bytes);
      TStrings out;
      d.SaveToList(out, caption);
      TrtfData back;
      back.loadfromList(out, caption);
      EXPECT_EQ(back.data, c.bytes);
    }
  }
}

TEST(TextPageFile, AColourThatIsNoNumberReadsAsBlackAndThePageLoadsOn) {
  Tfurniture f;
  textBoxRead(f, textBoxPage(textBoxSection(1, "text", "colour=12\ntext=first") +
                             textBoxSection(2, "text", "colour=abc\ntext=second") +
                             textBoxSection(3, "text", "colour=255\ntext=third") +
                             textBoxSection(4, "rtf", "data=7B7D")));
  ASSERT_EQ(f.root->getCount(), 4);
  ASSERT_TRUE(f.root->getItem(1)->textData);
  EXPECT_EQ(f.root->getItem(0)->textData->colour, 12);
  EXPECT_EQ(f.root->getItem(1)->textData->colour, 0);
  EXPECT_EQ(f.root->getItem(1)->textData->text, "second");
  EXPECT_EQ(f.root->getItem(2)->textData->colour, 255);
  TStrings saved;
  f.SaveToList(f.root.get(), saved);
  EXPECT_EQ(std::count(saved.begin(), saved.end(), "text=third"), 1);
  EXPECT_EQ(std::count(saved.begin(), saved.end(), "data=7B7D"), 1);
}

TEST(TextPageFile, TextBoxKeysRoundTrip) {
  Ttextdata t;
  t.loadFromList({"colour=255", "font=" + std::string(kTextFont), "font size=4.25", "bold=yes",
                  "line spacing=1.2", "char spacing=10", "horizontal justify=full",
                  "vertical justify=bottom", "title=older", "text=a|b"});
  TStrings out;
  t.saveToList(out);
  const TStrings expected = {"colour=255",
                             "font=" + std::string(kTextFont),
                             "font size=4.250000",
                             "bold=yes",
                             "line spacing=1.20",
                             "char spacing=10",
                             "horizontal justify=full",
                             "vertical justify=bottom",
                             "text=a|b"};
  EXPECT_EQ(out, expected);
}

// ---------------------------------------------------------------- word wrap

TEST(WordWrap, LinesOfTheLayout) {
  TdibSection dib(800, 400, 24);
  Tcanvas c(&dib);
  c.Font.Name = kTextFont;
  c.Font.Height = -20;
  const int32_t G = c.TextWidth(" ");
  const int32_t aaa = c.TextWidth("aaa bbb");
  const int32_t lineH = int32_t(std::lround(20 * 0.75 * 1.4));
  const int32_t visual = int32_t(std::lround(fontman->VisualFontHeight(c)));
  (void)G;
  const struct {
    const char* id;
    std::string text;
    int32_t width, hjustify;
    std::vector<std::string> lines;
    int32_t height;
  } cases[] = {
      {"wrap-1 bars start paragraphs",
       "one two|three",
       700,
       0,
       {"one two", "three"},
       lineH + visual},
      {"wrap-2 full: last line and one-word line left",
       "aaa bbb ccc",
       aaa + 5,
       32,
       {"aaa bbb", "ccc"},
       lineH + visual},
      {"wrap-3 first word wider than the box",
       "Supercalifragilistic ab",
       30,
       0,
       {"Supercalifragilistic", "ab"},
       lineH + visual},
      {"wrap-4 one line is the visual height", "one", 700, 0, {"one"}, visual},
      {"wrap-5 empty paragraph", "a||b", 700, 0, {"a", "", "b"}, 2 * lineH + visual},
      {"wrap-6 empty text", "", 700, 0, {}, 0},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.id);
    TwordWrap w;
    w.hjustify = k.hjustify;
    const TRect box{10, 10, 10 + k.width, 300};
    w.Draw(c, box, k.text);
    std::vector<std::string> got;
    for (const auto& l : w.lines) got.push_back(l.text);
    EXPECT_EQ(got, k.lines);
    EXPECT_EQ(w.fheight, k.height);
    EXPECT_EQ(w.height(c, box, k.text), k.height);
    if (!w.lines.empty()) {
      EXPECT_EQ(w.lines[0].y, 10);
      for (const auto& l : w.lines) EXPECT_EQ(l.x, 10) << l.text;
    }
    if (k.hjustify == 32) {
      EXPECT_EQ(w.lines[0].right, box.right);
    }
  }
}

// Printed text boxes read back by tesseract, line for line, and full lines
// whose ink ends at the box's right edge.
TEST(TextBoxPrint, TesseractReadsEachJustificationLineForLine) {
  KV_NEED_TOOL("tesseract");
  const std::string dir = kvtest::freshDir("textocr");
  const std::string text = "Walking north from the harbour we crossed three bridges before the "
                           "market square opened";
  const struct {
    const char* id;
    const char* h;
    const char* v;
  } cases[] = {{"left", "", "top"},     {"right", "right", "top"}, {"centre", "centre", "top"},
               {"full", "full", "top"}, {"middle", "", "centre"},  {"bottom", "", "bottom"}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.id);
    Tfurniture f;
    std::string keys = "panel colour=16777215\nfont=" + std::string(kTextFont) + "\nfont size=4\n";
    if (*k.h) keys += std::string("horizontal justify=") + k.h + "\n";
    keys += std::string("vertical justify=") + k.v + "\ntext=" + text;
    textBoxRead(f, textBoxPage(textBoxSection(1, "text", keys)));
    TdibSection bm;
    ASSERT_TRUE(f.saveToBitmap(bm, 2000)); // 10 pixels a mm
    const std::string png = dir + k.id + ".png";
    ASSERT_TRUE(writePng(png, bm));
    // The lines the wrapper laid out.
    ASSERT_TRUE(f.textBox);
    const auto& laid = f.textBox->wordWrap->lines;
    ASSERT_GE(laid.size(), 3u);
    Tcanvas probe;
    probe.Font.Name = kTextFont;
    probe.Font.Height = fontman->fontHeight(probe, kTextFont, 10, 4);
    const std::vector<std::string> read = textBoxOcr(png);
    std::vector<std::string> want;
    for (const auto& l : laid) want.push_back(l.text);
    EXPECT_EQ(read, want);
    const int32_t innerLeft = 100, innerRight = 900; // the box, 10 pixels a mm, no margin
    const int32_t innerTop = 100, innerBottom = 500;
    // Ink rows and columns of each line.
    for (size_t i = 0; i < laid.size(); ++i) {
      int32_t minx = 1 << 30, maxx = -1;
      for (int32_t y = laid[i].y; y < laid[i].y + 30 && y < bm.height(); ++y)
        for (int32_t x = 0; x < bm.width(); ++x)
          if ((uint32_t(bm.pixel(x, y)) & 0xFF) < 128) {
            minx = std::min(minx, x);
            maxx = std::max(maxx, x);
          }
      // Where the first word's ink starts and the last word's ends when
      // the line starts at the left edge or ends at the right one.
      const std::string& t = laid[i].text;
      const TtextBoxInk firstInk = textBoxWordInk(probe, t.substr(0, t.find(' ')));
      const TtextBoxInk lastInk = textBoxWordInk(probe, t.substr(t.rfind(' ') + 1));
      const int32_t rightInk = innerRight - (lastInk.advance - lastInk.right);
      const std::string h = k.h;
      if ((h == "full" && i + 1 < laid.size()) || h == "right") {
        EXPECT_NEAR(maxx, rightInk, 1) << i;
      }
      if (h == "" || h == "full") {
        EXPECT_NEAR(minx, innerLeft + firstInk.left, 1) << i;
      }
    }
    // Ink top and bottom of the whole text (capitals and letters without descenders end it).
    int32_t inkTop = -1, inkBottom = -1;
    for (int32_t y = 0; y < bm.height(); ++y)
      for (int32_t x = 0; x < bm.width(); ++x)
        if ((uint32_t(bm.pixel(x, y)) & 0xFF) < 128) {
          if (inkTop < 0) inkTop = y;
          inkBottom = y;
          break;
        }
    const std::string v = k.v;
    if (v == "top") {
      EXPECT_LE(inkTop, innerTop); // ascenders rise above the capitals
      EXPECT_GE(inkTop, innerTop - 4);
    }
    if (v == "bottom") {
      EXPECT_NEAR(laid.back().y + f.textBox->wordWrap->fheight - (laid.back().y - laid.front().y),
                  innerBottom, 1);
    }
    if (v == "centre") {
      EXPECT_NEAR((inkTop + laid.front().y + f.textBox->wordWrap->fheight) / 2.0,
                  (innerTop + innerBottom) / 2.0, 2);
    }
    (void)inkBottom;
  }
}
