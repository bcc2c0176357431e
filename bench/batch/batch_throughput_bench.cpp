// Lines per second of `degcalc --batch`, and of `degcalc --geo` on GeoConvert's own lines, on
// one million angles (one job each), side by side with the batch peers (cs2cs of PROJ and
// GeoConvert of GeographicLib, each given the same values in its own notation) and with the
// sum of the program's own parts measured in this process: three field reads, the formula and
// one number text per angle; with a converter tuned for speed alone (tuned_converter, beside
// this program), the floor; and eight million lines from a file to a file on 1, 2, 4 and 8
// jobs pinned to eight cores (fewer where the process may use fewer), and on the default.
// Checks first that the program's lines are the parts' results and that both
// peers read the same values.
//   batch_throughput_bench DEGCALC [ANGLES] [REPEATS]
// Prints one row per figure: name, value, unit, goal.
#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "numbers/arithmetic.hpp"
#include "numbers/hard_unit.hpp"

extern "C" char** environ;

namespace {

using Clock = std::chrono::steady_clock;
namespace numbers = degcalc::numbers;


struct Angle {
  int degrees, minutes, milliseconds_of_arc;  // seconds = milliseconds_of_arc / 1000
};

std::vector<Angle> seeded_angles(std::size_t count) {
  std::mt19937 random(20261223);
  std::uniform_int_distribution<int> degrees(0, 89), minutes(0, 59), seconds(0, 59999);
  std::vector<Angle> angles(count);
  for (Angle& a : angles) a = {degrees(random), minutes(random), seconds(random)};
  return angles;
}

std::string seconds_text(const Angle& a) {
  char text[16];
  std::snprintf(text, sizeof text, "%d.%03d", a.milliseconds_of_arc / 1000, a.milliseconds_of_arc % 1000);
  return text;
}

// One notation per program: degcalc's "D,M,S"; cs2cs's DdM'S"E with latitude 0; GeoConvert's
// DdM'S" with longitude 0. The same value on every line.
std::string write_input(const std::vector<Angle>& angles, const char* name, std::string (*line)(const Angle&)) {
  const std::string path = "/tmp/degcalc-batch-bench-" + std::to_string(getpid()) + "-" + name;
  std::ofstream out(path, std::ios::binary);
  for (const Angle& a : angles) out << line(a);
  return path;
}
std::string degcalc_line(const Angle& a) {
  return std::to_string(a.degrees) + "," + std::to_string(a.minutes) + "," + seconds_text(a) + "\n";
}
std::string cs2cs_line(const Angle& a) {
  return std::to_string(a.degrees) + "d" + std::to_string(a.minutes) + "'" + seconds_text(a) + "\"E 0\n";
}
std::string geoconvert_line(const Angle& a) {
  return std::to_string(a.degrees) + "d" + std::to_string(a.minutes) + "'" + seconds_text(a) + "\" 0\n";
}

// Runs the command on the input file, its output to `output_path`; the seconds it took.
double run_timed(std::vector<std::string> command, const std::string& input_path, const std::string& output_path,
                 std::vector<std::string> extra_environment = {}) {
  // The last run's output goes before the clock starts: cutting 70 MB of it back to nothing
  // takes the kernel 15 to 80 ms, the shell's work before a run, not the program's.
  if (output_path != "/dev/null") std::remove(output_path.c_str());
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, input_path.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, output_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<char*> argv;
  for (std::string& word : command) argv.push_back(word.data());
  argv.push_back(nullptr);
  std::vector<std::string> env_strings;
  for (char** e = environ; *e; ++e) env_strings.emplace_back(*e);
  for (std::string& e : extra_environment) env_strings.push_back(e);
  std::vector<char*> envp;
  for (std::string& e : env_strings) envp.push_back(e.data());
  envp.push_back(nullptr);
  const auto start = Clock::now();
  pid_t pid;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) {
    std::fprintf(stderr, "cannot start %s\n", argv[0]);
    std::exit(1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  posix_spawn_file_actions_destroy(&actions);
  if (!WIFEXITED(status) || (WEXITSTATUS(status) != 0 && WEXITSTATUS(status) != 1)) {
    std::fprintf(stderr, "%s ended with status %d\n", argv[0], status);
    std::exit(1);
  }
  return seconds;
}

// The exit status of a command run with no input and its output discarded.
int run_status(std::vector<std::string> command) {
  std::vector<char*> argv;
  for (std::string& word : command) argv.push_back(word.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid;
  int status = -1;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) waitpid(pid, &status, 0);
  posix_spawn_file_actions_destroy(&actions);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<std::string> lines_of(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The program's own parts for every angle: the fields as zero-terminated texts, read, through
// the formula, to one number text. Returns the seconds; `results` gets the texts.
double own_parts(const numbers::Arithmetic& arithmetic, const std::vector<Angle>& angles,
                 std::vector<std::string>* results) {
  std::vector<std::uint8_t> fields;
  for (const Angle& a : angles) {
    for (const std::string& f : {std::to_string(a.degrees), std::to_string(a.minutes), seconds_text(a)}) {
      fields.insert(fields.end(), f.begin(), f.end());
      fields.push_back(0);
    }
  }
  std::size_t checksum = 0;
  const auto start = Clock::now();
  const std::uint8_t* field = fields.data();
  numbers::NumberTextBuffer buffer;
  for (std::size_t i = 0; i < angles.size(); ++i) {
    float value[3];
    for (float& v : value) {
      v = arithmetic.read_field(field, 0).value;
      field += std::strlen(reinterpret_cast<const char*>(field)) + 1;
    }
    const numbers::FormulaResult r = arithmetic.formula(value[0], value[1], value[2]);
    const std::string_view text = arithmetic.number_text(r.value, buffer);
    checksum += text.size();
    if (results) results->emplace_back(text.substr(1));
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  if (checksum == 0) std::fprintf(stderr, "no text\n");
  return seconds;
}

// The peers' first column against the value: both must have read the angle that degcalc did.
bool same_values(const std::vector<std::string>& lines, const std::vector<Angle>& angles, const char* who) {
  if (lines.size() != angles.size()) {
    std::fprintf(stderr, "%s wrote %zu lines for %zu angles\n", who, lines.size(), angles.size());
    return false;
  }
  for (std::size_t i = 0; i < angles.size(); i += 997) {
    const Angle& a = angles[i];
    const double exact = a.degrees + a.minutes / 60.0 + a.milliseconds_of_arc / 3600000.0;
    if (std::fabs(std::strtod(lines[i].c_str(), nullptr) - exact) > 1e-5) {
      std::fprintf(stderr, "%s line %zu: %s, not %.7f\n", who, i + 1, lines[i].c_str(), exact);
      return false;
    }
  }
  return true;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t m = values.size() / 2;
  return values.size() % 2 ? values[m] : (values[m - 1] + values[m]) / 2;
}

double load_average() {
  std::ifstream in("/proc/loadavg");
  double load = 0;
  in >> load;
  return load;
}

// Eight times the angles from a regular file to a file on 1, 2, 4 ... jobs up to
// min(cores, 8), every run pinned to the same min(cores, 8) processors of this process's mask,
// the job counts interleaved round by round (the machine's other load varies between the
// rounds, not between the counts); and on the default, one job per core, unpinned.
struct AllCores {
  int cores = 1, used = 1;
  std::vector<int> jobs;                     // the counts measured, the last one `used`
  std::vector<std::vector<double>> seconds;  // of each count, one per round
  std::vector<double> by_default;
  double load_before = 0, load_after = 0;
};

AllCores measure_all_cores(const std::string& degcalc, const std::string& input, const std::string& output,
                           int repeats) {
  AllCores all;
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) CPU_SET(0, &allowed);
  all.cores = CPU_COUNT(&allowed);
  all.used = std::min(all.cores, 8);
  cpu_set_t pinned;
  CPU_ZERO(&pinned);
  for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < all.used; ++cpu)
    if (CPU_ISSET(cpu, &allowed)) CPU_SET(cpu, &pinned), ++taken;
  for (int jobs = 1; jobs < all.used; jobs *= 2) all.jobs.push_back(jobs);
  all.jobs.push_back(all.used);
  all.seconds.resize(all.jobs.size());
  all.load_before = load_average();
  for (int round = 0; round < repeats; ++round) {
    sched_setaffinity(0, sizeof pinned, &pinned);  // the children inherit it
    for (std::size_t i = 0; i < all.jobs.size(); ++i)
      all.seconds[i].push_back(
          run_timed({degcalc, "--batch", "--jobs", std::to_string(all.jobs[i]), input}, "/dev/null", output));
    sched_setaffinity(0, sizeof allowed, &allowed);
    all.by_default.push_back(run_timed({degcalc, "--batch", input}, "/dev/null", output));
  }
  all.load_after = load_average();
  return all;
}

void print_all_cores(const AllCores& all, double lines) {
  auto rate = [&](const std::string& name, const std::vector<double>& seconds) {
    const auto [fastest, slowest] = std::minmax_element(seconds.begin(), seconds.end());
    std::printf("batch, 8x the angles from a file to a file, %s\t%.0f\tlines/s\tmedian of %zu, spread %.0f-%.0f\n",
                name.c_str(), lines / median(seconds), seconds.size(), lines / *slowest, lines / *fastest);
  };
  for (std::size_t i = 0; i < all.jobs.size(); ++i)
    rate("--jobs " + std::to_string(all.jobs[i]) + " on " + std::to_string(all.used) + " pinned cores", all.seconds[i]);
  rate("one job per core (the default, unpinned)", all.by_default);
  std::printf("batch, cores this benchmark may use\t%d\t\t\n", all.cores);
  std::printf("batch, load average (1 minute) before and after the all-cores runs\t%.1f, %.1f\t\t\n",
              all.load_before, all.load_after);
  const std::vector<double>& one = all.seconds.front();
  const std::vector<double>& every = all.seconds.back();
  std::vector<double> rounds;
  for (std::size_t r = 0; r < one.size(); ++r) rounds.push_back(one[r] / every[r]);
  const auto [low, high] = std::minmax_element(rounds.begin(), rounds.end());
  const double ratio = median(one) / median(every), goal = 0.6 * all.used;
  std::printf("batch, --jobs %d / --jobs 1 on the same cores (lines/s, to a file, medians)\t%.2f\tx\t"
              "at least %g: %s (the rounds: %.2f-%.2f)\n",
              all.used, ratio, goal, ratio >= goal ? "met" : "MISSED", *low, *high);
}

template <typename Measure>
double fastest_of(int repeats, Measure measure) {
  double best = 1e300;
  for (int i = 0; i < repeats; ++i) best = std::min(best, measure());
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s DEGCALC [ANGLES] [REPEATS]\n", argv[0]);
    return 2;
  }
  const std::string degcalc = argv[1];
  const std::string self = argv[0];
  const std::string tuned = self.substr(0, self.rfind('/') + 1) + "tuned_converter";
  const std::size_t count = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 1000000;
  const int repeats = argc > 3 ? std::atoi(argv[3]) : 3;
  const std::vector<Angle> angles = seeded_angles(count);
  const std::string degcalc_input = write_input(angles, "degcalc", degcalc_line);
  const std::string cs2cs_input = write_input(angles, "cs2cs", cs2cs_line);
  const std::string geo_input = write_input(angles, "geoconvert", geoconvert_line);
  const std::string output = "/tmp/degcalc-batch-bench-" + std::to_string(getpid()) + "-output";

  // The checks, before anything is timed.
  const numbers::Arithmetic& hardware = numbers::hardware_unit_present() ? numbers::hardware_arithmetic()
                                                                          : numbers::software_arithmetic();
  std::vector<std::string> expected;
  own_parts(hardware, angles, &expected);
  run_timed({degcalc, "--batch"}, degcalc_input, output);
  if (lines_of(output) != expected) {
    std::fprintf(stderr, "degcalc --batch does not write the parts' results\n");
    return 1;
  }
  const std::vector<std::string> cs2cs = {"cs2cs", "+proj=longlat", "+to", "+proj=longlat", "-f", "%.7f"};
  run_timed(cs2cs, cs2cs_input, output);
  if (!same_values(lines_of(output), angles, "cs2cs")) return 1;
  run_timed({"GeoConvert"}, geo_input, output);
  if (!same_values(lines_of(output), angles, "GeoConvert")) return 1;
  // --geo reads GeoConvert's lines (an angle and 0: a pair) and writes what it reads; an older
  // build, measured for comparison, may lack it.
  const bool has_geo = run_status({degcalc, "--geo", "/dev/null"}) == 0;
  if (has_geo) run_timed({degcalc, "--geo"}, geo_input, output);
  if (has_geo && !same_values(lines_of(output), angles, "degcalc --geo")) return 1;

  // One job where the program has --jobs (an older build, measured for comparison, has not).
  std::vector<std::string> one_job_option = {"--jobs", "1"};
  if (run_status({degcalc, "--batch", "--jobs", "1", "/dev/null"}) != 0) one_job_option.clear();
  auto with_one_job = [&](std::vector<std::string> command) {
    command.insert(command.begin() + 2, one_job_option.begin(), one_job_option.end());
    return command;
  };

  // Alternating rounds, the fastest of each.
  double batch = 1e300, batch_software = 1e300, parts = 1e300, parts_software = 1e300, proj = 1e300, geo = 1e300,
         floor = 1e300;
  double geo_mode = 1e300, geo_mode_software = 1e300;
  for (int round = 0; round < repeats; ++round) {
    batch = std::min(batch, run_timed(with_one_job({degcalc, "--batch"}), degcalc_input, "/dev/null"));
    batch_software =
        std::min(batch_software, run_timed(with_one_job({degcalc, "--batch"}), degcalc_input, "/dev/null", {"NO87="}));
    parts = std::min(parts, own_parts(hardware, angles, nullptr));
    parts_software = std::min(parts_software, own_parts(numbers::software_arithmetic(), angles, nullptr));
    proj = std::min(proj, run_timed(cs2cs, cs2cs_input, "/dev/null"));
    geo = std::min(geo, run_timed({"GeoConvert"}, geo_input, "/dev/null"));
    floor = std::min(floor, run_timed({tuned}, degcalc_input, "/dev/null"));
    if (has_geo) {
      geo_mode = std::min(geo_mode, run_timed(with_one_job({degcalc, "--geo"}), geo_input, "/dev/null"));
      geo_mode_software =
          std::min(geo_mode_software, run_timed(with_one_job({degcalc, "--geo"}), geo_input, "/dev/null", {"NO87="}));
    }
  }

  // Every core: eight times the angles, from a regular file to a file (measure_all_cores).
  const std::string large_input = "/tmp/degcalc-batch-bench-" + std::to_string(getpid()) + "-large";
  {
    std::ifstream in(degcalc_input, std::ios::binary);
    const std::string once((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::ofstream out(large_input, std::ios::binary);
    for (int i = 0; i < 8; ++i) out << once;
  }
  const bool has_jobs = !one_job_option.empty();
  const AllCores all_cores = has_jobs ? measure_all_cores(degcalc, large_input, output, repeats) : AllCores{};
  std::remove(large_input.c_str());
  for (const std::string& path : {degcalc_input, cs2cs_input, geo_input, output}) std::remove(path.c_str());

  const double n = static_cast<double>(count);
  auto rate = [&](const char* name, double seconds) {
    std::printf("batch, %s\t%.0f\tlines/s\t\n", name, n / seconds);
  };
  rate("degcalc --batch --jobs 1", batch);
  rate("degcalc --batch --jobs 1, NO87 (software unit)", batch_software);
  rate("own parts (3 field reads, formula, number text)", parts);
  rate("own parts, software unit", parts_software);
  rate("cs2cs -f %.7f", proj);
  rate("GeoConvert", geo);
  rate("tuned converter (integer parsing, not exact)", floor);
  if (has_geo) rate("degcalc --geo --jobs 1 (GeoConvert's lines)", geo_mode);
  if (has_geo) rate("degcalc --geo --jobs 1, NO87 (software unit)", geo_mode_software);
  auto ratio = [](const char* name, double value, double goal, bool at_least) {
    const bool met = at_least ? value >= goal : value <= goal;
    std::printf("batch, %s\t%.2f\tx\t%s %g: %s\n", name, value, at_least ? "at least" : "at most", goal,
                met ? "met" : "MISSED");
  };
  ratio("degcalc --batch / cs2cs (lines/s)", proj / batch, 20, true);
  ratio("degcalc --batch / GeoConvert (lines/s)", geo / batch, 20, true);
  // --geo reads notations, not the answers' fields: it is held to beating both peers and to the
  // batch mode's rate, which it does not reach yet.
  if (has_geo) ratio("degcalc --geo / GeoConvert (lines/s)", geo / geo_mode, 1, true);
  if (has_geo) ratio("degcalc --geo / degcalc --batch (lines/s)", batch / geo_mode, 1, true);
  ratio("degcalc --batch time / own parts time", batch / parts, 2, false);
  ratio("NO87 batch time / own parts time, software unit", batch_software / parts_software, 2, false);
  ratio("degcalc --batch time / tuned converter time", batch / floor, 1.5, false);
  ratio("NO87 batch time / hardware batch time", batch_software / batch, 1.5, false);
  if (has_geo) ratio("degcalc --geo / cs2cs (lines/s)", proj / geo_mode, 20, true);
  if (has_jobs) print_all_cores(all_cores, 8 * n);
  return 0;
}
