// The rich-text box editor, whose host (the Page tab's rich-text box page)
// is not in the program yet: on a real X server, typed text, a selection
// made bold with its check box, sizes and spacing from the size box, the
// alignment boxes, a token and a special character inserted, the RTF read
// back by unrtf; and, without a window, the first empty text, the caret's
// lines and a word document imported through LibreOffice.
#include "page/model/ui/r_rtfEdit.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "foundation/r_base.h"
#include "platform/vcl/application.h"
#include "platform/vcl/controls.h"
#include "tests/common/kvtest.h"
#include "tests/platform/vcl/vcl_test_util.h"
#include "ui/controls/r_edit.h"
#include "ui/controls/r_edit_combo.h"
#include "ui/frame/r_pick_buttons.h"
#include "foundation/r_fileTypes.h"
#include <cstdlib>

using namespace korvane;

namespace {

const char* const kRtfEditStart =
    "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Liberation Sans;}}\\f0\\fs24 Hello world\\par}";

// unrtf's HTML of an RTF text.
std::string rtfEditHtml(const std::string& rtf) {
  const std::string dir = kvtest::freshDir("rtfedit-unrtf");
  kvtest::writeFile(dir + "a.rtf", rtf);
  return kvtest::runTool({"unrtf", "--html", dir + "a.rtf"}).out;
}

class RealXRtfEdit : public kvui::RealXTest {
protected:
  void SetUp() override {
    kvui::RealXTest::SetUp();
    if (IsSkipped()) return;
    form = std::make_unique<Tform>();
    form->SetBounds(40, 40, 640, 460);
    edit = new TRtfEdit(form.get());
    edit->ftokens = {"tokens", "<project title>"};
    edit->SetBounds(0, 0, 640, 460);
    edit->settext(kRtfEditStart);
    edit->onChange = [this](TRtfEdit*) { ++changes; };
    form->Show();
    Application().SetMainForm(form.get());
    ASSERT_TRUE(kvui::pumpUntil([&] { return form->Showing(); }));
    kvui::settle();
  }
  void TearDown() override {
    kvui::RealXTest::TearDown();
    form.reset();
  }
  bool key(const std::string& k) { return kvui::xdo({"key", "--delay", "30", k}); }
  // Opens a list with a click and clicks its row `row`.
  bool choose(TcomboBox* c, int row) {
    if (!kvui::xClick(*c, c->Width() / 2, c->Height() / 2)) return false;
    if (!kvui::pumpUntil([&] { return c->DroppedDown() && c->List(); }, 10000)) return false;
    TComboList& list = *c->List();
    const TRect r = list.ItemRect(row);
    if (!kvui::xClick(list, (r.left + r.right) / 2, (r.top + r.bottom) / 2)) return false;
    return kvui::pumpUntil([&] { return !c->DroppedDown(); }, 10000);
  }
  std::unique_ptr<Tform> form;
  TRtfEdit* edit = nullptr;
  int changes = 0;
};

} // namespace

TEST(XvfbRtfEdit, TypingFormattingTokensAndCharacters) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  EXPECT_TRUE(kvui::runRealXChild("RealXRtfEdit.*", 1));
}

