// Throughput of ccsim against the baseline C program on generated scripts.
//
//   ccsim_bench BUILD_DIR [PAIRS]   runs both programs alternately, PAIRS times (default 9), on a
//                                   1,000,000-line and a 10,000,000-line script and prints median
//                                   wall time, lines per second and peak resident memory; then
//                                   300 times each on a 3-line script, the cost of a short run;
//                                   then ccsim alone on 10,000 such scripts in one run; then,
//                                   where valgrind is installed, the user instructions per line
//                                   of each, and per script of the 10,000, counted by callgrind
//   ccsim_bench compare A B [PAIRS] runs two builds of ccsim alternately, PAIRS times (default
//                                   21), on the 1,000,000-line script and on 10,000 3-line
//                                   scripts in one run, then 300 times on a 3-line script, and
//                                   prints the median ratio of A's time to B's for each, with its
//                                   quartiles
//   ccsim_bench gen LINES           writes a script of LINES lines on standard output
//   ccsim_bench verify BUILD_DIR    checks on a small script that both print the same bytes

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

// The repeating mix: database commands with and without extra words, session commands, unknown
// words and blank lines. %d is replaced by a number that changes from one round to the next.
const char* const kMix[] = {
    "REG %d",
    "UNREG %d and some extra words",
    "LREG",
    "CALL 555%d",
    "  DISC 555%d",
    "LACT",
    "",
    "REG %d with\ttabs",
    "unknown %d",
    "CALL 555%d more words follow here",
    "   ",
    "LREG %d",
    "lact",
    "DISC 1",
    "UNREG %d",
    "LACT %d",
};

void generate(long lines, std::FILE* out) {
  const long n = static_cast<long>(std::size(kMix));
  for (long i = 0; i < lines; ++i) {
    const std::string pattern = kMix[i % n];
    const auto at = pattern.find("%d");
    if (at == std::string::npos) {
      std::fprintf(out, "%s\n", pattern.c_str());
    } else {
      std::fprintf(out, "%s%ld%s\n", pattern.substr(0, at).c_str(), i / n,
                   pattern.substr(at + 2).c_str());
    }
  }
}

struct Sample {
  double seconds;
  long peak_kib;
};

// The scripts that one run of a program is given.
using Scripts = std::vector<std::string>;

// How many 3-line scripts one run is given to measure what each script costs.
constexpr int kManyScripts = 10000;

