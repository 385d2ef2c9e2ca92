// Canvas transform and clip stacks: nesting, restoring, and the independence
// of the two stacks.
#include "graphics/r_trans.h"

#include <cmath>

#include "platform/gdi/canvas.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/region.h"
#include "tests/common/kvtest.h"

using namespace korvane;

TEST(Trans, transformsNestAndRestore) {
  TdibSection dib(50, 50, 24);
  Tcanvas cv(&dib);
  Tdc* dc = cv.Handle();
  const int32_t mode0 = dc->GetGraphicsMode();
  const TxForm form0 = dc->GetWorldTransform();
  Ttrans t;
  EXPECT_FALSE(t.clear());

  Ttrans clips; // a clip pushed before the moves is popped on its own after them
  clips.clip(&cv, 0, 0, 5, 5);
  t.move(&cv, 10, 20, 0.0); // angle 0, factor 1: a pure shift
  EXPECT_EQ(dc->GetWorldTransform(), (TxForm{1, 0, 0, 1, 10, 20}));
  t.move(&cv, 5, 0, std::sin(M_PI / 2), std::cos(M_PI / 2), 2);
  // (1, 0) turns to (0, 2) in the inner frame, then shifts by (5, 0) and (10, 20)
  const TxForm f = dc->GetWorldTransform();
  EXPECT_NEAR(1 * f.eM11 + 0 * f.eM21 + f.eDx, 15, 1e-6);
  EXPECT_NEAR(1 * f.eM12 + 0 * f.eM22 + f.eDy, 22, 1e-6);
  EXPECT_EQ(dc->GetStretchBltMode(), HALFTONE);

  EXPECT_TRUE(t.clear());
  EXPECT_TRUE(t.clear());
  EXPECT_FALSE(t.clear());
  EXPECT_EQ(dc->GetWorldTransform(), form0);
  EXPECT_EQ(dc->GetGraphicsMode(), mode0);
  EXPECT_EQ(clips.clipDepth(), 1u);
  clips.unclip();
  EXPECT_EQ(dc->GetWorldTransform(), form0);

  t.move(&cv, 1, 1, 0.3);
  t.move(&cv, 1, 1, 0.3);
  t.clearAll();
  EXPECT_EQ(t.transformDepth(), 0u);
  EXPECT_EQ(dc->GetWorldTransform(), form0);
}

TEST(Trans, clipStack) {
  TdibSection dib(40, 40, 24);
  Tcanvas cv(&dib);
  Tdc* dc = cv.Handle();
  Ttrans t;
  t.unclip(); // empty: nothing
  TRect before;
  dc->GetClipBox(before);
  t.clip(&cv, 5, 5, 15, 15);
  TRect inside;
  dc->GetClipBox(inside);
  EXPECT_EQ(inside, (TRect{5, 5, 15, 15}));
  t.unclip();
  TRect after;
  dc->GetClipBox(after);
  EXPECT_EQ(after, before);

  EXPECT_FALSE(t.clipToPath(&cv)); // no path
  EXPECT_EQ(t.clipDepth(), 0u);
  EXPECT_TRUE(t.clipToPath(&cv, true));
  EXPECT_EQ(t.clipDepth(), 1u);
  t.unclip();

  dc->BeginPath();
  cv.Rectangle(10, 10, 20, 20);
  dc->EndPath();
  EXPECT_TRUE(t.clipToPath(&cv));
  TRect path;
  dc->GetClipBox(path);
  EXPECT_EQ(path, (TRect{10, 10, 20, 20}));
  t.unclip();
}
