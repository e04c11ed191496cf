/*
 * Starts a private Xvfb server and programs on it, drives them with xdotool, and reads back
 * windows, cursor, events and pixels. TProcess keeps a long-running child whose output goes to
 * temporary files, while RunTool runs a short command to its end and collects its output through a
 * pipe. TXServer holds one Xlib connection for queries and events, and its Env gives children the
 * display to use. Spawned children go into a process-wide table until they are reaped, so an
 * abrupt end can still kill them. Events are kept only after Watch, and TakeEvents hands them
 * over.
 */
#include "tests/e2e/E2eHarness.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xfixes.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>

extern char** environ;

namespace e2e {

namespace {

Display* Dpy(void* d) { return static_cast<Display*>(d); }

// Windows come and go while the tests look at them: a request about one
// that just went fails, and that is no reason to end the test process.
int IgnoreXError(Display*, XErrorEvent*) { return 0; }

// Children still running. Should the test process end abruptly (an
// assertion deep in a library, a signal), they must not outlive it: an
// orphaned X server or game would run on for ever.
constexpr int kMaxChildren = 64;
// Zero marks a free slot. The table is volatile because a signal handler may read it between any
// two steps of the normal code.
volatile pid_t g_children[kMaxChildren] = {};

// Runs at exit and inside a signal handler, so it only loops and calls kill, which is allowed
// there.
void KillChildren() {
  for (int i = 0; i < kMaxChildren; ++i) {
    if (g_children[i] > 0) kill(g_children[i], SIGKILL);
  }
}

// Restoring the default action before raising again lets the process die of the same signal, so
// whoever waits for it still sees the real cause.
void OnFatalSignal(int sig) {
  KillChildren();
  signal(sig, SIG_DFL);
  raise(sig);
}

// The first child installs the exit and signal hooks, once for the process. The pid takes the
// first free slot; when all 64 are in use it is not recorded.
void Track(pid_t pid) {
  static const bool installed = []() {
    std::atexit(KillChildren);
    for (int sig : {SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTERM, SIGINT, SIGHUP}) signal(sig, OnFatalSignal);
    return true;
  }();
  (void)installed;
  for (int i = 0; i < kMaxChildren; ++i) {
    if (g_children[i] <= 0) {
      g_children[i] = pid;
      return;
    }
  }
}

// Called once the child is reaped: from then on the system may give the pid to another process,
// which KillChildren must not hit.
void Untrack(pid_t pid) {
  for (int i = 0; i < kMaxChildren; ++i) {
    if (g_children[i] == pid) g_children[i] = 0;
  }
}

// Builds a child's environment from a few fixed names plus the entries in more, so nothing else of
// the tester's own environment leaks in. A later entry replaces an earlier one of the same name:
// "LANG=de" in more leaves one LANG, not two.
std::vector<std::string> BaseEnv(const std::vector<std::string>& more) {
  std::vector<std::string> env;
  const char* path = std::getenv("PATH");
  const char* home = std::getenv("HOME");
  env.push_back(std::string("PATH=") + (path ? path : "/usr/local/bin:/usr/bin:/bin"));
  env.push_back(std::string("HOME=") + (home ? home : "/tmp"));
  env.push_back("LANG=C");
  // A sanitized build's options reach the game as they reach the test.
  for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
    if (const char* value = std::getenv(name)) env.push_back(std::string(name) + "=" + value);
  }
  for (const std::string& e : more) {
    // The key keeps its '=', so "HOME=" cannot match a longer name such as "HOMEDIR=". Entries are
    // expected as NAME=value.
    const std::string key = e.substr(0, e.find('=') + 1);
    bool replaced = false;
    for (std::string& have : env) {
      if (have.compare(0, key.size(), key) == 0) {
        have = e;
        replaced = true;
      }
    }
    if (!replaced) env.push_back(e);
  }
  return env;
}

// The pointers lead into v's own strings, so v must stay alive and unchanged until the spawn is
// done. The null at the end is how the spawn call finds the end of the list.
std::vector<char*> CStrings(std::vector<std::string>& v) {
  std::vector<char*> out;
  for (std::string& s : v) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

// 128 + signal for a signal, else the exit status.
int DecodeStatus(int status) {
  // A child killed by SIGKILL (9) gives 137, as a shell would report it.
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

// mkstemp fills in the X's and creates the file, which keeps the name taken. Removing the file is
// up to the caller.
std::string TempPath(const char* stem) {
  std::string path = std::string("/tmp/") + stem + "-XXXXXX";
  const int fd = mkstemp(path.data());
  if (fd >= 0) close(fd);
  return path;
}

}  // namespace

// The monotonic clock does not jump when the system time is set, so deadlines hold. Only
// differences between two values mean anything.
int64_t NowMs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

void SleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// The condition is tested before the deadline, so even a timeout of 0 gives it one try, and there
// is a last try after the final sleep.
bool WaitFor(const std::function<bool()>& done, int timeoutMs) {
  const int64_t until = NowMs() + timeoutMs;
  while (true) {
    if (done()) return true;
    if (NowMs() >= until) return false;
    SleepMs(20);
  }
}

// The largest of the three channel differences, not their sum: (215, 215, 215) against (211, 217,
// 215) gives 4.
int ChannelDistance(uint32_t a, uint32_t b) {
  int d = std::abs(Red(a) - Red(b));
  d = std::max(d, std::abs(Green(a) - Green(b)));
  return std::max(d, std::abs(Blue(a) - Blue(b)));
}

// ------------------------------------------------------------------ process

TProcess::TProcess(const std::vector<std::string>& argv, const std::vector<std::string>& env) {
  // Files rather than pipes: the child cannot stall on a full pipe that nobody reads, and its
  // output can be looked at while it runs.
  outputPath_ = TempPath("velmora-e2e-out");
  errorPath_ = TempPath("velmora-e2e-err");
  std::vector<std::string> args = argv;
  std::vector<std::string> envs = BaseEnv(env);
  std::vector<char*> cargs = CStrings(args), cenv = CStrings(envs);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  // TempPath has already created both files, so O_CREAT is not needed.
  posix_spawn_file_actions_addopen(&actions, 1, outputPath_.c_str(), O_WRONLY | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, errorPath_.c_str(), O_WRONLY | O_TRUNC, 0644);
  pid_t pid = -1;
  // pid_ is set only when the spawn succeeds; Ended and Kill take a value above 0 to mean that
  // there is a child.
  if (posix_spawnp(&pid, cargs[0], &actions, nullptr, cargs.data(), cenv.data()) == 0) {
    pid_ = pid;
    Track(pid);
  }
  posix_spawn_file_actions_destroy(&actions);
}

// The child is ended first, so that it no longer writes to the files being removed.
TProcess::~TProcess() {
  Kill();
  std::remove(outputPath_.c_str());
  std::remove(errorPath_.c_str());
}

// Polls without blocking and reaps the child when it has gone. The time noted is when a call first
// saw the end, so it is as exact as the caller's polling. Once an exit code is stored, waitpid is
// not called again, since the pid is no longer ours.
bool TProcess::Ended() {
  if (pid_ <= 0) return true;
  if (exitCode_ >= 0) return true;
  int status = 0;
  const pid_t r = waitpid(pid_, &status, WNOHANG);
  if (r == pid_) {
    exitCode_ = DecodeStatus(status);
    endedAtMs_ = NowMs();
    Untrack(pid_);
    return true;
  }
  return false;
}

// Polls every 2 ms, finer than WaitFor's 20, because the end time Ended notes is used to measure
// how long the game takes to quit.
bool TProcess::Wait(int timeoutMs) {
  const int64_t until = NowMs() + timeoutMs;
  while (!Ended()) {
    if (NowMs() >= until) return false;
    SleepMs(2);
  }
  return true;
}

namespace {

// Stream buffer iterators keep whitespace and line ends as they are. A file that cannot be opened
// reads as an empty string.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

std::string TProcess::Output() const { return ReadFile(outputPath_); }
std::string TProcess::Errors() const { return ReadFile(errorPath_); }

// Ended comes first so that a child already gone is reaped with its own exit code. Otherwise
// SIGKILL, which cannot be caught, lets the blocking waitpid return. A second call finds the exit
// code set and does nothing.
void TProcess::Kill() {
  if (pid_ > 0 && !Ended()) {
    kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
    exitCode_ = DecodeStatus(status);
    Untrack(pid_);
  }
}

// Returns the tool's decoded status, or -1 when it cannot be started or runs out of time. out may
// be null; after a timeout it receives what was read until then.
int RunTool(const std::vector<std::string>& argv, const std::vector<std::string>& env, std::string* out,
            int timeoutMs) {
  int pipeFds[2];
  // Close-on-exec keeps the pipe's own descriptors out of the children; the copy made by dup2 on
  // descriptor 1 stays open in the tool.
  if (pipe2(pipeFds, O_CLOEXEC) != 0) return -1;
  std::vector<std::string> args = argv;
  std::vector<std::string> envs = BaseEnv(env);
  std::vector<char*> cargs = CStrings(args), cenv = CStrings(envs);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  const int spawned = posix_spawnp(&pid, cargs[0], &actions, nullptr, cargs.data(), cenv.data());
  posix_spawn_file_actions_destroy(&actions);
  // The parent must drop its write end, or read would never report the end of the output.
  close(pipeFds[1]);
  if (spawned != 0) {
    close(pipeFds[0]);
    return -1;
  }
  Track(pid);
  std::string text;
  const int64_t until = NowMs() + timeoutMs;
  bool timedOut = false;
  while (true) {
    pollfd p{pipeFds[0], POLLIN, 0};
    const int left = static_cast<int>(until - NowMs());
    if (left <= 0) {
      timedOut = true;
      break;
    }
    // A timeout or an interrupted poll goes round again, and the deadline check above decides
    // whether to stop.
    if (poll(&p, 1, left) <= 0) continue;
    char buf[4096];
    const ssize_t n = read(pipeFds[0], buf, sizeof buf);
    if (n <= 0) break;
    text.append(buf, static_cast<size_t>(n));
  }
  close(pipeFds[0]);
  // A tool that hangs has to be killed first, or the blocking waitpid would hang with it.
  if (timedOut) kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  Untrack(pid);
  if (out) *out = text;
  return timedOut ? -1 : DecodeStatus(status);
}

// --------------------------------------------------------------------- shot

TShot TShot::Crop(int x, int y, int w, int h) const {
  // The result has packed rows of three bytes per pixel. In a crop 10 wide, pixel (2, 1) starts at
  // byte (1 * 10 + 2) * 3 = 36.
  TShot c;
  c.width = w;
  c.height = h;
  c.rgb.assign(static_cast<size_t>(w) * h * 3, 0);
  for (int j = 0; j < h; ++j) {
    for (int i = 0; i < w; ++i) {
      const uint32_t p = At(x + i, y + j) & 0xffffffu;
      uint8_t* q = &c.rgb[(static_cast<size_t>(j) * w + i) * 3];
      q[0] = static_cast<uint8_t>(Red(p));
      q[1] = static_cast<uint8_t>(Green(p));
      q[2] = static_cast<uint8_t>(Blue(p));
    }
  }
  return c;
}

// rgb already has the byte layout that P6 wants, so it is written in one piece. If the file cannot
// be opened, nothing is saved and no error is raised.
void TShot::SavePpm(const std::string& path) const {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return;
  std::fprintf(f, "P6\n%d %d\n255\n", width, height);
  std::fwrite(rgb.data(), 1, rgb.size(), f);
  std::fclose(f);
}

namespace {

// P6 with a maxval of 255 or 65535.
TShot ReadPpm(const std::string& path) {
  // shot is filled only after all samples have been read, so a malformed or cut-off file gives a
  // default TShot.
  TShot shot;
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int w = 0, h = 0, maxval = 0;
  in >> magic >> w >> h >> maxval;
  // Exactly one whitespace byte separates the header from the samples. Skipping more could swallow
  // picture bytes that happen to look like spaces.
  in.get();
  if (!in || magic != "P6" || w <= 0 || h <= 0 || (maxval != 255 && maxval != 65535)) return shot;
  const size_t samples = static_cast<size_t>(w) * h * 3;
  std::vector<uint8_t> raw(samples * (maxval == 255 ? 1 : 2));
  in.read(reinterpret_cast<char*>(raw.data()), static_cast<std::streamsize>(raw.size()));
  if (!in) return shot;
  shot.width = w;
  shot.height = h;
  shot.rgb.resize(samples);
  // Two-byte samples come high byte first, so taking every other byte keeps the upper 8 bits:
  // 0xABCD becomes 0xAB.
  for (size_t i = 0; i < samples; ++i) shot.rgb[i] = maxval == 255 ? raw[i] : raw[2 * i];
  return shot;
}

}  // namespace

// ------------------------------------------------------------------ server

TXServer::TXServer(const std::string& screen) {
  // Waits up to about 20 seconds for the server to report its display, then connects. server_ is
  // set right after the spawn, so Stop can end the server even when a later step fails.
  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC) != 0) return;
  // With -displayfd the server picks a free display number itself, so servers running side by side
  // do not collide. -noreset keeps its state when the last client leaves.
  std::vector<std::string> args = {"Xvfb", "-displayfd", "3", "-noreset", "-screen", "0", screen, "-nolisten", "tcp"};
  std::vector<std::string> envs = BaseEnv({});
  std::vector<char*> cargs = CStrings(args), cenv = CStrings(envs);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  // The server writes its display number to fd 3 once it takes clients.
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 3);
  pid_t pid = -1;
  const int spawned = posix_spawnp(&pid, "Xvfb", &actions, nullptr, cargs.data(), cenv.data());
  posix_spawn_file_actions_destroy(&actions);
  // With the parent's copy closed, a server that dies early shows up as end of file instead of
  // using up the whole wait.
  close(pipeFds[1]);
  if (spawned != 0) {
    close(pipeFds[0]);
    return;
  }
  server_ = pid;
  Track(pid);
  std::string number;
  const int64_t until = NowMs() + 20000;
  // The number may arrive in pieces, and only the newline tells that it is complete: "1" and then
  // "2\n" give ":12".
  while (NowMs() < until && number.find('\n') == std::string::npos) {
    pollfd p{pipeFds[0], POLLIN, 0};
    if (poll(&p, 1, 200) <= 0) continue;
    char buf[32];
    const ssize_t n = read(pipeFds[0], buf, sizeof buf);
    if (n <= 0) break;
    number.append(buf, static_cast<size_t>(n));
  }
  close(pipeFds[0]);
  if (number.find('\n') == std::string::npos) return;
  name_ = ":" + number.substr(0, number.find('\n'));
  // Xlib has one error handler for the whole process, so this covers every connection in it.
  XSetErrorHandler(IgnoreXError);
  display_ = XOpenDisplay(name_.c_str());
  if (!display_) return;
  int fixesError = 0;
  // Extension events get their type numbers at run time; Pump needs this base to recognise cursor
  // changes. Without XFixes the connection is dropped as if it had failed.
  if (!XFixesQueryExtension(Dpy(display_), &fixesEventBase_, &fixesError)) {
    XCloseDisplay(Dpy(display_));
    display_ = nullptr;
  }
}

