// Whether this build has an x87 with the 80-bit extended format, and its one working
// environment: the control word that every use of the hardware runs under.
//
// DEGCALC_HARD_UNIT is the only test for the x87 in the program. Where it is 0 (a long double
// that is not the 80-bit format, or no x87 at all) only the software unit exists.
#pragma once

#if (defined(__x86_64__) || defined(__i386__)) && defined(__LDBL_MANT_DIG__) && \
    __LDBL_MANT_DIG__ == 64
#define DEGCALC_HARD_UNIT 1
#else
#define DEGCALC_HARD_UNIT 0
#endif

#if DEGCALC_HARD_UNIT
#include <cstdint>

#include "numbers/extended.hpp"

namespace degcalc::numbers::x87 {

// Precision control 11 (64 bits), rounding control 00 (nearest even), every exception masked
// (so nothing traps: each operation reads its flags instead), and the reserved bit 6 that the
// x87 keeps set.
inline constexpr std::uint16_t working_control_word = 0x037F;
// The bits of the control word that the working settings fix: precision, rounding, masks.
inline constexpr std::uint16_t settings_bits = 0x1F3F;
// The exception flags in the status word sit where Flags has them.
inline constexpr std::uint16_t status_flags = all_flags;
// The condition bits C3, C2 and C0 of the status word, where a comparison leaves its answer.
inline constexpr std::uint16_t condition_c0 = 0x0100;
inline constexpr std::uint16_t condition_c2 = 0x0400;
inline constexpr std::uint16_t condition_c3 = 0x4000;

inline std::uint16_t control_word() {
  std::uint16_t word;
  asm volatile("fnstcw %0" : "=m"(word));
  return word;
}

// The working control word for the life of the object, and the previous one back afterwards.
// It is usually in force already, and then nothing is switched. Flags raised here are cleared
// before a previous word comes back, so that one which unmasks them cannot trap on them.
class Environment {
 public:
  Environment() : saved_(control_word()) {
    if (saved_ != working_control_word) load(working_control_word);
  }
  ~Environment() {
    if (saved_ != working_control_word) {
      asm volatile("fnclex" : : : "memory");
      load(saved_);
    }
  }
  Environment(const Environment&) = delete;
  Environment& operator=(const Environment&) = delete;

 private:
  static void load(std::uint16_t word) { asm volatile("fldcw %0" : : "m"(word) : "memory"); }
  std::uint16_t saved_;
};

}  // namespace degcalc::numbers::x87

#endif
