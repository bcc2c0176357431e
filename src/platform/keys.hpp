// The keys every console names: the ones a backend makes itself, not from a key of the
// user's (Enter where there is no keyboard or a line ends, the refused key, the break key).
#pragma once
#include "platform/console.hpp"

namespace degcalc::platform {

inline constexpr Key enter_key{13, 0x1C};

// The PC's null character key (Ctrl-2), which the line editor refuses with a beep: what a
// typed character without a code page 437 byte becomes (malformed UTF-8 too).
inline constexpr Key refused_key{0, 0x03};

// Ctrl-Break, from a console's break signal rather than from a key event.
inline constexpr Key break_key{0, 0};

}  // namespace degcalc::platform
