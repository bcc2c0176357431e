/* The ncurses reference for the terminal benchmark: paints the cells of a dump (the program's
   final screen as a terminal showed it) with ncurses and counts the bytes ncurses writes for
   each step. It writes into a file, never to a terminal.
     ncurses_paint TERM DUMP
   DUMP: "rows columns cursor_row cursor_column", then one line per cell, row by row:
   "codepoint foreground background blink", colours -1 for the default or 0 to 255. */
#define _XOPEN_SOURCE_EXTENDED 1
#include <locale.h>
#include <ncursesw/curses.h>
#include <stdio.h>
#include <stdlib.h>
#include <wchar.h>

static FILE* out;

static long written(void) {
  fflush(out);
  return ftell(out);
}

static int pair_of(int foreground, int background) {
  const int pair = alloc_pair(foreground, background);
  if (pair < 0) {
    fprintf(stderr, "ncurses_paint: no colour pair for %d on %d\n", foreground, background);
    exit(1);
  }
  return pair;
}

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: ncurses_paint TERM DUMP\n");
    return 2;
  }
  FILE* dump = fopen(argv[2], "r");
  int rows, columns, cursor_row, cursor_column;
  if (!dump || fscanf(dump, "%d %d %d %d", &rows, &columns, &cursor_row, &cursor_column) != 4) {
    fprintf(stderr, "ncurses_paint: cannot read %s\n", argv[2]);
    return 1;
  }
  setlocale(LC_ALL, "C.UTF-8");
  char size[16];
  snprintf(size, sizeof size, "%d", rows);
  setenv("LINES", size, 1);
  snprintf(size, sizeof size, "%d", columns);
  setenv("COLUMNS", size, 1);
  out = tmpfile();
  FILE* in = fopen("/dev/null", "r");
  SCREEN* screen = newterm(argv[1], out, in);
  if (!screen) {
    fprintf(stderr, "ncurses_paint: no terminal description for %s\n", argv[1]);
    return 1;
  }
  set_term(screen);
  start_color();
  use_default_colors();
  refresh(); /* ncurses clears the terminal: from here on it knows it blank */
  const long blank = written();

  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < columns; ++column) {
      unsigned long codepoint;
      int foreground, background, blink;
      if (fscanf(dump, "%lu %d %d %d", &codepoint, &foreground, &background, &blink) != 4) {
        fprintf(stderr, "ncurses_paint: the dump ends early\n");
        return 1;
      }
      wchar_t text[2] = {(wchar_t)codepoint, 0};
      cchar_t cell;
      setcchar(&cell, text, blink ? A_BLINK : A_NORMAL, (short)pair_of(foreground, background), NULL);
      mvadd_wch(row, column, &cell);
    }
  }
  move(cursor_row - 1, cursor_column - 1);
  refresh();
  const long painted = written();

  clearok(curscr, TRUE); /* as after a resize: everything again, clear included */
  refresh();
  const long repainted = written();

  /* A typed character at the cursor, in the colours of the prompt before it. */
  cchar_t before;
  attr_t attributes;
  short pair;
  wchar_t unused[CCHARW_MAX];
  mvin_wch(cursor_row - 1, cursor_column - 2, &before);
  getcchar(&before, unused, &attributes, &pair, NULL);
  cchar_t typed;
  const wchar_t four[2] = {L'4', 0};
  setcchar(&typed, four, attributes, pair, NULL);
  mvadd_wch(cursor_row - 1, cursor_column - 1, &typed);
  refresh();
  const long echoed = written();

  printf("paint from blank\t%ld\n", painted - blank);
  printf("repaint with clear\t%ld\n", repainted - painted);
  printf("echo one character\t%ld\n", echoed - repainted);
  endwin();
  delscreen(screen);
  return 0;
}
