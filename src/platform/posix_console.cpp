// The POSIX terminal behind the console interface.
#include "platform/console.hpp"