TXServer::~TXServer() { Stop(); }

// The connection is closed before the server goes, since Xlib by default ends the process when it
// loses its server. SIGTERM leaves 250 * 20 ms, about 5 seconds, for an orderly exit before
// SIGKILL. The cleared fields make a second call, such as the destructor's, do nothing.
void TXServer::Stop() {
  if (display_) XCloseDisplay(Dpy(display_));
  display_ = nullptr;
  if (server_ > 0) {
    kill(server_, SIGTERM);
    int status = 0;
    bool reaped = false;
    for (int i = 0; i < 250 && !reaped; ++i) {
      reaped = waitpid(server_, &status, WNOHANG) == server_;
      if (!reaped) SleepMs(20);
    }
    if (!reaped) {
      kill(server_, SIGKILL);
      waitpid(server_, &status, 0);
    }
    Untrack(server_);
    server_ = -1;
  }
}

void TXServer::DestroyWindow(unsigned long window) {
  if (!display_) return;
  XDestroyWindow(Dpy(display_), window);
  Sync();
}

// Cuts off the client that made the window, so its other windows go too, unlike with
// DestroyWindow.
void TXServer::KillClient(unsigned long window) {
  if (!display_) return;
  XKillClient(Dpy(display_), window);
  Sync();
}

// The entries in more come last, and BaseEnv lets later ones win, so a caller can override the
// video driver or the display.
std::vector<std::string> TXServer::Env(const std::vector<std::string>& more) const {
  std::vector<std::string> env = {"DISPLAY=" + name_, "SDL_VIDEODRIVER=x11"};
  env.insert(env.end(), more.begin(), more.end());
  return env;
}

