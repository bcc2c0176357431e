// The keyboard: bytes read from the terminal on standard input, decoded into PC keys and kept
// in the key queue until the program takes them. Reads only the bytes of whole keys, so that keys
// typed ahead of the run's end stay for the shell.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/console.hpp"
#include "platform/key_queue.hpp"
#include "platform/posix/key_decoder.hpp"

namespace degcalc::platform::posix {

// What the keyboard needs of the console around it while it waits for bytes.
class KeyboardHost {
 public:
  // A resize or a continue woke the wait, or a signal interrupted it: bring the display up
  // to date before waiting on.
  virtual void refresh() = 0;
  // The terminal has gone away (end of input or a read failure): the run ends.
  [[noreturn]] virtual void hang_up() = 0;

 protected:
  ~KeyboardHost() = default;
};

// Finds a cursor position report, ESC [ row ; column R, in `bytes`: its start and length.
bool find_cursor_report(const std::vector<std::uint8_t>& bytes, std::size_t& start,
                        std::size_t& length, Position& position);

// Finds a status answer, ESC P 1 $ r ... ESC \ (or the 0 of a refused request), in `bytes`:
// its start and length, and the text between "$r" and the final "m".
bool find_status_answer(const std::vector<std::uint8_t>& bytes, std::size_t& start,
                        std::size_t& length, std::string& parameters);

// Finds the report on DEC private mode `mode`, ESC [ ? mode ; value $ y (the answer to a mode
// request), in `bytes`: its start and length, and the value.
bool find_mode_report(const std::vector<std::uint8_t>& bytes, int mode, std::size_t& start,
                      std::size_t& length, int& value);

class Keyboard {
 public:
  // `line_mode`: the terminal's own line discipline is in use (a terminal without cursor
  // addressing), so a line ends with a newline, which is Enter.
  Keyboard(int fd, InputEncoding encoding, KeyboardHost& host, bool line_mode = false);
  ~Keyboard();
  Keyboard(const Keyboard&) = delete;
  Keyboard& operator=(const Keyboard&) = delete;

  bool has_keys() const { return !keys_.empty(); }
  // A key that reached the program by another way than the bytes read (the terminal's
  // interrupt, in line mode): the key of that byte, after the keys already there.
  void add_key_of(std::uint8_t byte);
  Key take_key() { return keys_.take(); }
  // Reads and decodes the next key, if none is in the queue yet (waiting at most
  // `timeout_milliseconds`, -1 for ever, for its first byte).
  void gather_keys(int timeout_milliseconds);
  // Drops the keys typed so far, the terminal's unread bytes included.
  void discard();
  // Waits up to `timeout_milliseconds` for the terminal's answer to a cursor position
  // request. Keys typed meanwhile stay in the input buffer.
  bool await_cursor_report(Position& where, int timeout_milliseconds);
  // Takes the answer to a status request out of the bytes read (it comes before the cursor
  // report): its parameters, or nothing when there is none or the request was refused.
  std::optional<std::string> take_status_answer();
  // Takes the report on DEC private mode `mode` out of the bytes read (it comes before the
  // cursor report): its value, or nothing when the terminal did not answer.
  std::optional<int> take_mode_report(int mode);

 private:
  // What one read brought: a byte, nothing there now, or nothing yet (to be waited on).
  enum class ReadOutcome { byte, none, again };
  bool read_input(int timeout_milliseconds);
  bool wait_for_byte();
  ReadOutcome read_byte(int fd);
  void drop_waiting_reader();
  bool take_decoded(bool more_may_follow);

  bool terminal_gone() const;

  int fd_;
  // The terminal opened once more, non-blocking, for the reads (-1 when it could not be).
  int reader_fd_ = -1;
  // The terminal opened once more, blocking, for the wait for the next key (-1 when it could
  // not be); wake-ups make it non-blocking.
  int waiting_fd_ = -1;
  InputEncoding encoding_;
  bool line_mode_;
  int empty_reads_ = 0;  // reads of 0 bytes in a row
  KeyboardHost& host_;
  std::vector<std::uint8_t> input_;  // bytes read and not yet decoded
  KeyQueue keys_;  // the keyboard decodes no more than the next key ahead
};

}  // namespace degcalc::platform::posix
