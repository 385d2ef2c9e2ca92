// The caption, point and no-style editors: what each control writes into the
// object, that texts which are no numbers change nothing, and the delayed
// report of the point editor and of a text's caption.
#include <gtest/gtest.h>

#include <cmath>

#include "drawing/r_Data.h"
#include "platform/vcl/application.h"
#include "styles/r_microStyle.h"
#include "tests/platform/vcl/vcl_test_util.h"
#include "tools_ui/r_captionEdit.h"
#include "tools_ui/r_pointEdit.h"
#include "ui/controls/r_edit.h"
#include "ui/controls/r_edit_combo.h"
#include "ui/controls/r_edit_slider.h"

using namespace korvane;

class Editors : public kvui::VclTest {
protected:
  void SetUp() override {
    kvui::VclTest::SetUp();
    host = std::make_unique<Tform>();
    host->SetBounds(0, 0, 400, 400);
  }
  Tgob* text(double x2, double y2) {
    Tgob* t = g.getItem(g.add(o_text, Txyvalues{{0, 0}, {x2, y2}}));
    t->fcaption = "first|second";
    t->textheight = 2;
    return t;
  }
  std::unique_ptr<Tform> host;
  TgobArray g;
};

TEST_F(Editors, CaptionEditorWritesHeightRotationAndJustification) {
  TCaptionEdit ce(host.get());
  int reports = 0;
  ce.onChange = [&](void*) { ++reports; };
  Tgob* t = text(10, 0);
  ce.init(t);
  EXPECT_EQ(ce.htEdit->text(), "2.00");
  EXPECT_TRUE(ce.htEdit->Visible());
  EXPECT_FALSE(ce.sizeBox->Visible());

  // Height: fixed-height style (autoheight 1) keeps 3 x height between the points.
  ce.htEdit->setText("5");
  ce.doClick(ce.htEdit);
  EXPECT_DOUBLE_EQ(t->textheight, 5);
  EXPECT_NEAR(t->xy[0][1].x, 15, 1e-9);
  struct Bad {
    const char* id;
    const char* text;
  } bad[] = {{"word", "tall"}, {"zero", "0"}, {"negative", "-3"}, {"empty", ""}};
  for (const Bad& b : bad) {
    SCOPED_TRACE(b.id);
    ce.htEdit->setText(b.text);
    ce.doClick(ce.htEdit);
    EXPECT_DOUBLE_EQ(t->textheight, 5);
    ce.rotEdit->setText(b.text[0] == '-' || b.text[0] == '0' ? "x" : b.text);
    ce.doClick(ce.rotEdit);
    EXPECT_DOUBLE_EQ(t->textrotation, 0);
  }

  // Rotation 90 clockwise: the second point turns about the first, the
  // baseline keeps its length.
  ce.rotEdit->setText("90");
  ce.doClick(ce.rotEdit);
  EXPECT_DOUBLE_EQ(t->textrotation, -90);
  EXPECT_NEAR(t->xy[0][1].x, 0, 1e-9);
  EXPECT_NEAR(t->xy[0][1].y, -15, 1e-9);

  // A dragged end point gives the rotation back.
  t->xy[0][1] = {0, 10};
  ce.doMoveVertex(nullptr);
  EXPECT_NEAR(t->textrotation, 90, 1e-9);
  EXPECT_EQ(ce.rotEdit->text(), "-90.00");

  // Justification; stretch keeps the first line and disables the rotation.
  ce.Vbox->setselid(8);
  ce.doClick(ce.Vbox);
  EXPECT_EQ(t->vJustify(), 8);
  ce.hBox->setselid(32);
  ce.doClick(ce.hBox);
  EXPECT_EQ(t->hJustify(), 32);
  EXPECT_EQ(t->caption(), "first");
  EXPECT_FALSE(ce.rotEdit->enabled());
  EXPECT_TRUE(ce.textedit->Visible());
  EXPECT_FALSE(ce.memo->Visible());
  EXPECT_GT(reports, 0); // without onCaption a text reports at once
}

