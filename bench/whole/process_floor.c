/* The process floor: the least a program can do for the four-answer run. It reads its whole
   standard input and writes the bytes of its first argument (the program's output for that
   input) in one write. */
#include <string.h>
#include <unistd.h>

int main(int argc, char** argv) {
  char buffer[4096];
  while (read(0, buffer, sizeof buffer) > 0) {
  }
  if (argc > 1) {
    const ssize_t written = write(1, argv[1], strlen(argv[1]));
    (void)written;
  }
  return 0;
}
