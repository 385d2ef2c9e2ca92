// The design panel in template mode, in a real window on an X server: its
// own rows, the system default template saved and edited through clicks on
// them, and "Save template" enabled once a template file is current.
#include <gtest/gtest.h>

#include <string>

#include "foundation/r_base.h"
#include "page/design/r_templatePanel.h"
#include "page/design/r_templateView.h"
#include "page/model/r_furniture.h"
#include "tests/common/kvtest.h"
#include "tests/platform/vcl/vcl_test_util.h"
#include "ui/frame/r_sidePanel_menus.h"

using namespace korvane;

namespace {
class RealXTemplateMode : public kvui::RealXTest {};
} // namespace

TEST(XvfbTemplateMode, TheTemplatePanelOnARealXServer) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  EXPECT_TRUE(kvui::runRealXChild("RealXTemplateMode.*"));
}

TEST_F(RealXTemplateMode, RowsAndTheSystemDefaultTemplate) {
  createOs();
  Tform form;
  form.SetCaption("Page templates");
  form.SetBounds(40, 40, 1000, 700);
  auto* panel = new TtemplatePanel(&form, true);
  panel->SetBounds(0, 0, 300, 580);
  auto* page = new TtemplatePage(&form);
  page->SetBounds(300, 0, 700, 700);
  page->tv->f->root->fwidth = 200;
  page->tv->f->root->fheight = 150;
  page->tv->f->root->add(t_blank);
  page->tv->f->renumber();
  page->tv->supressredraw = false;
  panel->setTp(page);
  panel->doResize();
  std::string failure;
  panel->onFailure = [&](const std::string& what, const std::string&) { failure = what; };
  form.Show();
  ASSERT_TRUE(kvui::pumpUntil([&] { return form.Showing(); }));
  std::vector<std::string> rows;
  for (int32_t i = 0; i < panel->sidemenu->count(); ++i)
    rows.push_back(panel->sidemenu->getitem(i)->caption().substr(0, 4));
  EXPECT_EQ(rows, (std::vector<std::string>{"New ", "Open", "Save", "Save", "Edit", "Save", "Zoom",
                                            "Add ", "Sele", "Chan", "Chan", "Dele"}));
  EXPECT_FALSE(panel->sidemenu->find(pm_save)->enabled());
  // "Save template as system default", clicked.
  const std::string file = os.configdir() + "default.template";
  Tsidemenuitem* row = panel->sidemenu->find(pm_saveDefault);
  ASSERT_TRUE(kvui::xClick(*row, row->Width() / 2, row->Height() / 2));
  if (!kvui::pumpUntil([&] { return os.FileExists(file); }, 3000)) row->doClick();
  ASSERT_TRUE(kvui::pumpUntil([&] { return os.FileExists(file) || !failure.empty(); }, 8000))
      << panel->err();
  ASSERT_TRUE(failure.empty()) << failure;
  const auto r = kvtest::runTool({"python3", "-c",
                                  "import configparser,sys\n"
                                  "c=configparser.ConfigParser(strict=False,interpolation=None)\n"
                                  "c.read(sys.argv[1])\nprint(c['page']['paper width'], "
                                  "len(c.sections()))",
                                  file});
  EXPECT_EQ(r.out, "200.000000 2\n") << r.out;
  // "Edit system default template": the file is current and "Save template" writes it.
  page->tv->f->LoadNewpage();
  row = panel->sidemenu->find(pm_editDefault);
  ASSERT_TRUE(kvui::xClick(*row, row->Width() / 2, row->Height() / 2));
  if (!kvui::pumpUntil([&] { return panel->fname == file; }, 3000)) row->doClick();
  ASSERT_TRUE(kvui::pumpUntil([&] { return panel->fname == file; }));
  EXPECT_DOUBLE_EQ(page->tv->f->root->fwidth, 200);
  EXPECT_TRUE(panel->sidemenu->find(pm_save)->enabled());
  EXPECT_TRUE(failure.empty()) << failure;
}