TEST_F(RealXRtfEdit, TypingFormattingTokensAndCharacters) {
  TrichEdit& t = *edit->rtfedit;
  EXPECT_EQ(changes, 0); // loading is no change
  // A click at the end of the text puts the caret there; typing goes in.
  ASSERT_TRUE(kvui::xClick(t, t.Width() - 20, 8));
  ASSERT_TRUE(kvui::pumpUntil([&] { return t.Focused(); }, 10000));
  EXPECT_EQ(t.caretPos(), 11);
  ASSERT_TRUE(kvui::xdo({"type", "--delay", "40", " again"}));
  ASSERT_TRUE(kvui::pumpUntil([&] { return t.plainText() == "Hello world again"; }, 10000))
      << t.plainText();
  EXPECT_GT(changes, 0);
  // "world" selected with the keys and made bold with its check box.
  ASSERT_TRUE(key("Home"));
  ASSERT_TRUE(kvui::pumpUntil([&] { return t.caretPos() == 0; }, 10000)) << t.caretPos();
  for (int i = 0; i < 6; ++i) ASSERT_TRUE(key("Right"));
  ASSERT_TRUE(kvui::pumpUntil([&] { return t.caretPos() == 6; }, 10000)) << t.caretPos();
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(key("shift+Right"));
  ASSERT_TRUE(kvui::pumpUntil([&] { return t.selText() == "world"; }, 10000))
      << "[" << t.selText() << "] " << t.selStart() << " " << t.selEnd();
  ASSERT_TRUE(kvui::xClick(*edit->boldbox, 6, 7));
  ASSERT_TRUE(kvui::pumpUntil([&] { return t.selAttr().bold; }, 10000));
  EXPECT_TRUE(edit->boldbox->checked());
  // Size 9 from the size box (its fifth row): 9 points, 180 twips of exact
  // spacing and 45 before.
  ASSERT_TRUE(choose(edit->sizebox, 4));
  ASSERT_TRUE(kvui::pumpUntil([&] { return t.selAttr().halfPoints == 18; }, 10000));
  EXPECT_EQ(t.paraAt(0).sl, -180);
  EXPECT_EQ(t.paraAt(0).sb, 45);
  EXPECT_EQ(t.paraAt(0).sa, 0);
  // At 150 % a 12-point size gives 360 and 60.
  edit->setLinePercent(150);
  ASSERT_TRUE(choose(edit->sizebox, 7));
  ASSERT_TRUE(kvui::pumpUntil([&] { return t.paraAt(0).sl == -360; }, 10000)) << t.paraAt(0).sl;
  EXPECT_EQ(t.paraAt(0).sb, 60);
  // The centre alignment box centres the paragraph.
  const TRect c = edit->jcbox;
  ASSERT_TRUE(kvui::xClick(*edit, (c.left + c.right) / 2, (c.top + c.bottom) / 2));
  ASSERT_TRUE(kvui::pumpUntil([&] { return t.paraAt(0).align == 1; }, 10000));
  // A token from the token box goes in at the caret; the box goes back to
  // its heading.
  ASSERT_TRUE(kvui::xClick(t, t.Width() - 4, 8));
  ASSERT_TRUE(key("End"));
  ASSERT_TRUE(choose(edit->tokenBox, 1));
  ASSERT_TRUE(
      kvui::pumpUntil([&] { return t.plainText() == "Hello world again<project title>"; }, 10000))
      << t.plainText();
  EXPECT_EQ(edit->tokenBox->getIndex(), 0);
  // A special character from the picker.
  ASSERT_TRUE(kvui::xClick(*edit->charBut, 6, 6));
  ASSERT_TRUE(kvui::pumpUntil([&] { return edit->cp->Visible(); }, 10000));
  const std::string before = t.plainText();
  ASSERT_TRUE(kvui::xClick(*edit->cp, 8, 8));
  ASSERT_TRUE(kvui::pumpUntil([&] { return t.plainText() != before; }, 10000));
  EXPECT_EQ(t.plainText().substr(0, before.size()), before);
  EXPECT_NE(edit->cp->result, 0u);
  // unrtf reads the text, the bold word and the sizes.
  const std::string html = rtfEditHtml(edit->gettext());
  EXPECT_NE(html.find("<b>world</b>"), std::string::npos) << html;
  EXPECT_NE(html.find("again"), std::string::npos) << html;
  EXPECT_NE(html.find("&lt;project title&gt;"), std::string::npos) << html;
}

