// The sessions' screen grabber (kv_shot) against ImageMagick, whose import
// and convert the sessions used before: its near-black rule over every 8-bit
// colour, and its grabs of the program's window pixel for pixel.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "tests/app/program_session.h"
#include "tests/app/xsync/kv_shot_pixels.h"
#include "tests/common/kvtest.h"

TEST(KvShot, NearBlackIsImageMagicksGreyThresholdForEveryColour) {
  KV_NEED_TOOL("convert");
  const std::string dir = kvtest::freshDir("kvshot-colours");
  // every colour once: 4096 x 4096 pixels, red the slowest to change
  std::string ppm = "P6\n4096 4096\n255\n";
  const size_t head = ppm.size();
  ppm.resize(head + (size_t(1) << 24) * 3);
  for (uint32_t c = 0; c < (1u << 24); ++c) {
    ppm[head + c * 3] = char(c >> 16);
    ppm[head + c * 3 + 1] = char(c >> 8);
    ppm[head + c * 3 + 2] = char(c);
  }
  kvtest::writeFile(dir + "all.ppm", ppm);
  const kvtest::ToolResult r = kvtest::runTool({"convert", dir + "all.ppm", "-colorspace", "Gray",
                                                "-threshold", "50%", "-depth", "8", "gray:-"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  ASSERT_EQ(r.out.size(), size_t(1) << 24);
  int64_t differ = 0, dark = 0;
  for (uint32_t c = 0; c < (1u << 24); ++c) {
    const bool ours = kvshot::nearBlack(uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c));
    dark += ours;
    differ += ours != (r.out[c] == 0);
  }
  EXPECT_EQ(differ, 0);
  EXPECT_GT(dark, 8000000); // about half of them
}

TEST(XvfbKvShot, GrabsOfTheProgramsWindowAreImportsPixels) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("import");
  KV_NEED_TOOL("convert");
  const std::string dir = kvtest::freshDir("kvshot-window");
  // The grabber built with the sanitizers, where the build has them.
  const kvprog::SessionResult r =
      kvprog::runProgramSession(dir, "SHOT='" + kvprog::checkedShotExe() + "'\n" + R"SH(
# kv_shot's answers for BOX of the window, taken between two imports of it
# that agree, so that both saw the same screen
look() {
  local box=$1
  set -- $(echo "$box" | tr 'x+' '  ')
  import -window "$wid" -depth 8 ppm:"$D/before.ppm"
  "$SHOT" "$wid" "$box" -o "$D/shot.ppm"
  "$SHOT" "$wid" -o "$D/whole.png"
  dark=$("$SHOT" -dark "$wid" $3 $4 $1 $2)
  pixel=$("$SHOT" -pixel "$wid" $3 $4) || pixel=none
  "$SHOT" -same "$wid" "$box" "$D/shot.ppm" && same=yes || same=no
  import -window "$wid" -depth 8 ppm:"$D/after.ppm"
  cmp -s "$D/before.ppm" "$D/after.ppm"
}
start
# the window, and a menu opened over it
for view in window menu; do
  if [ $view = menu ]; then hovermenu 250 76 300 70 100 14; fi
  for box in 700x700+0+30 120x12+290+172 60x50+1250+1000 30x30+1300+1100; do
    step "$view: $box"
    waitfor "look $box"
    convert "$D/before.ppm" -crop $box +repage ppm:"$D/import.ppm"
    if [ $box = 30x30+1300+1100 ]; then
      # beyond the window: ImageMagick keeps a pixel, kv_shot none
      [ "$(head -c 7 "$D/shot.ppm" | tr '\n' ' ')" = "P6 0 0 " ] && [ $pixel = none ]
      continue
    fi
    cmp "$D/import.ppm" "$D/shot.ppm"
    [ $same = yes ]
    want=$(convert "$D/import.ppm" -colorspace Gray -threshold 50% -negate \
      -format "%[fx:round(mean*w*h)]" info:)
    step "near-black pixels: import $want, kv_shot $dark"
    [ "$want" = "$dark" ]
    [ "$pixel" = "$(convert "$D/import.ppm" -format \
        '%[fx:round(255*p{0,0}.r)] %[fx:round(255*p{0,0}.g)] %[fx:round(255*p{0,0}.b)]' info:)" ]
    convert "$D/whole.png" ppm:"$D/fromPng.ppm"
    cmp "$D/before.ppm" "$D/fromPng.ppm"
  done
done
step "a box that differs is told apart"
"$SHOT" "$wid" 700x700+0+30 -o "$D/shot.ppm"
! "$SHOT" -same "$wid" 700x700+1+30 "$D/shot.ppm"
quit
)SH");
  EXPECT_TRUE(r.ok) << r.report;
}

