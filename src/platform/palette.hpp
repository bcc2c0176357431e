// The PC's sixteen colours as RGB: the one table every backend's colours come from (the
// terminal's SGR tiers, the Windows console's colour table, the web page's canvas).
#pragma once
#include <array>
#include <cstdint>

namespace degcalc::platform {

// PC colour 0..15 (bit 0 blue, bit 1 green, bit 2 red, bit 3 intensity) as 0xRRGGBB: two
// thirds of full for a colour bit, one third more for intensity; colour 6 is brown, its
// green at one third, not dark yellow.
inline constexpr std::array<std::uint32_t, 16> pc_palette = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

constexpr std::uint32_t pc_colour_rgb(int colour) { return pc_palette[colour & 15]; }
constexpr std::uint8_t red_of(std::uint32_t rgb) { return std::uint8_t(rgb >> 16); }
constexpr std::uint8_t green_of(std::uint32_t rgb) { return std::uint8_t(rgb >> 8); }
constexpr std::uint8_t blue_of(std::uint32_t rgb) { return std::uint8_t(rgb); }

}  // namespace degcalc::platform