// Without a window: the first empty text keeps the content, a later one
// empties it; RTF that cannot be read leaves the editor as it was; the
// caret walks the lines of a wrapped paragraph.
TEST(RtfEdit, SetTextLinesAndKeys) {
  createOs();
  Application().Initialize();
  Tform form;
  form.SetBounds(0, 0, 300, 300);
  TRtfEdit e(&form);
  e.SetBounds(0, 0, 300, 300);
  e.rtfedit->insertText("kept");
  e.settext("");
  EXPECT_EQ(e.rtfedit->plainText(), "kept");
  e.settext("not rich text");
  EXPECT_EQ(e.rtfedit->plainText(), "kept");
  e.settext(kRtfEditStart);
  EXPECT_EQ(e.rtfedit->plainText(), "Hello world");
  e.settext("");
  EXPECT_EQ(e.rtfedit->plainText(), "");
  // Paragraphs and line breaks, and the positions between them.
  TrichEdit& t = *e.rtfedit;
  t.insertText("one\ntwo\vthree");
  EXPECT_EQ(t.plainText(), "one\ntwo\nthree");
  EXPECT_EQ(t.doc().paras.size(), 2u);
  EXPECT_EQ(t.length(), 13);
  t.setSel(4, 7);
  EXPECT_EQ(t.selText(), "two");
  t.insertText("2");
  EXPECT_EQ(t.plainText(), "one\n2\nthree");
  t.setSel(3, 4); // the paragraph mark
  t.deleteSelection();
  EXPECT_EQ(t.doc().paras.size(), 1u);
  // A long paragraph wraps: Down from the first line lands on the second.
  t.setSel(0, t.length());
  t.insertText("alpha beta gamma delta epsilon zeta eta theta iota kappa lambda mu nu xi");
  t.setSel(0, 0);
  const TRect r0 = t.caretRect();
  uint16_t down = VK_DOWN;
  t.KeyDown(down, 0);
  const TRect r1 = t.caretRect();
  EXPECT_GT(r1.top, r0.top);
  EXPECT_GT(t.caretPos(), 0);
  // A click on the caret's own spot finds the same position.
  EXPECT_EQ(t.posAt(r1.left, (r1.top + r1.bottom) / 2), t.caretPos());
}

TEST(RtfEdit, AWordDocumentComesInThroughLibreOfficeWithOneChange) {
  KV_NEED_TOOL("soffice");
  createOs();
  Application().Initialize();
  const std::string dir = kvtest::freshDir("rtfedit-docx");
  ASSERT_TRUE(kvtest::writeFile(dir + "make.py", "import docx, sys\nd = docx.Document()\n"
                                                 "r = d.add_paragraph().add_run('From Word')\n"
                                                 "r.italic = True\nd.save(sys.argv[1])\n"));
  const std::string py =
      std::filesystem::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
  if (kvtest::runTool({py, dir + "make.py", dir + "a.docx"}).exitCode != 0)
    GTEST_SKIP() << "python-docx is not installed";
  Tform form;
  TRtfEdit e(&form);
  e.SetBounds(0, 0, 300, 300);
  int changes = 0;
  e.onChange = [&](TRtfEdit*) { ++changes; };
  e.openBut->setFilename(dir + "a.docx");
  e.doclick(e.openBut);
  EXPECT_EQ(e.rtfedit->plainText(), "From Word");
  EXPECT_TRUE(e.rtfedit->doc().paras[0].runs[0].italic);
  EXPECT_EQ(changes, 1);
  // A file that cannot be read, and a type the editor does not take, leave
  // the text (a failed conversion is DocConvert's case).
  EXPECT_FALSE(e.loadfromfile(dir + "missing.rtf"));
  EXPECT_NE(e.err().find("missing.rtf"), std::string::npos) << e.err();
  ASSERT_TRUE(kvtest::writeFile(dir + "c.xyz", "{\\rtf1 other}"));
  EXPECT_FALSE(e.loadfromfile(dir + "c.xyz"));
  EXPECT_EQ(e.rtfedit->plainText(), "From Word");
  EXPECT_EQ(changes, 1);
}

// Without LibreOffice on the path, "Import file" offers RTF and text only.
TEST(RtfEdit, WithoutLibreOfficeOnlyRtfAndTextAreOffered) {
  createOs();
  Application().Initialize();
  const char* was = std::getenv("PATH");
  const std::string keep = was ? was : "";
  const std::string empty = kvtest::freshDir("rtfedit-nopath");
  setenv("PATH", empty.c_str(), 1);
  Tform form;
  TRtfEdit e(&form);
  setenv("PATH", keep.c_str(), 1);
  EXPECT_TRUE(e.openBut->filter().test(file_rtf));
  EXPECT_TRUE(e.openBut->filter().test(file_txt));
  EXPECT_FALSE(e.openBut->filter().test(file_docx));
  EXPECT_FALSE(e.openBut->filter().test(file_doc));
  EXPECT_NE(e.openBut->Hint().find("LibreOffice"), std::string::npos) << e.openBut->Hint();
}