// The image files kv_shot reads for the sessions' pixel looks and colour
// counts: each kind of PNG that ImageMagick and the program write, and PPM,
// read as convert reads them.
TEST(KvShot, ImageFilesReadAsConvertReadsThem) {
  KV_NEED_TOOL("convert");
  const std::string dir = kvtest::freshDir("kvshot-files");
  const std::string shot = kvprog::checkedShotExe();
  // 61 x 37 pixels of many colours, with runs that the filters and palettes meet
  std::string ppm = "P6\n61 37\n255\n";
  for (int y = 0; y < 37; ++y)
    for (int x = 0; x < 61; ++x) {
      const bool run = x > 40;
      ppm += char(run ? 200 : (x * 37 + y * 11) & 255);
      ppm += char(run ? 30 : (x * 5 + y * 29) & 255);
      ppm += char(run ? 30 : (x * y * 3) & 255);
    }
  ASSERT_TRUE(kvtest::writeFile(dir + "src.ppm", ppm));
  struct Kind {
    const char* file;
    std::vector<std::string> options; // of convert, from src.ppm
    bool eightBit;                    // counts compare with convert's (16-bit samples do not)
    const char* format = "";          // convert's prefix that forces the file's layout
  } kinds[] = {
      {"rgb.png", {}, true},
      {"nofilter.png", {"-define", "png:compression-filter=0"}, true},
      {"paeth.png", {"-define", "png:compression-filter=4"}, true},
      {"rgba.png", {"-alpha", "set", "-channel", "A", "-evaluate", "set", "40%", "+channel"}, true},
      {"palette.png", {"-colors", "9", "-type", "Palette"}, true},
      {"grey.png", {"-colorspace", "Gray"}, true},
      {"grey4.png", {"-colorspace", "Gray", "-depth", "4"}, true},
      {"grey2.png", {"-colorspace", "Gray", "-depth", "2"}, true},
      {"bilevel.png", {"-colorspace", "Gray", "-threshold", "50%", "-type", "Bilevel"}, true},
      {"greyalpha.png",
       {"-colorspace", "Gray", "-alpha", "set", "-channel", "A", "-evaluate", "set", "40%",
        "+channel"},
       true},
      {"rgb16.png", {}, false, "PNG48:"},
      {"rgba16.png", {"-alpha", "set"}, false, "PNG64:"},
      {"copy.ppm", {}, true},
  };
  for (const Kind& k : kinds) {
    std::vector<std::string> args = {"convert", dir + "src.ppm"};
    args.insert(args.end(), k.options.begin(), k.options.end());
    args.push_back(k.format + dir + k.file);
    ASSERT_EQ(kvtest::runTool(args).exitCode, 0) << k.file;
    for (const auto& [x, y] : {std::pair{0, 0}, {60, 36}, {13, 7}, {40, 20}, {41, 20}, {59, 1}}) {
      const std::string at = "p{" + std::to_string(x) + "," + std::to_string(y) + "}";
      const kvtest::ToolResult want =
          kvtest::runTool({"convert", dir + k.file, "-format",
                           "%[fx:round(255*" + at + ".r)] %[fx:round(255*" + at +
                               ".g)] %[fx:round(255*" + at + ".b)]",
                           "info:"});
      const kvtest::ToolResult got =
          kvtest::runTool({shot, "-pixel", dir + k.file, std::to_string(x), std::to_string(y)});
      EXPECT_EQ(got.exitCode, 0) << k.file << got.err;
      EXPECT_EQ(got.out, want.out) << k.file << " at " << x << "," << y;
    }
    if (!k.eightBit) continue;
    // a box inside, and one reaching beyond the image's left and bottom
    for (const auto& [box, cropBox] :
         {std::pair{"30x20+20+10", "30x20+20+10"}, {"50x30-10+20", "50x30+-10+20"}}) {
      const kvtest::ToolResult want = kvtest::runTool(
          {"convert", dir + k.file, "-crop", cropBox, "+repage", "-fx",
           "(r>0.5 && g<=0.6 && b<0.7) ? 1 : 0", "-format", "%[fx:round(mean*w*h)]", "info:"});
      EXPECT_EQ(
          kvtest::runTool({shot, "-count", dir + k.file, box, "128", "255", "0", "153", "0", "178"})
              .out,
          want.out)
          << k.file << " " << box;
    }
  }
  // what is no image it reads fails
  ASSERT_TRUE(kvtest::writeFile(dir + "bad.png", "\x89PNG\r\n\x1a\n and no more"));
  EXPECT_EQ(kvtest::runTool({shot, "-pixel", dir + "bad.png", "0", "0"}).exitCode, 2);
  EXPECT_EQ(kvtest::runTool({shot, "-pixel", dir + "missing.png", "0", "0"}).exitCode, 2);
}

