/* The floor of keystroke-to-echo latency: a terminal in raw mode, each byte read written back
   at once, nothing else. It shows "Degr" first, as the program's first prompt does, so the
   benchmark can wait for it the same way. */
#include <termios.h>
#include <unistd.h>

int main(void) {
  struct termios saved, raw;
  if (tcgetattr(0, &saved) != 0) return 1;
  raw = saved;
  cfmakeraw(&raw);
  if (tcsetattr(0, TCSANOW, &raw) != 0) return 1;
  if (write(1, "Degr", 4) != 4) return 1;
  unsigned char byte;
  while (read(0, &byte, 1) == 1 && byte != 3) { /* Ctrl-C ends it */
    if (write(1, &byte, 1) != 1) break;
  }
  tcsetattr(0, TCSANOW, &saved);
  return 0;
}
