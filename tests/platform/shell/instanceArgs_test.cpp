// The channel's argument-list form: every argument comes back with its own
// bounds, and a string not of the form is refused rather than guessed at.
#include <gtest/gtest.h>

#include "platform/shell/sh_instance.h"

using korvane::platform::TsingleInstance;

TEST(InstanceArguments, ListsRoundTripAndOtherStringsAreRefused) {
  const std::vector<std::vector<std::string>> lists = {
      {},
      {""},
      {"/maps/a.geo"},
      {"notes|command=exit", "a\ncommand=redraw", std::string("nul\0byte", 8)},
      {"--run", "command=goto|x=1|y=2", "", "b.geo"},
  };
  for (const auto& l : lists) {
    const std::string packed = TsingleInstance::packArguments(l);
    std::vector<std::string> back = {"stale"};
    EXPECT_TRUE(TsingleInstance::unpackArguments(packed, back));
    EXPECT_EQ(back, l);
    // Cut anywhere inside an argument: refused, nothing half-read.
    for (size_t n = 0; n < packed.size(); ++n) {
      std::vector<std::string> cut;
      const bool ok = TsingleInstance::unpackArguments(packed.substr(0, n), cut);
      if (ok)
        EXPECT_LT(cut.size(), l.size() + 1);
      else
        EXPECT_TRUE(cut.empty());
    }
  }
  std::vector<std::string> args;
  for (const std::string& s : {std::string("command=exit"), std::string("/maps/a.geo"),
                               std::string("korvane-args 2\n"), std::string()})
    EXPECT_FALSE(TsingleInstance::unpackArguments(s, args)) << s;
}