// The pixels two pictures differ by, as the sessions' looks (kv_shot -diff)
// and the tests' comparisons (kvtest::differingPixels) count them, against
// compare's count: channel differences on each side of each fuzz's limit,
// in PNG and PPM, and pictures with alpha or 16-bit samples, which the tests
// leave to compare.
TEST(KvShot, DifferingPixelsAreComparesCount) {
  KV_NEED_TOOL("compare");
  KV_NEED_TOOL("convert");
  const std::string dir = kvtest::freshDir("kvshot-diff");
  const std::string shot = kvprog::checkedShotExe();
  // 64 x 8: in row y pixel x differs from grey 100 by x in the channels of
  // mask y + 1 (red, green, both, blue, ...; the last row not at all), so
  // every difference 0..63 meets every limit in each channel and in several
  // at once.
  std::string a = "P6\n64 8\n255\n", b = a;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 64; ++x)
      for (int k = 0; k < 3; ++k) {
        a += char(100);
        b += char(100 + (((y + 1) >> k) & 1 ? (k == 1 ? -x : x) : 0));
      }
  ASSERT_TRUE(kvtest::writeFile(dir + "a.ppm", a));
  ASSERT_TRUE(kvtest::writeFile(dir + "b.ppm", b));
  ASSERT_EQ(kvtest::runTool({"convert", dir + "b.ppm", dir + "b.png"}).exitCode, 0);
  ASSERT_EQ(kvtest::runTool({"convert", dir + "b.ppm", "-alpha", "set", dir + "ba.png"}).exitCode,
            0);
  ASSERT_EQ(kvtest::runTool({"convert", dir + "b.ppm", "PNG48:" + dir + "b16.png"}).exitCode, 0);
  for (const int fuzz : {0, 1, 2, 5, 10, 15, 20}) {
    SCOPED_TRACE(fuzz);
    const std::string f = std::to_string(fuzz);
    const kvtest::ToolResult c = kvtest::runTool(
        {"compare", "-metric", "AE", "-fuzz", f + "%", dir + "a.ppm", dir + "b.png", "null:"});
    const long want = std::strtol(c.err.c_str(), nullptr, 10);
    ASSERT_GT(want, 0) << c.err;
    EXPECT_EQ(kvtest::runTool({shot, "-diff", dir + "a.ppm", "64x8+0+0", dir + "b.png", f}).out,
              std::to_string(want));
    EXPECT_EQ(kvtest::differingPixels(dir + "a.ppm", dir + "b.png", fuzz), want);
    EXPECT_EQ(kvtest::differingPixels(dir + "a.ppm", dir + "b16.png", fuzz), want);
    const kvtest::ToolResult ca = kvtest::runTool(
        {"compare", "-metric", "AE", "-fuzz", f + "%", dir + "a.ppm", dir + "ba.png", "null:"});
    EXPECT_EQ(kvtest::differingPixels(dir + "a.ppm", dir + "ba.png", fuzz),
              std::strtol(ca.err.c_str(), nullptr, 10));
  }
  // a box: the same box of both sides; one beyond the file is cut to it
  EXPECT_EQ(kvtest::runTool({shot, "-diff", dir + "a.ppm", "10x2+50+3", dir + "b.png", "10"}).out,
            "20");
  EXPECT_EQ(kvtest::runTool({shot, "-diff", dir + "a.ppm", "20x20+60+6", dir + "b.png"}).out, "4");
  // pictures of other sizes, and what is no picture
  ASSERT_EQ(
      kvtest::runTool({"convert", dir + "b.ppm", "-crop", "32x8+0+0", "+repage", dir + "half.png"})
          .exitCode,
      0);
  EXPECT_EQ(kvtest::runTool({shot, "-diff", dir + "a.ppm", "64x8+0+0", dir + "half.png"}).exitCode,
            2);
  EXPECT_EQ(kvtest::runTool({shot, "-diff", dir + "a.ppm", "64x8+0+0", dir + "none.png"}).exitCode,
            2);
}
