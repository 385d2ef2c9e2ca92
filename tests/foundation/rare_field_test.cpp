// Fields kept in a block made on first use (TrareField) and the worker base
// class built on them: reading without a block, which writes make one and
// which do not, values rather than stand-ins copied, and the texts, event and
// life token of TzqObject behind the same fields as before.
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/r_base.h"
#include "tests/common/kvtest.h"

using namespace korvane;

namespace {

struct RareBlock {
  double factor = 1.5;
  int32_t count = 0;
  std::string text;
  std::vector<int> list;
  std::unique_ptr<int> owned;
  std::function<int(int)> event;
};

struct Holder {
  Holder() = default;
  ~Holder() { delete block; }
  Holder(const Holder&) = delete;
  Holder& operator=(const Holder&) = delete;
  int32_t before = 7;
  union {
    RareBlock* block = nullptr;
    TrareField<RareBlock, &RareBlock::factor> factor;
    TrareField<RareBlock, &RareBlock::count> count;
    TrareField<RareBlock, &RareBlock::text> text;
    TrareField<RareBlock, &RareBlock::list> list;
    TrareField<RareBlock, &RareBlock::owned> owned;
    TrareField<RareBlock, &RareBlock::event> event;
  };
  int32_t after = 9;
};

static_assert(sizeof(Holder) == 3 * sizeof(void*));

} // namespace

// Each write either leaves the holder without a block (a default value, a
// clear, an empty reserve) or makes one; reads never make one.
TEST(RareField, aBlockIsMadeOnlyForAValueOtherThanTheDefault) {
  struct Case {
    const char* id;
    std::function<void(Holder&)> write;
    bool makesBlock;
  };
  const std::vector<Case> cases = {
      {"default number", [](Holder& h) { h.factor = 1.5; }, false},
      {"other number", [](Holder& h) { h.factor = 0.0; }, true},
      {"zero count", [](Holder& h) { h.count = 0; }, false},
      {"count added to", [](Holder& h) { h.count += 2; }, true},
      {"empty text", [](Holder& h) { h.text = ""; }, false},
      {"text cleared", [](Holder& h) { h.text.clear(); }, false},
      {"text", [](Holder& h) { h.text = "x"; }, true},
      {"text appended", [](Holder& h) { h.text += "x"; }, true},
      {"empty list", [](Holder& h) { h.list = std::vector<int>(); }, false},
      {"list resized to 0", [](Holder& h) { h.list.resize(0); }, false},
      {"nothing reserved", [](Holder& h) { h.list.reserve(0); }, false},
      {"list pushed", [](Holder& h) { h.list.push_back(1); }, true},
      {"pointer reset", [](Holder& h) { h.owned.reset(); }, false},
      {"no pointer", [](Holder& h) { h.owned = nullptr; }, false},
      {"pointer", [](Holder& h) { h.owned = std::make_unique<int>(3); }, true},
      {"no event", [](Holder& h) { h.event = nullptr; }, false},
      {"event", [](Holder& h) { h.event = [](int v) { return v; }; }, true},
      {"address taken", [](Holder& h) { *&h.factor = 2.0; }, true},
      {"reads",
       [](Holder& h) {
         const double f = h.factor;
         const std::string t = h.text;
         size_t n = h.list.size();
         for (int v : h.list) n += size_t(v);
         EXPECT_EQ(f, 1.5);
         EXPECT_EQ(t, "");
         EXPECT_EQ(n, 0u);
         EXPECT_FALSE(h.owned);
         EXPECT_FALSE(h.event);
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    Holder h;
    c.write(h);
    EXPECT_EQ(h.block != nullptr, c.makesBlock);
    EXPECT_EQ(h.before, 7);
    EXPECT_EQ(h.after, 9);
  }
}

TEST(RareField, readsWritesAndComparesLikeItsValue) {
  Holder h, other;
  EXPECT_EQ(h.factor, 1.5);
  EXPECT_TRUE(h.text.empty());
  h.text = "ab";
  h.text += 'c';
  EXPECT_EQ(h.text, "abc");
  EXPECT_TRUE("abc" == h.text);
  EXPECT_NE(h.text, "abd");
  EXPECT_EQ(h.text + "d", "abcd");
  EXPECT_EQ("<" + h.text, "<abc");
  EXPECT_EQ(h.text.find('b'), 1u);
  EXPECT_EQ(h.text.substr(1), "bc");
  std::ostringstream out;
  out << h.text;
  EXPECT_EQ(out.str(), "abc");
  // A field assigned from another takes its value, not its place.
  other.text = h.text;
  h.text = "changed";
  EXPECT_EQ(other.text, "abc");
  EXPECT_NE(other.block, h.block);
  // Changes in place through the value and its address.
  h.list.push_back(4);
  h.list.ref().push_back(5);
  *&h.count = 6;
  EXPECT_EQ(h.list.size(), 2u);
  EXPECT_EQ(h.list[1], 5);
  EXPECT_EQ(h.count, 6);
  for (int& v : h.list) v *= 10;
  EXPECT_EQ(h.list.get(), (std::vector<int>{40, 50}));
  h.owned = std::make_unique<int>(8);
  ASSERT_TRUE(h.owned);
  EXPECT_EQ(*h.owned, 8);
  h.owned.reset();
  EXPECT_FALSE(h.owned);
  h.event = [](int v) { return v * 2; };
  EXPECT_EQ(h.event(21), 42);
  // Other fields of the same block keep their defaults.
  EXPECT_EQ(h.factor, 1.5);
}

// The worker base class keeps its texts, progress event and life token in a
// block made on first use; an object that sets none carries one pointer.
TEST(WorkerObject, textsAndEventLiveInABlockMadeOnFirstUse) {
  static_assert(sizeof(TzqObject) <= 32);
  createOs();
  {
    TzqObject plain, named("name");
    EXPECT_EQ(plain.frare, nullptr);
    EXPECT_EQ(named.id, "name");
    EXPECT_NE(named.frare, nullptr);
    TzqObject unnamed("");
    EXPECT_EQ(unnamed.frare, nullptr);
  }
  TzqObject ob;
  int called = 0;
  ob.onPercent = [&](TzqObject* sender) { called += sender == &ob; };
  ob.setpercent(50);
  EXPECT_EQ(called, 1);
  // The procedure trace shows the object's current error text.
  ob.setproc("work");
  ob.seterr("went wrong");
  EXPECT_NE(os.getProc().find("[[went wrong]"), std::string::npos) << os.getProc();
  {
    ProcGuard guard(ob);
    ob.setproc("inner");
    ob.seterr("inner fault");
    guard.fail();
  }
  EXPECT_EQ(ob.err(), "inner fault");
  ob.setproc("");
  // The life token expires with the object, whether or not it had a block.
  std::weak_ptr<const void> token;
  {
    TzqObject shortLived;
    token = shortLived.lifeToken();
    EXPECT_FALSE(token.expired());
  }
  EXPECT_TRUE(token.expired());
}
