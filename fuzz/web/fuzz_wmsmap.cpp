// A WMS GetMap answer of arbitrary bytes drawn into a small view: an answer
// drawn is an image of the asked size (its alpha kept); one refused says why
// and leaves the view's pixels outside its box untouched.
#include <memory>
#include <string>

#include "fuzz/common/fuzz_common.h"
#include "graphics/r_bitmapRaw.h"
#include "graphics/r_view.h"
#include "web/r_wms.h"

using namespace korvane;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::setUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  // A service of one layer over British National Grid, set up as its
  // capabilities would leave it.
  static Twms2* w = [] {
    auto* s = new Twms2();
    s->furl = "http://wms.invalid/?";
    s->fversion = "1.3.0";
    s->mapFormats = {"image/png"};
    s->root = std::make_unique<TwmsLayer2>(nullptr);
    auto roads = std::make_unique<TwmsLayer2>(s->root.get());
    roads->name = "roads";
    roads->title = "Roads";
    s->layers.push_back({"roads", roads.get()});
    s->root->items.push_back(std::move(roads));
    s->projections.push_back({"EPSG:27700", TwmsProj{27700, 0, 0, 700000, 1300000}});
    s->image().addLayer("roads");
    return s;
  }();
  const std::string answer(reinterpret_cast<const char*>(data), size);
  w->fetch = [&answer](const std::string&, std::string& body, int64_t maxBytes) {
    if (int64_t(answer.size()) > maxBytes) return false;
    body = answer;
    return true;
  };
  Tbm24 bm;
  bm.setsize(20, 16);
  bm.fillAll(Tbgr{1, 2, 3});
  Tview v;
  v.box = TRect{2, 2, 18, 14};
  v.centrex = 530000;
  v.centrey = 180000;
  v.setmp(1);
  v.setbm24(&bm);
  const bool drawn = w->image().Draw(v, 27700);
  if (!drawn && w->lastError.empty()) fuzz::fail("a map refused without a cause", "");
  Tbgr c;
  bm.getPixel(0, 0, c);
  if (c.blue != 1 || c.green != 2 || c.red != 3) fuzz::fail("a pixel outside the box changed", "");
  return 0;
}
