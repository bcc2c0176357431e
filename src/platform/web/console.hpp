// The web page behind the console interface: the factory and the streams that main() uses.
// The page itself (canvas, keys, the run's ending) is page/page.js.
#pragma once
#include <memory>

#include "platform/byte_streams.hpp"
#include "platform/console.hpp"

namespace degcalc::platform::web {

// The page's console: the canvas for the screen, the page's keydown events for the keyboard,
// the URL query for the environment and the display's size.
std::unique_ptr<Console> make_web_console();

// The run has ended with this exit status: the page says so and offers to run again (main()
// returns into Asyncify's resumed call, which hands its status to nobody). Returns it.
int announce_ending(int status);

// The page has no files and no standard streams of its own: what is written to standard
// output or error shows in the page's output line; no file can be opened.
ByteStreams& process_byte_streams();

}  // namespace degcalc::platform::web
