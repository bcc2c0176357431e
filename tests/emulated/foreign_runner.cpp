// Starts a foreign build's program under its emulator (wine, qemu-user), with this process's
// arguments and environment as they stand: the program the transcript and terminal tests run.
// A shell script would do, but a shell folds environment entries of the same name into one.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  // Settings for the emulator, "NAME=value" separated by "|".
  const std::string settings = DEGCALC_RUNNER_SETTINGS;
  std::size_t start = 0;
  while (start < settings.size()) {
    std::size_t end = settings.find('|', start);
    if (end == std::string::npos) end = settings.size();
    const std::string setting = settings.substr(start, end - start);
    const std::size_t equals = setting.find('=');
    if (equals != std::string::npos)
      setenv(setting.substr(0, equals).c_str(), setting.substr(equals + 1).c_str(), 1);
    start = end + 1;
  }
  std::vector<char*> arguments{const_cast<char*>(DEGCALC_EMULATOR),
                               const_cast<char*>(DEGCALC_FOREIGN_PROGRAM)};
  for (int i = 1; i < argc; ++i) arguments.push_back(argv[i]);
  arguments.push_back(nullptr);
  execvp(DEGCALC_EMULATOR, arguments.data());
  std::perror(DEGCALC_EMULATOR);
  return 127;
}