// Runs command, a program found on the path and its arguments, with both output streams sent to
// the given files; returns whether it exited with status 0, and fills sample.
bool runs(const std::vector<std::string>& command, const char* out, const char* err,
          Sample* sample) {
  std::vector<char*> args;
  for (const std::string& arg : command) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    const int o = open(out, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int e = open(err, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (o < 0 || e < 0 || dup2(o, 1) < 0 || dup2(e, 2) < 0) _exit(127);
    execvp(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  const bool ok = pid >= 0 && wait4(pid, &status, 0, &usage) == pid && WIFEXITED(status) &&
                  WEXITSTATUS(status) == 0;
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  *sample = {took.count(), usage.ru_maxrss};
  return ok;
}

// Runs program on scripts with both output streams sent to the given files; a program that fails
// ends the bench.
Sample run(const std::string& program, const Scripts& scripts, const char* out, const char* err) {
  std::vector<std::string> command{program};
  command.insert(command.end(), scripts.begin(), scripts.end());
  Sample sample{};
  if (!runs(command, out, err, &sample)) {
    std::cerr << "ccsim_bench: " << program << " failed\n";
    std::exit(1);
  }
  return sample;
}

// Whether two files hold the same bytes, read in small pieces so that this process stays small:
// a child starts as a copy of it, and its peak resident memory counts that copy.
bool samefiles(const std::string& a, const std::string& b) {
  std::ifstream x(a, std::ios::binary), y(b, std::ios::binary);
  char bx[1 << 14], by[1 << 14];
  while (x && y) {
    x.read(bx, sizeof bx);
    y.read(by, sizeof by);
    if (x.gcount() != y.gcount() || !std::equal(bx, bx + x.gcount(), by)) return false;
  }
  return x.eof() && y.eof();
}

std::string makescript(const std::string& dir, long lines) {
  const std::string path = dir + "/bench-" + std::to_string(lines) + ".txt";
  std::FILE* out = std::fopen(path.c_str(), "w");
  if (!out) {
    std::cerr << "ccsim_bench: cannot write " << path << '\n';
    std::exit(1);
  }
  generate(lines, out);
  std::fclose(out);
  return path;
}

// Both programs print the same bytes on both streams for the script.
bool identical(const std::string& dir, const std::string& script) {
  const std::string base = dir + "/bench-out";
  run(dir + "/ccsim", {script}, (base + ".ccsim.1").c_str(), (base + ".ccsim.2").c_str());
  run(dir + "/ccsim_baseline", {script}, (base + ".c.1").c_str(), (base + ".c.2").c_str());
  bool same = true;
  for (const char* stream : {".1", ".2"}) {
    same = same && samefiles(base + ".ccsim" + stream, base + ".c" + stream);
    std::remove((base + ".ccsim" + stream).c_str());
    std::remove((base + ".c" + stream).c_str());
  }
  return same;
}

// The value a fraction at of the way through v once sorted, between neighbours where it falls
// between two: at 0.5 the median, at 0.25 and 0.75 the quartiles. REQUIRES: v is not empty.
double quantile(std::vector<double> v, double at) {
  std::sort(v.begin(), v.end());
  const double h = at * static_cast<double>(v.size() - 1);
  const auto below = static_cast<std::size_t>(h);
  if (below + 1 >= v.size()) return v.back();
  return v[below] + (h - static_cast<double>(below)) * (v[below + 1] - v[below]);
}

double median(const std::vector<double>& v) { return quantile(v, 0.5); }

// Median wall times of ccsim and the baseline, their peak memory, and the median ratio of pairs
// run one after the other on script with its quartiles.
struct Pairs {
  double seconds[2];
  long peak_kib[2];
  double ratio, lowratio, highratio;
};

Pairs runpairs(const std::string (&programs)[2], const Scripts& scripts, int pairs) {
  std::vector<double> times[2], ratios;
  Pairs r{{0, 0}, {0, 0}, 0, 0, 0};
  for (int i = 0; i < pairs; ++i) {
    double pair[2];
    // Each program goes first in every other pair, so that neither gains from its place.
    for (int k = 0; k < 2; ++k) {
      const int p = (i + k) % 2;
      const Sample s = run(programs[p], scripts, "/dev/null", "/dev/null");
      times[p].push_back(s.seconds);
      r.peak_kib[p] = std::max(r.peak_kib[p], s.peak_kib);
      pair[p] = s.seconds;
    }
    ratios.push_back(pair[0] / pair[1]);
  }
  for (int p = 0; p < 2; ++p) r.seconds[p] = median(times[p]);
  r.ratio = median(ratios);
  r.lowratio = quantile(ratios, 0.25);
  r.highratio = quantile(ratios, 0.75);
  return r;
}

const char* const kNames[2] = {"ccsim", "baseline"};

std::string programs(const std::string& dir, int which) {
  return dir + (which == 0 ? "/ccsim" : "/ccsim_baseline");
}

void measure(const std::string& dir, long lines, int pairs) {
  const std::string script = makescript(dir, lines);
  if (!identical(dir, script)) {
    std::cerr << "ccsim_bench: ccsim and the baseline differ on " << script << '\n';
    std::exit(1);
  }
  const Pairs r = runpairs({programs(dir, 0), programs(dir, 1)}, {script}, pairs);
  std::remove(script.c_str());
  for (int p = 0; p < 2; ++p) {
    std::printf("%10ld  %-8s  %8.3f s  %7.2f M lines/s  %6.2f MiB peak\n", lines, kNames[p],
                r.seconds[p], lines / r.seconds[p] / 1e6, r.peak_kib[p] / 1024.0);
  }
  std::printf("%10ld  ratio ccsim/baseline, median of %d pairs: %.3f\n", lines, pairs, r.ratio);
  std::fflush(stdout);
}

// Writes the 3-line script of a short run; returns its path.
std::string makeshort(const std::string& dir) {
  const std::string script = dir + "/bench-short.txt";
  std::ofstream(script) << "REG 1\nCALL 2\nLREG\n";
  return script;
}

// A short run is mostly starting the process and loading what it needs, which is what a test
// harness that runs ccsim once per scenario pays every time.
void measureshort(const std::string& dir, int pairs) {
  const std::string script = makeshort(dir);
  const Pairs r = runpairs({programs(dir, 0), programs(dir, 1)}, {script}, pairs);
  std::remove(script.c_str());
  for (int p = 0; p < 2; ++p) {
    std::printf("%10d  %-8s  %8.3f ms a run            %6.2f MiB peak\n", 3, kNames[p],
                r.seconds[p] * 1e3, r.peak_kib[p] / 1024.0);
  }
  std::printf("%10d  ratio ccsim/baseline, median of %d pairs: %.3f\n", 3, pairs, r.ratio);
  std::fflush(stdout);
}

// What each script of a run costs once the process has started: a console, opening, reading
// and closing the file. The baseline runs one script, so ccsim runs alone.
void measuremany(const std::string& dir, int count) {
  const std::string script = makeshort(dir);
  std::vector<double> times;
  long peak = 0;
  for (int i = 0; i < count; ++i) {
    const Sample s = run(programs(dir, 0), Scripts(kManyScripts, script), "/dev/null", "/dev/null");
    times.push_back(s.seconds);
    peak = std::max(peak, s.peak_kib);
  }
  std::remove(script.c_str());
  std::printf(
      "%10d  %-8s  %8.3f ms a run of that many 3-line scripts (median of %d), %.2f MiB peak\n",
      kManyScripts, kNames[0], median(times) * 1e3, count, peak / 1024.0);
  std::fflush(stdout);
}

// The instructions that valgrind's callgrind counts for program on scripts, all of them in user
// space: the program's own, the C library's and the dynamic loader's.
long long instructions(const std::string& program, const Scripts& scripts) {
  const std::string log = scripts.front() + ".callgrind";
  std::vector<std::string> command{"valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null",
                                   "--log-file=" + log, program};
  command.insert(command.end(), scripts.begin(), scripts.end());
  Sample sample{};
  long long count = -1;
  if (runs(command, "/dev/null", "/dev/null", &sample)) {
    std::ifstream in(log);
    for (std::string line; std::getline(in, line);) {
      const auto at = line.find("Collected : ");
      if (at != std::string::npos) count = std::atoll(line.c_str() + at + 12);
    }
  }
  std::remove(log.c_str());
  return count;
}

// Instructions per line of the mix: the count for a 1,000,000-line script less the count for an
// empty one (starting and ending the process), divided by the lines; and for ccsim, per script
// of a run of 10,000 3-line scripts, less the count for one. Deterministic for a given build,
// however busy the machine is.
void countinstructions(const std::string& dir) {
  if (std::system("valgrind --version >/dev/null 2>&1") != 0) {
    std::printf("valgrind not found: no instruction counts\n");
    return;
  }
  constexpr long kLines = 1000000;
  const std::string script = makescript(dir, kLines);
  const std::string empty = makescript(dir, 0);
  for (int p = 0; p < 2; ++p) {
    const long long lines = instructions(programs(dir, p), {script});
    const long long none = instructions(programs(dir, p), {empty});
    if (lines < 0 || none < 0) {
      std::printf("%10ld  %-8s  callgrind failed\n", kLines, kNames[p]);
      continue;
    }
    std::printf("%10ld  %-8s  %8.1f user instructions a line (callgrind), %lld to start and end\n",
                kLines, kNames[p], static_cast<double>(lines - none) / kLines, none);
  }
  const std::string shortscript = makeshort(dir);
  const long long many = instructions(programs(dir, 0), Scripts(kManyScripts, shortscript));
  const long long one = instructions(programs(dir, 0), {shortscript});
  if (many < 0 || one < 0) {
    std::printf("%10d  %-8s  callgrind failed\n", kManyScripts, kNames[0]);
  } else {
    std::printf("%10d  %-8s  %8.1f user instructions a 3-line script (callgrind)\n", kManyScripts,
                kNames[0], static_cast<double>(many - one) / (kManyScripts - 1));
  }
  std::remove(shortscript.c_str());
  std::remove(script.c_str());
  std::remove(empty.c_str());
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char* argv[]) {
  const std::string verb = argc > 1 ? argv[1] : "";
  if (verb == "gen" && argc == 3) {
    generate(std::atol(argv[2]), stdout);
    return 0;
  }
  if (verb == "verify" && argc == 3) {
    const std::string dir = argv[2];
    const bool same = identical(dir, makescript(dir, 20000));
    std::remove((dir + "/bench-20000.txt").c_str());
    std::cout << (same ? "identical output\n" : "ccsim and the baseline differ\n");
    return same ? 0 : 1;
  }
  if (verb == "compare" && (argc == 4 || argc == 5)) {
    const int pairs = argc == 5 ? std::atoi(argv[4]) : 21;
    const std::string dir = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp";
    const std::string script = makescript(dir, 1000000);
    const Pairs r = runpairs({argv[2], argv[3]}, {script}, pairs);
    std::remove(script.c_str());
    std::printf(
        "1,000,000 lines: A %.3f s, B %.3f s; ratio A/B, median of %d pairs: %.3f, quartiles "
        "%.3f and %.3f\n",
        r.seconds[0], r.seconds[1], pairs, r.ratio, r.lowratio, r.highratio);
    const std::string shortscript = makeshort(dir);
    const Pairs m = runpairs({argv[2], argv[3]}, Scripts(kManyScripts, shortscript), pairs);
    const Pairs one = runpairs({argv[2], argv[3]}, {shortscript}, 300);
    std::remove(shortscript.c_str());
    std::printf(
        "a 3-line script: A %.3f ms, B %.3f ms; ratio A/B, median of 300 pairs: %.3f, quartiles "
        "%.3f and %.3f\n",
        one.seconds[0] * 1e3, one.seconds[1] * 1e3, one.ratio, one.lowratio, one.highratio);
    std::printf(
        "%d 3-line scripts: A %.1f ms, B %.1f ms; ratio A/B, median of %d pairs: %.3f, quartiles "
        "%.3f and %.3f\n",
        kManyScripts, m.seconds[0] * 1e3, m.seconds[1] * 1e3, pairs, m.ratio, m.lowratio,
        m.highratio);
    return 0;
  }
  if (argc == 2 || argc == 3) {
    const int pairs = argc == 3 ? std::atoi(argv[2]) : 9;
    std::printf("stdout and stderr to /dev/null; %d pairs, run alternately\n", pairs);
    for (long lines : {1000000L, 10000000L}) measure(argv[1], lines, pairs);
    measureshort(argv[1], 300);
    measuremany(argv[1], 21);
    countinstructions(argv[1]);
    return 0;
  }
  std::cerr << "usage: ccsim_bench BUILD_DIR [PAIRS] | compare A B [PAIRS] | gen LINES | verify "
               "BUILD_DIR\n";
  return 2;
}
