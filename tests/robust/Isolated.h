// Runs one piece of test code in a child process, watched: it is killed when
// it takes longer than a time limit or when its resident memory passes a
// limit, so a loader that hangs on endless data or asks for gigabytes fails
// its test instead of taking the machine or the test run with it. The
// child's standard output is captured, and the code's own result (a short
// text describing what it saw) comes back to the parent. Under
// AddressSanitizer the child also looks for blocks the code leaked.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

#if defined(__SANITIZE_ADDRESS__)
#define VELMORA_ROBUST_LSAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELMORA_ROBUST_LSAN 1
#endif
#endif
#ifdef VELMORA_ROBUST_LSAN
extern "C" int __lsan_do_recoverable_leak_check();
#endif

namespace robust {

struct IsolatedResult {
  enum Outcome { kFinished, kTimedOut, kTooMuchMemory, kCrashed } outcome = kCrashed;
  std::string result;  // what the code returned
  bool leaked = false; // sanitized builds: the code left unreachable blocks behind
  std::string output;  // what it wrote on standard output
  long peakResidentMb = 0;
  int status = 0;      // wait status of a crashed child

  std::string Describe() const {
    std::ostringstream s;
    switch (outcome) {
      case kFinished: s << "finished"; break;
      case kTimedOut: s << "timed out"; break;
      case kTooMuchMemory: s << "killed at " << peakResidentMb << " MB resident"; break;
      case kCrashed:
        s << "crashed (" << (WIFSIGNALED(status) ? "signal " : "exit ")
          << (WIFSIGNALED(status) ? WTERMSIG(status) : WEXITSTATUS(status)) << ")";
        break;
    }
    return s.str();
  }
};

inline long ResidentMbOf(pid_t pid) {
  std::ifstream statm("/proc/" + std::to_string(pid) + "/statm");
  long size = 0, resident = 0;
  statm >> size >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024) / 1024;
}

inline std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline std::string TempPath(const std::string& stem) {
  const char* dir = std::getenv("TMPDIR");
  std::string base = (dir && *dir) ? dir : "/tmp";
  return base + "/velmora-robust-" + std::to_string(getpid()) + "-" + stem;
}

// The limits are generous for a healthy run: a few seconds, a few hundred MB
// over the parent's own memory.
inline IsolatedResult RunIsolated(const std::function<std::string()>& code, int timeoutMs = 20000,
                                  long memoryLimitMb = 768, bool checkLeaks = true) {
  static int serial = 0;
  const std::string stem = std::to_string(++serial);
  const std::string outPath = TempPath(stem + ".out");
  const std::string resultPath = TempPath(stem + ".result");
  const long baseMb = ResidentMbOf(getpid());
  std::fflush(stdout);
  std::fflush(stderr);

  IsolatedResult r;
  const pid_t pid = fork();
  if (pid == 0) {
    const int fd = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) _exit(90);
    dup2(fd, STDOUT_FILENO);
    close(fd);
    std::string text;
    try {
      text = code();
    } catch (...) {
      text = "exception escaped";
    }
    std::fflush(stdout);
    char leaked = '0';
#ifdef VELMORA_ROBUST_LSAN
    // The report itself goes to standard error.
    if (checkLeaks && __lsan_do_recoverable_leak_check() != 0) leaked = '1';
#else
    (void)checkLeaks;
#endif
    std::ofstream(resultPath, std::ios::binary) << leaked << text;
    _exit(0);  // no exit handlers: the parent's test state is not the child's to tear down
  }
  if (pid < 0) {
    r.result = "fork failed";
    return r;
  }

  const auto start = std::chrono::steady_clock::now();
  for (;;) {
    int status = 0;
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) {
      r.status = status;
      r.outcome = (WIFEXITED(status) && WEXITSTATUS(status) == 0) ? IsolatedResult::kFinished
                                                                    : IsolatedResult::kCrashed;
      break;
    }
    const long mb = ResidentMbOf(pid) - baseMb;
    if (mb > r.peakResidentMb) r.peakResidentMb = mb;
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    if (mb > memoryLimitMb || elapsed > timeoutMs) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      r.status = status;
      r.outcome = mb > memoryLimitMb ? IsolatedResult::kTooMuchMemory : IsolatedResult::kTimedOut;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  r.output = ReadWholeFile(outPath);
  r.result = ReadWholeFile(resultPath);
  if (!r.result.empty()) {
    r.leaked = r.result[0] == '1';
    r.result.erase(0, 1);
  }
  std::remove(outPath.c_str());
  std::remove(resultPath.c_str());
  return r;
}

}  // namespace robust
