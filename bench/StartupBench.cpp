// Start-up: from the start of the process to its main window painted once,
// and the peak resident memory, for the program's windows and for the
// plainest Qt program of the same content side by side, run after run in
// turns.
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/BenchFigures.h"
#include "bench/ProgramWindows.h"

// Handed to each child, so that it runs on the same Qt platform as the one the driver prints.
extern char** environ;

namespace ranvel::bench {
namespace {

using Clock = std::chrono::steady_clock;

// The child: show the windows, say so on standard output, end.
int Child(int argc, char** argv, bool program) {
  QApplication application(argc, argv);
  const auto windows = program ? MakeProgramWindows() : MakePlainWindows();
  ShowAndWaitForPaint(windows->main());
  std::printf("shown\n");
  // Standard output is a pipe here and so fully buffered. Without the flush the line would leave
  // only at exit, and the measured time would take in the destruction of the windows.
  std::fflush(stdout);
  return 0;
}

struct Sample {
  double ms = 0;
  double rssMiB = 0;
};

// Runs this same executable once as a child and waits for its end, so two samples never overlap. A
// pipe or spawn failure ends the whole benchmark.
Sample Spawn(const char* self, const char* mode) {
  int out[2];
  if (::pipe(out) != 0) std::exit(1);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child's standard output becomes the write end of the pipe; the read end stays with the
  // parent alone.
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  char* argv[] = {const_cast<char*>(self), const_cast<char*>("--child"), const_cast<char*>(mode),
                  nullptr};
  pid_t pid = 0;
  // Taken before the spawn, so that creating the process and loading its libraries count as
  // start-up.
  const Clock::time_point start = Clock::now();
  if (::posix_spawn(&pid, self, &actions, nullptr, argv, environ) != 0) std::exit(1);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  // The read blocks until the child's first bytes. As the parent has closed its own write end, a
  // child that ends silently gives end of file instead of a wait without end, and ms stays 0.
  char buffer[16];
  Sample sample;
  if (::read(out[0], buffer, sizeof buffer) > 0)
    sample.ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  ::close(out[0]);
  int status = 0;
  // wait4 gives the usage of this one child, where RUSAGE_CHILDREN would give the largest of all
  // children so far.
  rusage usage{};
  ::wait4(pid, &status, 0, &usage);
  // Linux counts ru_maxrss in KiB: 204800 becomes 200 MiB.
  sample.rssMiB = static_cast<double>(usage.ru_maxrss) / 1024.0;
  return sample;
}

int Driver(const char* self, int runs) {
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  PrintMachine(std::string("Qt platform ") + (platform ? platform : "(default)"));
  std::vector<double> programMs, plainMs, programRss, plainRss;
  Spawn(self, "plain");  // the first run fills the file cache for both
  for (int i = 0; i < runs; ++i) {
    // The two kinds alternate, so a slow drift of the machine falls on both alike.
    const Sample plain = Spawn(self, "plain");
    const Sample program = Spawn(self, "program");
    plainMs.push_back(plain.ms);
    plainRss.push_back(plain.rssMiB);
    programMs.push_back(program.ms);
    programRss.push_back(program.rssMiB);
  }
  PrintHeading("start-up to the main window painted, " + std::to_string(runs) + " runs each");
  const double plainTime = Median(plainMs), plainMemory = Median(plainRss);
  PrintFigure("plain Qt program, median", plainTime, "ms");
  PrintFigure("plain Qt program, p95", Percentile(plainMs, 95), "ms");
  // The aim follows the floor measured in this run: a plain median of 200 ms allows the program
  // 210 ms.
  PrintFigure("Ranvel, median", Median(programMs), "ms", Aim{Aim::kBelow, 1.05 * plainTime});
  PrintFigure("Ranvel, p95", Percentile(programMs, 95), "ms");
  PrintFigure("Ranvel / plain, median", Median(programMs) / plainTime, "x", Aim{Aim::kBelow, 1.05});
  PrintHeading("peak resident memory");
  PrintFigure("plain Qt program", plainMemory, "MiB");
  PrintFigure("Ranvel", Median(programRss), "MiB", Aim{Aim::kBelow, 1.05 * plainMemory});
  PrintFigure("Ranvel / plain", Median(programRss) / plainMemory, "x", Aim{Aim::kBelow, 1.05});
  return 0;
}

}  // namespace
}  // namespace ranvel::bench

int main(int argc, char** argv) {
  // Checked first, because the driver starts this same program for its children. Any mode other
  // than "program" means the plain windows.
  if (argc >= 3 && std::strcmp(argv[1], "--child") == 0)
    return ranvel::bench::Child(argc, argv, std::strcmp(argv[2], "program") == 0);
  int runs = 15;
  if (argc >= 3 && std::strcmp(argv[1], "--runs") == 0) runs = std::atoi(argv[2]);
  char self[4096];
  // posix_spawn does not search PATH, so the driver needs the real path and not argv[0]. readlink
  // adds no terminator, hence the byte kept back for it.
  const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return 1;
  self[n] = '\0';
  return ranvel::bench::Driver(self, runs);
}