bool TXServer::Xdotool(const std::vector<std::string>& args) {
  std::vector<std::string> argv = {"xdotool"};
  argv.insert(argv.end(), args.begin(), args.end());
  return RunTool(argv, Env()) == 0;
}

TShot TXServer::Screenshot() {
  // TempPath reserves the bare name and the picture goes to the same name with ".ppm", so there
  // are two files to remove below.
  const std::string path = TempPath("velmora-e2e-shot") + ".ppm";
  TShot shot;
  if (RunTool({"import", "-window", "root", "-depth", "8", "ppm:" + path}, Env()) == 0) shot = ReadPpm(path);
  std::remove(path.c_str());
  std::remove(path.substr(0, path.size() - 4).c_str());
  return shot;
}

namespace {

// Takes the first of the two properties that holds any text, so an empty _NET_WM_NAME still falls
// back to WM_NAME.
std::string WindowName(Display* d, Window w) {
  for (const char* prop : {"_NET_WM_NAME", "WM_NAME"}) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const Atom atom = XInternAtom(d, prop, False);
    // The length is counted in 32-bit units: 1024 allows for 4096 bytes of name.
    if (XGetWindowProperty(d, w, atom, 0, 1024, False, AnyPropertyType, &type, &format, &count, &after, &data) ==
            Success &&
        data) {
      // Only 8-bit items are text; another format leaves the name empty and the loop moves on.
      std::string name(reinterpret_cast<char*>(data), format == 8 ? count : 0);
      XFree(data);
      if (!name.empty()) return name;
    }
  }
  return "";
}

}  // namespace

