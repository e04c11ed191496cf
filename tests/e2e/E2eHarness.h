// What the end-to-end tests need to play the real executable as a person
// does: an X server of their own (Xvfb on a display number it picks
// itself), child processes with a clean environment, xdotool for the mouse
// and the keyboard, screenshots of the whole screen through ImageMagick's
// `import`, and a direct X connection for what no tool shows reliably: the
// top-level windows and their captions, the displayed pointer, the order in
// which the server saw things happen, and the close request a window
// manager sends when its close box is clicked.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace e2e {

// Milliseconds on a monotonic clock.
int64_t NowMs();
void SleepMs(int ms);
// Polls `done` every 20 ms until it holds or `timeoutMs` passed.
bool WaitFor(const std::function<bool()>& done, int timeoutMs);

// A child process. Its standard output and error go to files of their own.
class TProcess {
 public:
  // env: "NAME=value" entries added to (or replacing in) a minimal
  // environment of PATH, HOME and LANG.
  TProcess(const std::vector<std::string>& argv, const std::vector<std::string>& env);
  ~TProcess();  // ends the child if it still runs (SIGKILL) and removes its output file
  TProcess(const TProcess&) = delete;
  TProcess& operator=(const TProcess&) = delete;

  bool Started() const { return pid_ > 0; }
  pid_t Pid() const { return pid_; }
  // Has it ended? Reaps it then.
  bool Ended();
  // Waits up to timeoutMs; true when it ended within them.
  bool Wait(int timeoutMs);
  // Exit code (128 + signal when a signal ended it); -1 while running.
  int ExitCode() const { return exitCode_; }
  // When the ending was seen, on NowMs()'s clock.
  int64_t EndedAtMs() const { return endedAtMs_; }
  std::string Output() const;  // standard output
  std::string Errors() const;  // standard error (the libraries' chatter)
  void Kill();

 private:
  pid_t pid_ = -1;
  int exitCode_ = -1;
  int64_t endedAtMs_ = -1;
  std::string outputPath_, errorPath_;
};

// Runs a tool to its end (at most timeoutMs) and returns its exit code
// (-1 on a timeout); its standard output in *out.
int RunTool(const std::vector<std::string>& argv, const std::vector<std::string>& env, std::string* out = nullptr,
            int timeoutMs = 30000);

// An RGB picture, rows top to bottom.
struct TShot {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
  bool Empty() const { return width == 0; }
  uint32_t At(int x, int y) const {  // 0xRRGGBB; 0xff000000 outside
    if (x < 0 || y < 0 || x >= width || y >= height) return 0xff000000u;
    const uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
    return static_cast<uint32_t>(p[0]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[2];
  }
  TShot Crop(int x, int y, int w, int h) const;
  void SavePpm(const std::string& path) const;
};

constexpr uint32_t Rgb(int r, int g, int b) { return static_cast<uint32_t>(r << 16 | g << 8 | b); }
inline int Red(uint32_t c) { return static_cast<int>(c >> 16 & 255); }
inline int Green(uint32_t c) { return static_cast<int>(c >> 8 & 255); }
inline int Blue(uint32_t c) { return static_cast<int>(c & 255); }
// Largest difference of one channel.
int ChannelDistance(uint32_t a, uint32_t b);

struct TWindowInfo {
  unsigned long id = 0;
  std::string name;  // _NET_WM_NAME, else WM_NAME
  int x = 0, y = 0, width = 0, height = 0;  // on the root window
  bool mapped = false;
};

// What the server reported, in the order it happened.
struct TXEvent {
  enum Kind { kMap, kUnmap, kDestroy, kCursor } kind;
  unsigned long window = 0;     // map, unmap, destroy
  unsigned long cursorSerial = 0;  // cursor
};

struct TCursorInfo {
  unsigned long serial = 0;
  int width = 0, height = 0;
  int solidPixels = 0;  // pixels with any alpha: 0 for a hidden pointer
};

// An Xvfb of the test's own and a connection to it.
class TXServer {
 public:
  // screen: Xvfb's -screen 0 argument, e.g. "1024x768x24".
  explicit TXServer(const std::string& screen = "1024x768x24");
  ~TXServer();
  TXServer(const TXServer&) = delete;
  TXServer& operator=(const TXServer&) = delete;

  bool Ready() const { return display_ != nullptr; }
  // Ends the server (as when the X session ends), this connection first.
  void Stop();
  const std::string& DisplayName() const { return name_; }  // ":N"
  // The environment that puts a child on this server.
  std::vector<std::string> Env(const std::vector<std::string>& more = {}) const;

  // xdotool on this server; false when it failed.
  bool Xdotool(const std::vector<std::string>& args);
  // The whole screen, through `import -window root`.
  TShot Screenshot();

  std::vector<TWindowInfo> TopWindows();
  // Mapped top-level windows with this caption.
  std::vector<TWindowInfo> WindowsNamed(const std::string& name);
  // Waits for exactly one mapped window of this caption and size; 0 if none came.
  unsigned long WaitForWindow(const std::string& name, int width, int height, int timeoutMs);
  bool IsMapped(unsigned long window);
  // The window a dialog belongs to (WM_TRANSIENT_FOR), or 0.
  unsigned long TransientFor(unsigned long window);

  // The pointer as the screen shows it now.
  TCursorInfo Cursor();
  // From now on: maps, unmaps and destructions of top-level windows, and
  // every change of the displayed pointer.
  void Watch();
  // Everything reported since the last call.
  std::vector<TXEvent> TakeEvents();

  // What a window manager does when the close box is clicked: a
  // WM_DELETE_WINDOW request in a WM_PROTOCOLS client message.
  void RequestClose(unsigned long window);
  // What another client can do to a window: destroy it, or end the
  // connection of the client that made it.
  void DestroyWindow(unsigned long window);
  void KillClient(unsigned long window);
  // Does the window take that request (instead of being killed)?
  bool TakesCloseRequests(unsigned long window);
  // Glyph bits of a text drawn with an X core font set (row-major, 1 = ink),
  // for reading what a window drew with that font.
  bool RenderCoreFontText(const std::string& pattern, const std::string& text, std::vector<uint8_t>* bits, int* width,
                          int* height, int* ascent);

 private:
  void Sync();
  void Pump();

  pid_t server_ = -1;
  std::string name_;
  void* display_ = nullptr;  // Display*
  int fixesEventBase_ = 0;
  bool watching_ = false;
  std::vector<TXEvent> events_;
};

}  // namespace e2e
