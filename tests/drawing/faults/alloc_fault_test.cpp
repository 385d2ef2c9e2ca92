// Out-of-memory paths of the drawing model. The global allocation functions
// are replaced here by ones that fail the n-th allocation after they are
// armed; each operation is run with n = 0, 1, 2 ... until it succeeds, and
// after every failure the model must still be whole: no object freed but
// still referenced, nothing left unowned (the sanitizer build checks both,
// the leak checker at exit).
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <new>

#include "drawing/r_Data.h"

namespace {
thread_local long failAt = -1; // allocations left before one fails; -1 none

void* allocate(std::size_t n) {
  if (failAt >= 0 && failAt-- == 0) throw std::bad_alloc();
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
} // namespace

void* operator new(std::size_t n) {
  return allocate(n);
}
void* operator new[](std::size_t n) {
  return allocate(n);
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  try {
    return allocate(n);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
  try {
    return allocate(n);
  } catch (...) {
    return nullptr;
  }
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete[](void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
  std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
  std::free(p);
}

using namespace korvane;

namespace {

// Runs `op` with the k-th allocation failing, for k from 0 until it
// succeeds; `check` sees the model after each run, failed or not.
void eachFailure(const std::function<void()>& make, const std::function<void()>& op,
                 const std::function<void(bool failed)>& check, const std::function<void()>& free) {
  for (long k = 0; k < 100000; ++k) {
    make();
    bool failed = false;
    failAt = k;
    try {
      op();
    } catch (const std::bad_alloc&) {
      failed = true;
    }
    failAt = -1;
    check(failed);
    free();
    if (!failed) return;
  }
  ADD_FAILURE() << "the operation never succeeded";
}

// A drawing of `n` polygons with two attribute columns.
std::unique_ptr<TgobArray> sample(int n) {
  auto g = std::make_unique<TgobArray>();
  g->addColumn("name", "oak", ftString);
  g->addColumn("height", "3", ftInteger);
  for (int i = 0; i < n; ++i) {
    const double x = 10.0 * i;
    g->add(o_polyGon, TpolyXyValues{{{x, 0}, {x + 5, 0}, {x + 5, 5}, {x, 5}, {x, 0}}});
    g->a[size_t(i)]->fcaption = "a caption long enough to need the heap " + std::to_string(i);
  }
  return g;
}

} // namespace

// A new object over an owned object's slot, an inserted object, copies and
// appends of drawings: after a failed allocation every slot holds a live
// object, the drawing keeps its count, and nothing made is left unowned.
TEST(DrawingAllocFaults, objectsStayOwnedAndLiveWhenAllocationFails) {
  std::unique_ptr<TgobArray> g, source;
  int before = 0;
  auto live = [&](TgobArray& d) {
    for (Tgob* ob : d.a) {
      if (ob) {
        EXPECT_EQ(ob->g, &d); // reads every object: a freed one is reported
      }
    }
  };
  auto make = [&] {
    g = sample(3);
    source = sample(4);
    before = g->getcount();
  };
  auto free = [&] {
    g.reset();
    source.reset();
  };
  struct Case {
    const char* id;
    std::function<void()> op;
    int after;   // slots on success
    bool intact; // a failure leaves the drawing's slots as they were
  };
  const Case cases[] = {
      {"alloc-1.1 add over a filled slot", [&] { g->add(1); }, 3, true},
      {"alloc-1.2 add appending", [&] { g->add(); }, 4, true},
      // the object is in its slot before its geometry is copied
      {"alloc-1.3 add a point", [&] { g->addPoint(1, 2); }, 4, false},
      {"alloc-1.4 insert", [&] { g->insert(1); }, 4, true},
      {"alloc-1.5 copy", [&] { g->copy(*source); }, 4, false},
      {"alloc-1.6 append", [&] { g->append(*source, true, false); }, 7, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    eachFailure(
        make, c.op,
        [&](bool failed) {
          live(*g);
          if (!failed) {
            EXPECT_EQ(g->getcount(), c.after);
          }
          if (failed && c.intact) {
            EXPECT_EQ(g->getcount(), before);
            for (Tgob* ob : g->a) EXPECT_NE(ob, nullptr);
          }
        },
        free);
  }
}

// A list's own drawings and a schema's own columns are owned as soon as
// they are made.
TEST(DrawingAllocFaults, listsAndSchemasOwnWhatTheyMake) {
  std::unique_ptr<TgobArrays> list;
  std::unique_ptr<Tcolumns> cols;
  eachFailure([&] { list = std::make_unique<TgobArrays>(); }, [&] { list->add(); },
              [&](bool failed) { EXPECT_EQ(list->getcount(), failed ? 0 : 1); },
              [&] { list.reset(); });
  struct Case {
    const char* id;
    std::function<void()> op;
  };
  const Case cases[] = {
      {"alloc-2.1 Insert", [&] { cols->Insert(0, ftInteger); }},
      {"alloc-2.2 AddDef", [&] { cols->AddDef("name=\"a long column name\",type=integer"); }},
      {"alloc-2.3 setcount", [&] { cols->setcount(40); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    eachFailure(
        [&] {
          cols = std::make_unique<Tcolumns>();
          cols->Add(ftString, "first");
        },
        c.op,
        [&](bool) {
          for (Tcolumn* col : cols->a) EXPECT_EQ(col->columns, cols.get());
        },
        [&] { cols.reset(); });
  }
}