// Lists the root's direct children, bottom to top. Application windows are found there as long as
// no window manager wraps them in frames.
std::vector<TWindowInfo> TXServer::TopWindows() {
  std::vector<TWindowInfo> out;
  if (!display_) return out;
  Display* d = Dpy(display_);
  XSync(d, False);
  Window root = DefaultRootWindow(d), parent = 0, *children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(d, root, &root, &parent, &children, &count)) return out;
  for (unsigned int i = 0; i < count; ++i) {
    XWindowAttributes a;
    // A window can vanish between the tree query and this request; it is then left out.
    if (!XGetWindowAttributes(d, children[i], &a)) continue;
    TWindowInfo info;
    info.id = children[i];
    info.name = WindowName(d, children[i]);
    int rx = 0, ry = 0;
    Window child = 0;
    // Gives the corner inside the border, in screen coordinates, which is what cropping a
    // screenshot needs. A window at x 10 with a 2-pixel border yields 12.
    XTranslateCoordinates(d, children[i], root, 0, 0, &rx, &ry, &child);
    info.x = rx;
    info.y = ry;
    info.width = a.width;
    info.height = a.height;
    info.mapped = a.map_state == IsViewable;
    out.push_back(info);
  }
  if (children) XFree(children);
  return out;
}

std::vector<TWindowInfo> TXServer::WindowsNamed(const std::string& name) {
  std::vector<TWindowInfo> out;
  for (const TWindowInfo& w : TopWindows()) {
    if (w.mapped && w.name == name) out.push_back(w);
  }
  return out;
}

