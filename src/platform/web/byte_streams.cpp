// The page's byte streams: standard output and error shown in the page's output line as
// code page 437 glyphs; no files.
#include <emscripten.h>

#include <cerrno>
#include <string>

#include "platform/cp437.hpp"
#include "platform/web/console.hpp"

// clang-format off
EM_JS(void, page_output, (const char* text, int length), {
  Module.degcalcPage.output(UTF8ToString(text, length));
});
// clang-format on

namespace degcalc::platform::web {
namespace {

class PageOutput final : public ByteSink {
 public:
  // Line ends as line feeds; every other byte as its glyph.
  int write(const std::uint8_t* bytes, std::size_t count) override {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
      if (bytes[i] == '\r') continue;
      if (bytes[i] == '\n') text += '\n';
      else text += cp437_glyph_utf8(bytes[i]);
    }
    page_output(text.data(), int(text.size()));
    return 0;
  }
};

class PageStreams final : public ByteStreams {
 public:
  std::unique_ptr<ByteSource> open(std::string_view, int& error_number) override {
    error_number = ENOENT;
    return nullptr;
  }
  ByteSink& standard_output() override { return output_; }
  ByteSink& standard_error() override { return output_; }

 private:
  PageOutput output_;
};

}  // namespace

ByteStreams& process_byte_streams() {
  static PageStreams streams;
  return streams;
}

}  // namespace degcalc::platform::web
