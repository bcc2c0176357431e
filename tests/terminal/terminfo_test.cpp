// The terminfo reader against entries compiled by the system's own tic (the build compiles
// colour_terminals.ti into DEGCALC_TEST_TERMINFO), in both number widths, and found where the
// terminfo library looks for them.
#include "platform/posix/terminfo.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace degcalc::platform {
namespace {

namespace fs = std::filesystem;

const fs::path compiled = DEGCALC_TEST_TERMINFO;

std::vector<std::uint8_t> entry_bytes(const std::string& name) {
  std::ifstream in(compiled / name.substr(0, 1) / name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// An environment of the given variables only.
auto environment(std::map<std::string, std::string> variables) {
  return [variables](const char* name) {
    const auto it = variables.find(name);
    return it == variables.end() ? std::string() : it->second;
  };
}

struct Described {
  const char* term;
  int colours;
  bool direct;
};

class CompiledEntry : public ::testing::TestWithParam<Described> {};

TEST_P(CompiledEntry, SaysWhatItsSourceSays) {
  const auto bytes = entry_bytes(GetParam().term);
  ASSERT_FALSE(bytes.empty()) << "not compiled: " << GetParam().term;
  const auto colours = parse_terminfo(bytes);
  ASSERT_TRUE(colours);
  EXPECT_EQ(colours->colours, GetParam().colours);
  EXPECT_EQ(colours->direct, GetParam().direct);
}

INSTANTIATE_TEST_SUITE_P(
    Terminfo, CompiledEntry,
    ::testing::Values(Described{"degcalc-rgb", 256, true}, Described{"degcalc-rgb-number", 256, true},
                      Described{"degcalc-rgb-string", 256, true}, Described{"degcalc-tc", 256, true},
                      Described{"degcalc-direct", 0x1000000, true},  // 32-bit numbers
                      Described{"degcalc-256", 256, false}, Described{"degcalc-8", 8, false}),
    [](const auto& info) {
      std::string name = info.param.term;
      for (char& c : name)
        if (c == '-') c = '_';
      return name;
    });

// Every cut of a real entry is read without running past its end: nothing, or the numbers
// that the part before the cut holds.
TEST(Terminfo, CutEntriesAreReadWithinTheirBytes) {
  for (const char* term : {"degcalc-rgb", "degcalc-direct"}) {
    const auto bytes = entry_bytes(term);
    ASSERT_FALSE(bytes.empty());
    for (std::size_t size = 0; size < bytes.size(); ++size) {
      const std::vector<std::uint8_t> cut(bytes.begin(), bytes.begin() + std::ptrdiff_t(size));
      const auto colours = parse_terminfo(cut);
      if (colours) {
        EXPECT_TRUE(colours->colours == -1 || colours->colours == 256 || colours->colours == 0x1000000) << size;
      }
    }
  }
}

TEST(Terminfo, OtherFilesAreNoEntries) {
  const std::vector<std::uint8_t> text = {'#', '!', '/', 'b', 'i', 'n', '/', 's', 'h', '\n', 0, 0};
  EXPECT_FALSE(parse_terminfo(text));
  EXPECT_FALSE(parse_terminfo({}));
}

TEST(Terminfo, FoundThroughTheVariablesAndTheLetterOrHexDirectory) {
  const fs::path home = fs::temp_directory_path() / ("degcalc-terminfo-" + std::to_string(::getpid()));
  fs::remove_all(home);
  fs::create_directories(home / ".terminfo" / "64");  // 'd' as hex, as on case-blind systems
  fs::copy_file(compiled / "d" / "degcalc-tc", home / ".terminfo" / "64" / "degcalc-tc");
  const struct {
    std::map<std::string, std::string> variables;
    const char* term;
    bool found;
  } cases[] = {
      {{{"TERMINFO", compiled.string()}}, "degcalc-rgb", true},
      {{{"TERMINFO_DIRS", "/nonexistent:" + compiled.string()}}, "degcalc-rgb", true},
      {{{"HOME", home.string()}}, "degcalc-tc", true},
      {{}, "degcalc-rgb", false},
      {{{"TERMINFO", compiled.string()}}, "../d/degcalc-rgb", false},  // no paths in a name
      {{{"TERMINFO", compiled.string()}}, "", false},
  };
  for (const auto& c : cases) {
    const auto colours = find_terminfo_colours(c.term, environment(c.variables));
    EXPECT_EQ(colours.has_value(), c.found) << c.term;
    if (colours) {
      EXPECT_TRUE(colours->direct) << c.term;
    }
  }
  fs::remove_all(home);
}

// The system's own entries, where the system has them (ncurses-base always has xterm).
TEST(Terminfo, SystemEntries) {
  const auto xterm = find_terminfo_colours("xterm", environment({}));
  ASSERT_TRUE(xterm);
  EXPECT_EQ(xterm->colours, 8);
  EXPECT_FALSE(xterm->direct);
}

}  // namespace
}  // namespace degcalc::platform