unsigned long TXServer::WaitForWindow(const std::string& name, int width, int height, int timeoutMs) {
  // Name, size and mapped state must all fit. Of several matches the last listed, the topmost, is
  // taken; 0 means the time ran out.
  unsigned long found = 0;
  WaitFor(
      [&]() {
        for (const TWindowInfo& w : WindowsNamed(name)) {
          if (w.width == width && w.height == height) found = w.id;
        }
        return found != 0;
      },
      timeoutMs);
  return found;
}

// A window that is gone, or is not a direct child of the root, counts as unmapped.
bool TXServer::IsMapped(unsigned long window) {
  for (const TWindowInfo& w : TopWindows()) {
    if (w.id == window) return w.mapped;
  }
  return false;
}

unsigned long TXServer::TransientFor(unsigned long window) {
  Window owner = 0;
  if (!display_ || !XGetTransientForHint(Dpy(display_), window, &owner)) return 0;
  return owner;
}

TCursorInfo TXServer::Cursor() {
  TCursorInfo info;
  if (!display_) return info;
  XFixesCursorImage* image = XFixesGetCursorImage(Dpy(display_));
  if (!image) return info;
  info.serial = image->cursor_serial;
  info.width = image->width;
  info.height = image->height;
  for (int i = 0; i < image->width * image->height; ++i) {
    // The top byte of the 32-bit ARGB value is alpha, so a fully transparent cursor counts 0 solid
    // pixels. The mask matters because pixels are stored as unsigned long, which may be wider.
    if ((image->pixels[i] >> 24 & 0xff) != 0) ++info.solidPixels;
  }
  XFree(image);
  return info;
}

