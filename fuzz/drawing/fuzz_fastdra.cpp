// The sequential reader on arbitrary bytes: every getNext filter, rewinds,
// decoding by record index and label points.
#include "drawing/r_Dra.h"
#include "fuzz/common/fuzz_common.h"

using namespace korvane;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::setUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& file = fuzz::inputFile(data, size);
  TfastDra r;
  if (!r.Open(file)) return 0;
  Tgob ob;
  while (r.getNext(ob)) r.getseed(ob);
  r.returnToStart();
  while (r.getNext(ob, r.x1, r.y1, (r.x1 + r.x2) / 2, (r.y1 + r.y2) / 2)) r.getseed(ob);
  r.returnToStart();
  int32_t ri = 0;
  while (r.getNext(ri, -1e12, -1e12, 1e12, 1e12)) r.getItem(ri);
  r.returnToStart();
  while (r.getNext(ob, o_polyGon, 12, -1, -1e12, -1e12, 1e12, 1e12)) r.getseed(ob);
  r.returnToStart();
  const TiList styles{1, 2, 3};
  const TcList ids{5, 9};
  while (r.getNext(ob, 0, styles, ids, -1e12, -1e12, 1e12, 1e12)) {
  }
  r.returnToStart();
  for (int32_t i = 0; i < int32_t(r.Count()); ++i) r.getseed(*r.getOb(i));
  for (int32_t i = 0; i < int32_t(r.allCount()); ++i) r.getAttribute(ob, i);
  return 0;
}
