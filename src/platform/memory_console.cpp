// The in-memory console of the unit tests.
#include "platform/console.hpp"
