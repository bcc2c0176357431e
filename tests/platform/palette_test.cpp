// The PC palette, recomputed from the colour bits: a mistyped entry shows in every backend.
#include "platform/palette.hpp"

#include <gtest/gtest.h>

namespace degcalc::platform {
namespace {

TEST(Palette, EveryColourFollowsItsBits) {
  for (int colour = 0; colour < 16; ++colour) {
    const int intensity = colour & 8 ? 0x55 : 0;
    const auto level = [&](int bit) { return std::uint8_t((colour & bit ? 0xAA : 0) + intensity); };
    const std::uint8_t green = colour == 6 ? 0x55 : level(2);  // brown
    const std::uint32_t rgb = pc_colour_rgb(colour);
    EXPECT_EQ(red_of(rgb), level(4)) << colour;
    EXPECT_EQ(green_of(rgb), green) << colour;
    EXPECT_EQ(blue_of(rgb), level(1)) << colour;
  }
}

}  // namespace
}  // namespace degcalc::platform
