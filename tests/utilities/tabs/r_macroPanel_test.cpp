// The script editor on its own: the help pane's reading of an HTML page
// (the text under one anchor up to the next, scripts and links left alone,
// oversized pages refused), the page the build makes (one anchor per named
// command), and the editor with its menu on the Utilities page: a command
// chosen from the list appends its block and shows its help, a valid script
// enables "Run", an invalid block disables it, "Clear" empties the memo.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>

#include "foundation/r_base.h"
#include "platform/vcl/application.h"
#include "platform/vcl/controls.h"
#include "project/r_macro.h"
#include "tests/common/kvtest.h"
#include "ui/controls/r_edit_combo.h"
#include "ui/frame/r_sidePanel.h"
#include "utilities/tabs/r_macroPanel.h"
#include "utilities/tabs/r_utilityPage.h"

using namespace korvane;

TEST(MacroHelpText, TheTextUnderTheAnchorUpToTheNext) {
  const std::string page =
      "<html><head><title>t</title><script>document.write('no')</script></head><body>"
      "<h2><a name=\"goto\">goto</a></h2><p>Centres   the\n map.</p>"
      "<pre>command=goto\nx=1</pre><script>alert('never')</script>"
      "<p>See <a href=\"http://127.0.0.1:1/x\">the server</a>.</p>"
      "<h2><a name=\"pan up\">pan up</a></h2><p>Pans up.</p>"
      "<div id=\"exit\"><p>Ends &amp; closes.</p></div></body></html>";
  const struct {
    const char* id;
    std::string html;
    const char* anchor;
    const char* expected;
    const char* why;
  } cases[] = {
      {"help-1.1", page, "goto", "goto\nCentres the map.\ncommand=goto\nx=1\nSee the server.", ""},
      {"help-1.2", page, "pan up", "pan up\nPans up.", ""},
      {"help-1.3 id anchor, entity", page, "exit", "Ends & closes.", ""},
      {"help-2.1 no anchor", page, "zoom", "", "the help page has no text for \"zoom\""},
      {"help-2.2 empty page", "", "goto", "", "the help page is empty"},
      {"help-2.3 oversized", std::string(kMacroHelpLimit + 1, ' '), "goto", "",
       "the help page is larger than 1048576 bytes"},
      {"help-2.4 not html", "\x01\x02<<<&&&\xff", "goto", "",
       "the help page has no text for \"goto\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    std::string why;
    EXPECT_EQ(macroHelpText(c.html, c.anchor, why), c.expected);
    EXPECT_EQ(why, c.why);
  }
}

namespace {

// The example block of a command's section of the page, unescaped; empty
// when the section has none.
std::string helpExample(const std::string& page, const std::string& name) {
  const size_t at = page.find("<a name=\"" + name + "\">");
  if (at == std::string::npos) return {};
  const size_t end = std::min(page.find("<h2>", at), page.size());
  const size_t pre = page.find("<pre>", at);
  if (pre == std::string::npos || pre > end) return {};
  const size_t stop = page.find("</pre>", pre);
  std::string raw = page.substr(pre + 5, stop - pre - 5), out;
  for (size_t i = 0; i < raw.size(); ++i) {
    bool matched = false;
    for (const auto& [entity, c] : {std::pair<const char*, char>{"&quot;", '"'},
                                    {"&amp;", '&'},
                                    {"&lt;", '<'},
                                    {"&gt;", '>'}})
      if (raw.compare(i, std::strlen(entity), entity) == 0) {
        out += c;
        i += std::strlen(entity) - 1;
        matched = true;
        break;
      }
    if (!matched) out += raw[i];
  }
  return out;
}

} // namespace

// The build's page holds each named command under its own anchor, with its
// name first. Its example block passes the language's check (run from a
// folder holding the files the examples read), so that a user who copies it
// gets a script that runs; a command that nothing carries out says so and
// shows no block of its own.
TEST(MacroHelpText, TheBuiltPageHasEveryNamedCommand) {
  createOs(); // the script checker reads the environment object
  const std::string page = kvtest::readFile(KV_SCRIPTS_HTM);
  ASSERT_FALSE(page.empty()) << KV_SCRIPTS_HTM;
  const std::string dir = kvtest::freshDir("macro-help");
  for (const char* f : {"markers.csv", "roads.dra", "live.gpkg", "town.geo", "a4.template"})
    ASSERT_TRUE(kvtest::writeFile(dir + f, "x"));
  const std::filesystem::path was = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  int32_t named = 0;
  for (int32_t c = 0; c < 200; ++c) {
    const std::string name = Tmacro::macroName(c);
    if (name.empty()) continue;
    ++named;
    SCOPED_TRACE(name);
    std::string why;
    const std::string text = macroHelpText(page, name, why);
    ASSERT_EQ(text.rfind(name + "\n", 0), 0u) << text << why;
    const std::string example = helpExample(page, name);
    if (name == "tool" || name == "zoom") {
      EXPECT_NE(text.find("nothing carries it out"), std::string::npos) << text;
      EXPECT_EQ(example.find("command=" + name + "\n"), std::string::npos) << example;
      Tmacro own;
      EXPECT_FALSE(own.Valid("command=" + name + "\n" + name + "=1"));
    }
    if (example.empty()) continue;
    Tmacro m;
    EXPECT_TRUE(m.Valid(example)) << example;
  }
  std::filesystem::current_path(was);
  EXPECT_GT(named, 30);
}

namespace {

class MacroEditor : public ::testing::Test {
protected:
  void SetUp() override {
    createOs();
    Application().Initialize();
    form = std::make_unique<Tform>();
    form->SetBounds(0, 0, 1100, 700);
    page = new TutilityPage(form.get());
    page->SetBounds(0, 0, 1100, 700);
    form->Show();
    section = page->sidebar()->add("Scripts", us_scripts);
    page->doNeedPanel(section);
    ASSERT_NE(page->macroPanel, nullptr);
    ASSERT_NE(page->macroEdit, nullptr);
    edit = page->macroEdit;
    panel = page->macroPanel;
    edit->helpFile = KV_SCRIPTS_HTM;
  }
  void TearDown() override { form.reset(); }
  bool enabled(int32_t id) { return panel->find(id) && panel->find(id)->enabled(); }
  std::unique_ptr<Tform> form;
  TutilityPage* page = nullptr;
  TsideItem* section = nullptr;
  TmacroEdit* edit = nullptr;
  TmacroPanel* panel = nullptr;
};

} // namespace

TEST_F(MacroEditor, ChosenCommandsValidityAndTheMenu) {
  // placed right of the side bar, full height
  EXPECT_EQ(section->page(), edit);
  EXPECT_EQ(edit->Left(), page->sidebar()->Width());
  EXPECT_EQ(edit->Height(), page->Height());
  EXPECT_FALSE(enabled(TmacroPanel::mp_run));
  EXPECT_FALSE(enabled(TmacroPanel::mp_clear));
  EXPECT_FALSE(enabled(TmacroPanel::mp_save));
  EXPECT_TRUE(enabled(TmacroPanel::mp_saveAs));
  ASSERT_GT(edit->commandBox->Count(), 30);
  EXPECT_EQ(edit->commandBox->Strings(0), "goto");

  edit->selectcommand(0);
  EXPECT_EQ(edit->lines(), (TStrings{"command=goto", ""}));
  EXPECT_EQ(edit->command, 1);
  EXPECT_EQ(edit->browser->Line(0), "goto") << edit->browser->Text();
  EXPECT_FALSE(edit->valid()) << "goto without a place";
  EXPECT_FALSE(enabled(TmacroPanel::mp_run));
  EXPECT_TRUE(enabled(TmacroPanel::mp_clear));

  // typed parameters make it valid: black text, Run and Save as, no Save without a name
  edit->memo->SetText("command=goto\nx=530000\ny=180000\nscale=25000\n");
  EXPECT_TRUE(edit->valid());
  EXPECT_EQ(edit->memo->Font.Color, clBlack);
  EXPECT_TRUE(enabled(TmacroPanel::mp_run));
  EXPECT_TRUE(enabled(TmacroPanel::mp_saveAs));
  EXPECT_FALSE(enabled(TmacroPanel::mp_save));

  // a second command appended after the empty line, as the list gives it
  const int32_t redraw = edit->commandBox->IndexOf("redraw");
  ASSERT_GE(redraw, 0);
  edit->selectcommand(redraw);
  TStrings l = edit->lines();
  ASSERT_GE(l.size(), 3u);
  EXPECT_EQ(l[l.size() - 2], "command=redraw");
  EXPECT_EQ(l.back(), "");
  EXPECT_TRUE(edit->valid());
  EXPECT_EQ(edit->browser->Line(0), "redraw");

  // an invalid block anywhere disables Run and turns the text maroon
  edit->memo->SetText("command=goto\nx=1\ny=2\ncommand=hide layer\n");
  EXPECT_FALSE(edit->valid());
  EXPECT_EQ(edit->memo->Font.Color, clMaroon);
  EXPECT_FALSE(enabled(TmacroPanel::mp_run));
  edit->memo->SetText("command=no such thing\n");
  EXPECT_FALSE(enabled(TmacroPanel::mp_run));

  // a resize brings the help back to the first command
  page->SetBounds(0, 0, 1000, 650);
  EXPECT_EQ(edit->helpAnchor, "goto");

  // Save as a named file, then Save is enabled; the file holds the memo
  const std::string dir = kvtest::freshDir("macroedit");
  edit->memo->SetText("command=redraw\n");
  ASSERT_TRUE(panel->saveFile(dir + "a.script"));
  EXPECT_EQ(kvtest::readFile(dir + "a.script"), "command=redraw\n");
  EXPECT_TRUE(enabled(TmacroPanel::mp_save));
  // an unwritable target leaves no file and keeps the old name
  EXPECT_FALSE(panel->saveFile(dir + "missing/b.script"));
  EXPECT_EQ(edit->filename, dir + "a.script");
  EXPECT_FALSE(panel->loadFile(dir + "none.script"));
  ASSERT_TRUE(panel->loadFile(dir + "a.script"));
  EXPECT_EQ(edit->lines(), (TStrings{"command=redraw"}));

  // the recent files become the load and save-as sub-menus
  Tsidemenuitem* load = panel->find(TmacroPanel::mp_load);
  ASSERT_NE(load, nullptr);
  ASSERT_GE(load->menu->count(), 2);
  EXPECT_EQ(load->menu->getMi(0)->id, TmacroPanel::mp_load);
  EXPECT_EQ(load->menu->getMi(1)->hint, dir + "a.script");
  EXPECT_EQ(load->menu->getMi(1)->id, TmacroPanel::mp_recent);

  // Clear empties the memo and disables the rows
  ASSERT_TRUE(panel->forceclick(TmacroPanel::mp_clear));
  EXPECT_TRUE(edit->lines().empty());
  EXPECT_FALSE(enabled(TmacroPanel::mp_run));
  EXPECT_FALSE(enabled(TmacroPanel::mp_saveAs));
  // an empty memo runs nothing and writes no macro.txt
  std::error_code ec;
  std::filesystem::remove(os.configdir() + "macro.txt", ec);
  panel->run();
  EXPECT_FALSE(std::filesystem::exists(os.configdir() + "macro.txt"));
}