// Sync makes sure that the server has both selections in force before this returns. Clearing
// afterwards drops older events, so the record starts here.
void TXServer::Watch() {
  if (!display_) return;
  Display* d = Dpy(display_);
  XSelectInput(d, DefaultRootWindow(d), SubstructureNotifyMask);
  XFixesSelectCursorInput(d, DefaultRootWindow(d), XFixesDisplayCursorNotifyMask);
  watching_ = true;
  Sync();
  events_.clear();
}

// Needs an open display, which Sync checks. The queue is drained even when not watching, so that
// events do not pile up in Xlib.
void TXServer::Pump() {
  Display* d = Dpy(display_);
  while (XPending(d) > 0) {
    XEvent e;
    XNextEvent(d, &e);
    if (!watching_) continue;
    if (e.type == MapNotify) {
      events_.push_back({TXEvent::kMap, e.xmap.window, 0});
    } else if (e.type == UnmapNotify) {
      events_.push_back({TXEvent::kUnmap, e.xunmap.window, 0});
    } else if (e.type == DestroyNotify) {
      events_.push_back({TXEvent::kDestroy, e.xdestroywindow.window, 0});
    } else if (e.type == fixesEventBase_ + XFixesCursorNotify) {
      const auto* c = reinterpret_cast<const XFixesCursorNotifyEvent*>(&e);
      events_.push_back({TXEvent::kCursor, 0, c->cursor_serial});
    }
  }
}

// The round trip brings in the events caused by earlier requests before Pump reads them; False
// tells XSync to keep those already queued.
void TXServer::Sync() {
  if (!display_) return;
  XSync(Dpy(display_), False);
  Pump();
}

// The swap leaves events_ empty, so each event is handed out once.
std::vector<TXEvent> TXServer::TakeEvents() {
  Sync();
  std::vector<TXEvent> out;
  out.swap(events_);
  return out;
}

