// The power-of-ten table as data; a test recomputes every entry from exact integers.
#include "numbers/power_of_ten.hpp"

namespace degcalc::numbers {

// Supplies the factors that scale_by_power_of_ten multiplies by, and recovers the decimal exponent
// from an entry's index. Position alone identifies an entry: the scaling computes its index from
// sign, group and octal digit, and sixteen_digits reads 10^-1 straight from power_of_ten_negative,
// so the rows must keep this order. For n = -10, octal 12, the scaling takes index 20 (10^-2),
// then index 26 (10^-8).
const std::array<Extended, power_of_ten_entries> power_of_ten_table = {{
    {0xA000000000000000, 0x4002},  // 10^1
    {0xC800000000000000, 0x4005},  // 10^2
    {0xFA00000000000000, 0x4008},  // 10^3
    {0x9C40000000000000, 0x400C},  // 10^4
    {0xC350000000000000, 0x400F},  // 10^5
    {0xF424000000000000, 0x4012},  // 10^6
    {0x9896800000000000, 0x4016},  // 10^7
    {0xBEBC200000000000, 0x4019},  // 10^8
    {0x8E1BC9BF04000000, 0x4034},  // 10^16
    {0xD3C21BCECCEDA100, 0x404E},  // 10^24
    {0x9DC5ADA82B70B59E, 0x4069},  // 10^32
    {0xEB194F8E1AE525FD, 0x4083},  // 10^40
    {0xAF298D050E4395D7, 0x409E},  // 10^48
    {0x82818F1281ED44A0, 0x40B9},  // 10^56
    {0xC2781F49FFCFA6D5, 0x40D3},  // 10^64
    {0x93BA47C980E98CE0, 0x41A8},  // 10^128
    {0xE070F78D3927556B, 0x427C},  // 10^192
    {0xAA7EEBFB9DF9DE8E, 0x4351},  // 10^256
    {0x81842F29F2CCE376, 0x4426},  // 10^320
    {0xCCCCCCCCCCCCCCCD, 0x3FFB},  // 10^-1, rounded up like every entry that rounds up
    {0xA3D70A3D70A3D70A, 0x3FF8},  // 10^-2
    {0x83126E978D4FDF3B, 0x3FF5},  // 10^-3
    {0xD1B71758E219652C, 0x3FF1},  // 10^-4
    {0xA7C5AC471B478423, 0x3FEE},  // 10^-5
    {0x8637BD05AF6C69B6, 0x3FEB},  // 10^-6
    {0xD6BF94D5E57A42BC, 0x3FE7},  // 10^-7
    {0xABCC77118461CEFD, 0x3FE4},  // 10^-8
    {0xE69594BEC44DE15B, 0x3FC9},  // 10^-16
    {0x9ABE14CD44753B53, 0x3FAF},  // 10^-24
    {0xCFB11EAD453994BA, 0x3F94},  // 10^-32
    {0x8B61313BBABCE2C6, 0x3F7A},  // 10^-40
    {0xBB127C53B17EC159, 0x3F5F},  // 10^-48
    {0xFB158592BE068D2F, 0x3F44},  // 10^-56
    {0xA87FEA27A539E9A5, 0x3F2A},  // 10^-64
    {0xDDD0467C64BCE4A1, 0x3E55},  // 10^-128
    {0x91FF83775423CC06, 0x3D81},  // 10^-192
    {0xC0314325637A193A, 0x3CAC},  // 10^-256
    {0xFD00B897478238D1, 0x3BD7},  // 10^-320
}};

// Inverts the scaling's index arithmetic from the group starts alone, without reading the table.
// index must be below power_of_ten_entries: 38 would still give a number, -384, that has no entry.
int power_of_ten_exponent(std::size_t index) {
  const bool negative = index >= power_of_ten_negative;
  // Both halves have the same layout, so one set of group bounds serves either sign.
  const std::size_t within = negative ? index - power_of_ten_negative : index;
  int exponent;
  if (within < power_of_ten_group_start[1]) {
    exponent = static_cast<int>(within) + 1;
  } else if (within < power_of_ten_group_start[2]) {
    // The + 1 is there because a zero digit has no entry: index 9 gives 8 * (9 - 7 + 1) = 24.
    exponent = 8 * static_cast<int>(within - power_of_ten_group_start[1] + 1);
  } else {
    // Index 37 folds to 18, giving 64 * (18 - 14 + 1) = 320, returned as -320.
    exponent = 64 * static_cast<int>(within - power_of_ten_group_start[2] + 1);
  }
  return negative ? -exponent : exponent;
}

}  // namespace degcalc::numbers
