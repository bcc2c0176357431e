// The console line editor: one line of up to 255 characters typed at the cursor with the PC
// editing keys (or read from redirected standard input byte by byte), echoed as it changes.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "input/edit_codes.hpp"
#include "input/line_state.hpp"
#include "input/line_view.hpp"
#include "platform/console.hpp"
#include "screen/echo_scope.hpp"
#include "screen/text_screen.hpp"

namespace degcalc::input {

// The texts of F1 to F12. This program gives none, so the function keys type nothing.
inline constexpr std::array<std::string_view, 12> function_key_texts{};

// Edits one line at the cursor of the text screen, in its current attribute, and returns it
// without the key that ended it. Does not return on the break key (the break stop), at the
// end of redirected input (error 62) or when reading it fails (error 57).
Line edit_line(screen::TextScreen& screen, platform::Console& console);

class LineEditor {
 public:
  LineEditor(screen::TextScreen& screen, platform::Console& console);
  Line edit();

 private:
  struct Command {
    std::uint8_t number;
    bool insert_off;  // the mode becomes overwrite before the command acts
    void (LineEditor::*act)();
  };
  static const Command command_table[];

  EditCode next_code();
  EditCode next_byte_code();
  void carry_out(EditCode code);
  void carry_out_command(std::uint8_t number);
  void type_function_key(std::uint8_t number);

  void add_pending(std::uint8_t character);
  void place_pending();
  void place(std::span<const std::uint8_t> group);
  void remove_at(std::size_t index);
  void beep();
  [[noreturn]] void leave_unfinished(std::uint16_t error);

  void word_left();
  void break_key();
  void erase_to_end();
  void word_right();
  void line_feed();
  void home();
  void enter();
  void end();
  void erase_line();
  void right();
  void left();
  void backspace();
  void tab();
  void switch_mode();
  void key_line();
  void delete_character();

  screen::TextScreen& screen_;
  platform::Console& console_;
  bool stdin_console_;
  bool stdout_console_;
  LineState line_;
  LineView view_;
  std::optional<screen::EchoScope> echo_;  // while the line is edited
};

}  // namespace degcalc::input
