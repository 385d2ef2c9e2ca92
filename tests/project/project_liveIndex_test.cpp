// A project saved with a live layer large enough to be indexed: the index
// file moves into place with the live layer file, none of the save's
// temporary files stay behind, and reading the project back uses the index.
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "drawing/r_Data.h"
#include "drawing/r_Dra.h"
#include "drawing/r_Dra_internal.h"
#include "foundation/r_ini.h"
#include "project/r_livelayer.h"
#include "project/r_project.h"
#include "tests/common/kvtest.h"

using namespace korvane;
namespace fs = std::filesystem;

namespace {

std::unique_ptr<Tproject> liveIndexProject(Tview* view) {
  settings().writestring("preferences", "start project", "none");
  startUpProject.clear();
  return std::make_unique<Tproject>(view, nullptr);
}

// Names in `dir` that a save leaves only while it runs.
std::string liveIndexLeftovers(const std::string& dir) {
  std::string found;
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    if (name.find(".part-") != std::string::npos || name.find(".saving-") != std::string::npos ||
        name.find(".tmp") != std::string::npos)
      found += name + " ";
  }
  return found;
}

ino_t liveIndexInode(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

TEST(ProjectLiveIndex, indexMovesWithTheLiveLayerAndIsUsedOnReading) {
  const std::string dir = kvtest::freshDir("live-index");
  Tview view;
  auto p = liveIndexProject(&view);
  TgobArray& g = p->live->liveG();
  g.addColumn("kind", "", ftString);
  constexpr int32_t objects = 20000;
  for (int32_t i = 0; i < objects; i++) g.add(o_point, Txyvalues{{5000.0 + i, 6000.0 + i}});
  const std::string live = dir + "big.livelayer", index = draIndexFileName(live);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round == 0 ? "first save" : "saved again");
    ASSERT_TRUE(p->saveAs(dir + "big.geo")) << p->err();
    ASSERT_GE(int64_t(fs::file_size(live)), dra::indexMinBytes);
    EXPECT_EQ(liveIndexLeftovers(dir), "");
    ASSERT_TRUE(fs::exists(index));
    // The index describes the file now beside it.
    dra::Tstamp stamp;
    ASSERT_TRUE(dra::fileStamp(live, stamp));
    dra::Tindex ix;
    ASSERT_TRUE(dra::readIndexFile(live, stamp, ix));
    // Reading the project back takes the index as it is, not rewriting it.
    const ino_t before = liveIndexInode(index);
    auto q = liveIndexProject(&view);
    ASSERT_TRUE(q->LoadFromFile(dir + "big.geo")) << q->err();
    EXPECT_EQ(q->live->liveG().count(), objects);
    EXPECT_EQ(liveIndexInode(index), before);
  }
  // Saved with a small live layer: no stale index stays beside it.
  while (g.count() > 3) g.delete_(g.count() - 1);
  ASSERT_TRUE(p->saveAs(dir + "big.geo")) << p->err();
  EXPECT_FALSE(fs::exists(index));
  EXPECT_EQ(liveIndexLeftovers(dir), "");
}

} // namespace
