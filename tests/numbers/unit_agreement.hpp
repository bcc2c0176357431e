// Running one operation on the hardware and the software unit over seeded operands and
// reporting the first few differences in bit image or flags.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "extended_samples.hpp"
#include "numbers/hard_unit.hpp"
#include "numbers/soft_unit.hpp"

#if DEGCALC_HARD_UNIT
namespace degcalc::numbers::agreement {

using samples::hex;
using samples::Random;

struct Outcome {
  Extended image;
  Flags flags;
  bool operator==(const Outcome&) const = default;
};

inline std::string describe(const Outcome& o) {
  char text[16];
  std::snprintf(text, sizeof text, " flags %02X", o.flags);
  return hex(o.image) + text;
}

// Runs one two-operand operation on both units for many pairs, stopping at the first few
// differences.
template <typename HardOp, typename SoftOp>
void agree(const char* name, std::uint64_t seed, long count, Extended (*first)(Random&),
           HardOp hard_op, SoftOp soft_op) {
  HardUnit::Environment environment;
  Random r(seed);
  int failures = 0;
  for (long i = 0; i < count && failures < 5; ++i) {
    const Extended a = first(r);
    const Extended b = samples::partner(r, a, first);
    Outcome hard{}, soft{};
    hard.image = HardUnit::bits(hard_op(HardUnit::from_bits(a), HardUnit::from_bits(b), hard.flags));
    soft.image = soft_op(a, b, soft.flags);
    if (hard != soft) {
      ++failures;
      ADD_FAILURE() << name << "(" << hex(a) << ", " << hex(b) << "): hardware "
                    << describe(hard) << ", software " << describe(soft);
    }
  }
}

}  // namespace degcalc::numbers::agreement
#endif
