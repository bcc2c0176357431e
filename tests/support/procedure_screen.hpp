// What whole runs of the program show in a pseudo-terminal, shared by the runs of the native
// build and of the Windows build under wine: the procedure's texts as the terminal shows them
// (UTF-8), and one line edited step by step with the row and cursor checked after each key.
#pragma once
#include <gtest/gtest.h>

#include <span>
#include <string>

#include "pty_session.hpp"

namespace degcalc::terminal_test {

inline const std::string title = "          CONVERSION DE COORDONNÉES";
inline const std::string subtitle = "          de valeurs angulaires á valeurs décimals:";
inline const std::string degrees_prompt = "          Degrées..... ";
inline const std::string minutes_prompt = "          Minutes..... ";
inline const std::string seconds_prompt = "          Seconds..... ";
inline const std::string finish_prompt = "                          press ENTER to finish";
inline const std::string closing_prompt = "Hit any key to return to system";

// A terminal row's text has no trailing blanks.
inline std::string without_trailing_blanks(std::string text) {
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

struct Edit {
  const char* keys;
  const char* line;  // the answer as shown after the keys
  int cursor_column;
};

// Types each step's keys at the prompt on `row` and waits until the row shows the prompt and
// the step's line, with the cursor visible in the step's column.
inline void expect_edits(PtySession& s, int row, const std::string& prompt, std::span<const Edit> steps,
                         int timeout_milliseconds) {
  for (const Edit& step : steps) {
    s.type(step.keys);
    const std::string want = without_trailing_blanks(prompt + step.line);
    const bool shown = s.wait_until(
        [&] {
          return s.terminal().row_text(row) == want && s.terminal().cursor().column == step.cursor_column &&
                 s.terminal().cursor().visible;
        },
        timeout_milliseconds);
    ASSERT_TRUE(shown) << "after keys for \"" << step.line << "\": row " << row << " is \""
                       << s.terminal().row_text(row) << "\", cursor column " << s.terminal().cursor().column;
  }
}

}  // namespace degcalc::terminal_test