TEST_F(Editors, NewTextTakesAFixedStyleHeight) {
  TmicroLibraryItem style;
  style.setvalue(cpe_text_autoheight, 0);
  style.setvalue(cpe_text_textheight, 250);
  ASSERT_EQ(style.getvalue(cpe_text_autoheight), 0);
  struct Case {
    const char* id;
    bool isNew;
    double height;
  } cases[] = {{"new", true, 2.5}, {"existing", false, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    TCaptionEdit ce(host.get());
    ce.setMli(&style);
    ce.isNew = c.isNew;
    Tgob* t = text(10, 0);
    ce.init(t);
    EXPECT_DOUBLE_EQ(t->textheight, c.height);
    EXPECT_TRUE(ce.fixedBox->checked());
  }
}

TEST_F(Editors, LineLabelPlacement) {
  TCaptionEdit ce(host.get());
  Tgob* line = g.getItem(g.add(o_line, Txyvalues{{0, 0}, {100, 0}}));
  line->setcol(col_linelabelmode, "10250");
  ce.init(line);
  EXPECT_EQ(ce.lineOptBox->getselId(), 10000);
  EXPECT_EQ(ce.offsetSlider->getPosi(), 250);
  EXPECT_TRUE(ce.offsetSlider->enabled());

  ce.lineOptBox->setselid(2);
  ce.doClick(ce.lineOptBox);
  EXPECT_EQ(line->getcol(col_linelabelmode), "2");
  EXPECT_EQ(ce.offsetSlider->getPosi(), 0);
  EXPECT_FALSE(ce.offsetSlider->enabled());
  EXPECT_FALSE(ce.arrowBox->enabled());
  EXPECT_FALSE(ce.hBox->enabled());

  // Arrow "none" clears the tip; another arrow keeps it.
  Tgob* poly = g.getItem(g.add(o_polyGon, Txyvalues{{0, 0}, {1, 0}, {1, 1}, {0, 0}}));
  poly->tipx = 5;
  poly->tipy = 6;
  ce.init(poly);
  ce.arrowBox->setselid(3);
  ce.doClick(ce.arrowBox);
  EXPECT_EQ(poly->tipType, 3);
  EXPECT_DOUBLE_EQ(poly->tipx, 5);
  ce.arrowBox->setselid(8);
  ce.doClick(ce.arrowBox);
  EXPECT_DOUBLE_EQ(poly->tipx, 0);
  EXPECT_DOUBLE_EQ(double(poly->tipy), 0);
}

TEST_F(Editors, TextCaptionReportsOnceAfterTheLastChange) {
  TCaptionEdit ce(host.get());
  int reports = 0;
  ce.onCaption = [&](void*) { ++reports; };
  Tgob* t = text(10, 0);
  ce.init(t);
  // Filling the caption boxes is no change, however late they pass it on.
  kvui::pumpUntil([] { return false; }, 1100);
  EXPECT_EQ(reports, 0);
  EXPECT_FALSE(ce.reportPending());
  // Typed (the box's inner editor changed), each passed on at once.
  for (const char* s : {"a", "ab", "abc"}) {
    ce.memo->memo->SetText(s);
    ce.memo->flushChange();
  }
  EXPECT_EQ(t->caption(), "abc");
  EXPECT_EQ(reports, 0);
  ASSERT_TRUE(kvui::pumpUntil([&] { return reports > 0; }));
  Application().ProcessMessages();
  EXPECT_EQ(reports, 1);

  // An edit that ends drops the pending report.
  ce.memo->memo->SetText("abcd");
  ce.memo->flushChange();
  EXPECT_TRUE(ce.reportPending());
  ce.cancelReport();
  EXPECT_FALSE(ce.reportPending());
}

TEST_F(Editors, PointEditorWritesCoordinatesRotationAndSize) {
  TpointEdit pe(host.get());
  int reports = 0;
  pe.onChange = [&](void*) { ++reports; };
  Tgob* p = g.getItem(g.add(o_point, Txyvalues{{100, 200}}));
  p->textrotation = 350;
  p->symbolMultiply = 150;
  pe.setGob(p);
  EXPECT_EQ(reports, 1);
  EXPECT_EQ(pe.xedit->text(), "100.00");
  EXPECT_EQ(pe.rotSlider->getPosi(), -10);
  EXPECT_EQ(pe.multSlider->getPosi(), 150);
  EXPECT_DOUBLE_EQ(p->textrotation, 350); // filling changes nothing

  pe.xedit->setText("123.5");
  pe.doClick(pe.xedit);
  pe.yedit->setText("north");
  pe.doClick(pe.yedit);
  EXPECT_DOUBLE_EQ(p->xy[0][0].x, 123.5);
  EXPECT_DOUBLE_EQ(p->x1, 123.5);
  EXPECT_DOUBLE_EQ(p->x2, 123.5);
  EXPECT_DOUBLE_EQ(p->seedx, 123.5);
  EXPECT_DOUBLE_EQ(p->xy[0][0].y, 200);
  pe.rotSlider->setPos(45);
  pe.doClick(pe.rotSlider);
  pe.multSlider->setPos(220.4);
  pe.doClick(pe.multSlider);
  EXPECT_DOUBLE_EQ(p->textrotation, 45);
  EXPECT_EQ(p->symbolMultiply, 220);
  EXPECT_EQ(reports, 1);
  EXPECT_TRUE(pe.reportPending());
  ASSERT_TRUE(kvui::pumpUntil([&] { return reports == 2; }));
  EXPECT_FALSE(pe.reportPending());
}

TEST_F(Editors, NoStyleNoticeByOption) {
  TnoStylePanel ns(host.get());
  const struct {
    int32_t option;
    const char* notice;
  } cases[] = {{1, "one style applied to live layer (see live layer set-up)"},
               {2, "style determined by attribute (see live layer set-up)"},
               {3, "style determined by attribute (see live layer set-up)"},
               {4, ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.option);
    ns.setchoice(c.option);
    EXPECT_EQ(ns.notice(), c.notice);
  }
}
