// The sessions' screen grabber (kv_shot) against ImageMagick, whose import
// and convert the sessions used before: its near-black rule over every 8-bit
// colour, and its grabs of the program's window pixel for pixel.
#include <cstdint>
#include <string>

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
  const kvprog::SessionResult r = kvprog::runProgramSession(dir, R"SH(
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
