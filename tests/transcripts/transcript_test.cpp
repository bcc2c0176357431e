// Runs the real program with redirected standard streams and compares its output, byte for
// byte, and its exit status with the transcripts in the *.cases files beside this one.
//
// *.blocks files hold blocks, *.cases files cases. Text values use \r \n \t \\ \xHH escapes; a line
// "| text" appends text, "@name" appends the block called name.
//   define: name            starts a block; its "|" and "@" lines follow
//   case: title             starts a case
//   env: NAME=value         an environment entry (the run gets no other, but PATH)
//   stdin-from: pipe | file | null | closed     (default: file)
//   stdin: text             appended to the input; may repeat
//   stdout:                 the expected output follows as "|" and "@" lines
//   status: N               the expected exit status (default 0)
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "child_process.hpp"

namespace {

namespace faults = degcalc::faults;

struct Case {
  std::string file;
  std::string title;
  std::vector<std::string> env;
  std::string stdin_from = "file";
  std::string input;
  std::string expected;
  int status = 0;
};

std::string unescape(const std::string& s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\\' || i + 1 == s.size()) {
      out += s[i];
      continue;
    }
    const char c = s[++i];
    if (c == 'r') out += '\r';
    else if (c == 'n') out += '\n';
    else if (c == 't') out += '\t';
    else if (c == 'x' && i + 2 < s.size()) {
      out += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else out += c;
  }
  return out;
}

// Reads every *.blocks file, then every *.cases file; blocks are shared by all cases.
std::vector<Case> load_cases() {
  std::vector<Case> cases;
  std::map<std::string, std::string> blocks;
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(TRANSCRIPT_DIR)) files.push_back(entry.path());
  std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) {
    return (a.extension() == ".blocks") > (b.extension() == ".blocks") ||
           ((a.extension() == ".blocks") == (b.extension() == ".blocks") && a < b);
  });
  for (const auto& path : files) {
    if (path.extension() != ".cases" && path.extension() != ".blocks") continue;
    std::ifstream in(path);
    std::string* target = nullptr;  // where "|" and "@" lines go
    std::string line;
    auto value = [&](std::size_t prefix) { return line.substr(prefix); };
    while (std::getline(in, line)) {
      if (line.empty() || line[0] == '#') continue;
      if (line.rfind("define: ", 0) == 0) {
        target = &blocks[value(8)];
      } else if (line.rfind("case: ", 0) == 0) {
        Case c;
        c.file = path.filename().string();
        c.title = value(6);
        cases.push_back(std::move(c));
        target = nullptr;
      } else if (line.rfind("| ", 0) == 0 || line == "|") {
        if (target) *target += unescape(line.size() > 2 ? value(2) : "");
      } else if (line[0] == '@') {
        if (target) {
          const auto block = blocks.find(value(1));
          if (block == blocks.end()) throw std::runtime_error("no block " + line);
          *target += block->second;
        }
      } else if (line.rfind("env: ", 0) == 0) {
        cases.back().env.push_back(unescape(value(5)));
      } else if (line.rfind("stdin-from: ", 0) == 0) {
        cases.back().stdin_from = value(12);
      } else if (line.rfind("stdin: ", 0) == 0) {
        cases.back().input += unescape(value(7));
      } else if (line == "stdout:") {
        target = &cases.back().expected;
      } else if (line.rfind("status: ", 0) == 0) {
        cases.back().status = std::stoi(value(8));
      } else {
        throw std::runtime_error("cannot read line: " + line);
      }
    }
  }
  return cases;
}

faults::StdinKind stdin_kind(const std::string& name) {
  static const std::map<std::string, faults::StdinKind> kinds = {
      {"file", faults::StdinKind::file},
      {"pipe", faults::StdinKind::pipe},
      {"null", faults::StdinKind::null},
      {"closed", faults::StdinKind::closed},
  };
  const auto kind = kinds.find(name);
  if (kind == kinds.end()) throw std::runtime_error("no such stdin-from: " + name);
  return kind->second;
}

// The run in a session of its own, so it never reaches the developer's terminal, with the
// sanitizer settings of the test run passed on.
faults::ChildRun run_case(const Case& c) {
  faults::ChildRequest request;
  request.input = c.input;
  request.in = stdin_kind(c.stdin_from);
  request.environment = c.env;
  return faults::run_program(DEGCALC_BINARY, request);
}

std::string visible(const std::string& bytes) {
  std::string out;
  char hex[8];
  for (unsigned char b : bytes) {
    if (b == '\n') out += "\\n\n";
    else if (b == '\r') out += "\\r";
    else if (b >= 0x20 && b < 0x7F && b != '\\') out += static_cast<char>(b);
    else {
      std::snprintf(hex, sizeof hex, "\\x%02X", b);
      out += hex;
    }
  }
  return out;
}

class Transcript : public testing::TestWithParam<Case> {};

TEST_P(Transcript, OutputAndStatusAreExact) {
  const Case& c = GetParam();
  const faults::ChildRun run = run_case(c);
  EXPECT_EQ(visible(run.output), visible(c.expected)) << c.file << ": " << c.title;
  EXPECT_TRUE(run.exited_with(c.status)) << c.file << ": " << c.title << ": " << run.describe();
}

std::string case_name(const testing::TestParamInfo<Case>& info) {
  std::string name;
  for (char ch : info.param.title) name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
  return name + "_" + std::to_string(info.index);
}

INSTANTIATE_TEST_SUITE_P(Redirected, Transcript, testing::ValuesIn(load_cases()), case_name);

}  // namespace