// Sends the message a window manager sends for its close button. Unlike DestroyWindow, it leaves
// it to the client what to do.
void TXServer::RequestClose(unsigned long window) {
  if (!display_) return;
  Display* d = Dpy(display_);
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = window;
  e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
  e.xclient.data.l[1] = CurrentTime;
  // With an empty event mask the server delivers to the client that created the window, whatever
  // events that client selected.
  XSendEvent(d, window, False, NoEventMask, &e);
  Sync();
}

// True when the window's client lists WM_DELETE_WINDOW among the protocols it takes part in.
bool TXServer::TakesCloseRequests(unsigned long window) {
  if (!display_) return false;
  Display* d = Dpy(display_);
  Atom* protocols = nullptr;
  int count = 0;
  bool takes = false;
  if (XGetWMProtocols(d, window, &protocols, &count)) {
    const Atom del = XInternAtom(d, "WM_DELETE_WINDOW", False);
    for (int i = 0; i < count; ++i) takes = takes || protocols[i] == del;
    XFree(protocols);
  }
  return takes;
}

bool TXServer::RenderCoreFontText(const std::string& pattern, const std::string& text, std::vector<uint8_t>* bits,
                                  int* width, int* height, int* ascent) {
  // Draws the text off screen with the server's core fonts and returns one byte per pixel, 1 for
  // ink, rows top to bottom. Sizes are written whenever a font set was made, bits only on success.
  if (!display_) return false;
  Display* d = Dpy(display_);
  char** missing = nullptr;
  int missingCount = 0;
  char* fallback = nullptr;
  XFontSet fonts = XCreateFontSet(d, pattern.c_str(), &missing, &missingCount, &fallback);
  // Charsets without a font do not count as failure; their list is freed whether or not a set came
  // back.
  if (missing) XFreeStringList(missing);
  if (!fonts) return false;
  XRectangle ink{}, logical{};
  Xutf8TextExtents(fonts, text.c_str(), static_cast<int>(text.size()), &ink, &logical);
  // The logical box is measured from the baseline, with y negative above it: y -11 and height 14
  // give an ascent of 11 and 3 rows below. Drawing at that ascent puts the top of the box in row
  // 0.
  const int w = logical.width, h = logical.height, a = -logical.y;
  bool ok = w > 0 && h > 0;
  if (ok) {
    const Window root = DefaultRootWindow(d);
    const Pixmap pixmap = XCreatePixmap(d, root, static_cast<unsigned>(w), static_cast<unsigned>(h),
                                        static_cast<unsigned>(DefaultDepth(d, DefaultScreen(d))));
    GC gc = XCreateGC(d, pixmap, 0, nullptr);
    XSetForeground(d, gc, BlackPixel(d, DefaultScreen(d)));
    // A new pixmap's contents are undefined, and leftovers would count as ink below.
    XFillRectangle(d, pixmap, gc, 0, 0, static_cast<unsigned>(w), static_cast<unsigned>(h));
    XSetForeground(d, gc, WhitePixel(d, DefaultScreen(d)));
    Xutf8DrawString(d, pixmap, fonts, gc, 0, a, text.c_str(), static_cast<int>(text.size()));
    XImage* image = XGetImage(d, pixmap, 0, 0, static_cast<unsigned>(w), static_cast<unsigned>(h), AllPlanes, ZPixmap);
    ok = image != nullptr;
    if (image) {
      bits->assign(static_cast<size_t>(w) * h, 0);
      const unsigned long black = BlackPixel(d, DefaultScreen(d));
      for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) (*bits)[static_cast<size_t>(y) * w + x] = XGetPixel(image, x, y) != black;
      }
      XDestroyImage(image);
    }
    XFreeGC(d, gc);
    XFreePixmap(d, pixmap);
  }
  XFreeFontSet(d, fonts);
  *width = w;
  *height = h;
  *ascent = a;
  return ok;
}

}  // namespace e2e
