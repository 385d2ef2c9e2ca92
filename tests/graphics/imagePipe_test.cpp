// The image and GeoTIFF readers open only regular files: a pipe named where
// an image is expected is refused at once, with its cause, never waited on.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "foundation/r_base.h"
#include "raster/r_ecw.h"
#include "graphics/r_georef.h"
#include "graphics/r_imageFiles.h"
#include "graphics/r_webTiles.h"
#include "tests/common/kvtest.h"

using namespace korvane;

TEST(ImagePipe, ReadersRefuseAPipeAtOnce) {
  createOs();
  const std::string dir = kvtest::freshDir("imagepipe");
  struct Case {
    const char* id;
    const char* name;
    std::function<bool(const std::string&, std::string&)> read; // false: refused, cause set
  } cases[] = {
      {"pipe-1 GeoTIFF", "map.tif",
       [](const std::string& f, std::string& why) {
         double x1, y1, x2, y2, mp;
         const bool ok = GetGeoTiff(f, x1, y1, x2, y2, mp);
         why = imageFileError();
         return ok;
       }},
      {"pipe-2 tile calibration", "tile.bmp",
       [](const std::string& f, std::string& why) {
         double x1, y2, mp;
         const bool ok = getZQcalibration(f, x1, y2, mp);
         why = imageFileError();
         return ok;
       }},
      {"pipe-3 JPEG size", "photo.jpg",
       [](const std::string& f, std::string& why) {
         int32_t w, h;
         const bool ok = GetJPGSize(f, w, h);
         why = imageFileError();
         return ok;
       }},
      {"pipe-4 PNG size", "icon.png",
       [](const std::string& f, std::string& why) {
         int32_t w, h;
         const bool ok = GetPNGSize(f, w, h);
         why = imageFileError();
         return ok || isPNG(f);
       }},
      {"pipe-5 TIFF size", "scan.tif",
       [](const std::string& f, std::string& why) {
         int32_t w, h;
         const bool ok = GetTifSize(f, w, h);
         why = imageFileError();
         return ok;
       }},
      {"pipe-6 JPEG 2000 size", "aerial.jp2",
       [](const std::string& f, std::string& why) {
         int32_t w, h, b;
         const bool ok = GetJP2Size(f, w, h, b);
         why = imageFileError();
         return ok;
       }},
      {"pipe-7 bitmap", "tile2.bmp",
       [](const std::string& f, std::string& why) {
         Tbmp b;
         const bool ok = b.loadfromfile(f);
         why = b.err();
         return ok;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const std::string fifo = dir + c.name;
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::atomic<bool> done{false};
    bool ok = true;
    std::string why;
    std::thread t([&] {
      ok = c.read(fifo, why);
      done = true;
    });
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (!done) {
      ADD_FAILURE() << "waited on a pipe";
      // release the reader: a writer that opens and closes gives it the end
      const int w = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
      if (w >= 0) ::close(w);
    }
    t.join();
    EXPECT_FALSE(ok);
    EXPECT_NE(why.find("not a regular file: a pipe"), std::string::npos) << why;
  }
}
