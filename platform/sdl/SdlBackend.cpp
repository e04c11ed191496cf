// TSdlBackend. Implements the whole device contract over SDL2: displays,
// present with pacing, input events, the audio device (opened on a thread of
// its own), notices as message boxes. Leaves to its neighbours: the drawing
// (TGlRenderer), the pacing arithmetic (FramePacer), the picture's place on
// the screen (Letterbox), key codes (KeyMap), a lost X display
// (XDisplayWatch).
#include "platform/sdl/SdlBackend.h"

#include <SDL.h>
#include <alsa/asoundlib.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "platform/input.h"
#include "platform/internal.h"
#include "platform/mixer.h"
#include "platform/sdl/FramePacer.h"
#include "platform/sdl/GlRenderer.h"
#include "platform/sdl/KeyMap.h"
#include "platform/sdl/XDisplayWatch.h"
#include "platform/system.h"

namespace {

constexpr int kAudioBufferFrames = 1024;

// Display generations count across every backend of the process: an image
// keeps its texture tag longer than any one backend lives.
uint64_t g_lastGeneration = 0;
// Presents measured before deciding whether vsync really holds the loop back.
constexpr int kVsyncSamples = 8;

// Set once the display is gone: from then on nothing touches the window,
// the GL context or the X connection again.
bool g_displayLost = false;

// From inside Xlib (see XDisplayWatch.h): the one line, then the program's
// end in order (the audio device stops first).
void OnDisplayLost(const char* reason) {
  g_displayLost = true;
  WriteConsoleLine(std::string("The display was lost: ") + reason);
  EndProcess(1);
}

// ALSA's library reports every failed probe on standard error; where there
// is no sound card that is only noise (the game runs silently).
void SilentAlsaError(const char*, int, const char*, int, const char*, ...) {}

// SDL's stand-in drivers show nothing; only a user who names one gets one.
bool ShowsNothing(const char* driver) {
  return driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
}
bool VideoDriverChosen() {
  const char* chosen = SDL_GetHint(SDL_HINT_VIDEODRIVER);
  return chosen && *chosen;
}
// Mesa's software driver starts one rasteriser thread per core by default;
// for a 640 x 480 picture waking them all costs more than it gains (one
// thread: about a third less processor for the same frames, measured with
// bench/cpu_x11.py). A full screen the picture is scaled onto has several
// times the pixels, and one thread no longer keeps 60 Hz there (1920 x
// 1080: 37 frames a second with one, 61 with four): one thread for every
// 640 x 480 pixels of the screen, at most four. Only that driver reads the
// variable, and a count the user set stays.
constexpr int kMaxSoftwareRendererThreads = 4;
int SoftwareRendererThreadsFor(int64_t screenPixels) {
  const int64_t perThread = 640 * 480;
  const int64_t threads = (std::max<int64_t>(screenPixels, 1) + perThread - 1) / perThread;
  return static_cast<int>(std::min<int64_t>(threads, kMaxSoftwareRendererThreads));
}

void AudioCallback(void* userdata, Uint8* stream, int bytes) {
  static_cast<TMixer*>(userdata)->Mix(reinterpret_cast<int16_t*>(stream), bytes / 4);
}

int MouseButtonOf(Uint8 sdlButton) {
  switch (sdlButton) {
    case SDL_BUTTON_LEFT: return 1;
    case SDL_BUTTON_RIGHT: return 2;
    case SDL_BUTTON_MIDDLE: return 3;
    default: return 0;
  }
}

class TSdlBackend : public TBackend {
 public:
  TSdlBackend() {
    // Ctrl+C in a terminal still ends the process; only the window's close
    // requests are ignored.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // A click that focuses the window counts as a click.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    snd_lib_error_set_handler(&SilentAlsaError);
    // Ready before the audio device opens on a thread of its own, which
    // then touches no subsystem count of SDL's.
    SDL_InitSubSystem(SDL_INIT_EVENTS);
    // Before any GL context exists: the driver reads it when it starts.
    if (!std::getenv("LP_NUM_THREADS")) {
      rendererThreads_ = 1;
      setenv("LP_NUM_THREADS", "1", 0);
    }
  }

  ~TSdlBackend() override {
    CloseAudio();
    CloseDisplay();
    // A lost display's connection is dead or unusable: SDL's own closing
    // would touch it.
    if (g_displayLost) return;
    if (videoReady_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    SDL_Quit();
  }

  std::string Name() const override { return "sdl"; }

  int32_t Milliseconds() override { return RealMillisecondClock(); }

  // ------------------------------------------------------------- display

  bool OpenDisplay(int width, int height, int depth, int hertz, int flags, const std::string& title,
                   std::string* error) override {
    (void)flags;
    CloseDisplay();
    if (!videoReady_ && !StartVideo(error)) return false;

    Uint32 windowFlags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN;
    int x = SDL_WINDOWPOS_CENTERED, y = SDL_WINDOWPOS_CENTERED, w = width, h = height;
    SDL_DisplayMode mode{};
    bool switchMode = false, coverDesktop = false;
    int64_t screenPixels = int64_t{width} * height;
    if (depth != 0) {
      // A real mode of the picture's size where the display has one;
      // otherwise the desktop's own mode and the picture scaled into it.
      SDL_DisplayMode want{};
      want.format = depth == 16 ? SDL_PIXELFORMAT_RGB565 : 0;
      want.w = width;
      want.h = height;
      want.refresh_rate = hertz;
      switchMode = SDL_GetClosestDisplayMode(0, &want, &mode) && mode.w == width && mode.h == height;
      SDL_Rect bounds{};
      if (switchMode) {
        windowFlags |= SDL_WINDOW_FULLSCREEN;
      } else if (SDL_GetDisplayBounds(0, &bounds) == 0 && bounds.w > 0 && bounds.h > 0) {
        // Placed over the whole screen already, so that it covers it even
        // where no window manager acts on the full-screen request.
        x = bounds.x;
        y = bounds.y;
        w = bounds.w;
        h = bounds.h;
        windowFlags |= SDL_WINDOW_BORDERLESS;
        coverDesktop = true;
        screenPixels = int64_t{w} * h;
      } else {
        windowFlags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
        SDL_DisplayMode desktop{};
        if (SDL_GetDesktopDisplayMode(0, &desktop) == 0) screenPixels = int64_t{desktop.w} * desktop.h;
      }
    }
    if (!MatchSoftwareRendererThreads(screenPixels, error)) return false;
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    if (depth == 16) {
      SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 5);
      SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 6);
      SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 5);
    }
    window_ = SDL_CreateWindow(title.c_str(), x, y, w, h, windowFlags);
    if (!window_) {
      *error = std::string("the window cannot be opened (") + SDL_GetError() + ")";
      return false;
    }
    if (switchMode) SDL_SetWindowDisplayMode(window_, &mode);
    if (coverDesktop) SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
    context_ = SDL_GL_CreateContext(window_);
    if (!context_) {
      *error = std::string("no OpenGL context (") + SDL_GetError() + ")";
      DestroyWindow();
      return false;
    }
    SDL_GL_MakeCurrent(window_, context_);
    if (const GLubyte* renderer = glGetString(GL_RENDERER)) {
      softwareGl_ = std::strstr(reinterpret_cast<const char*>(renderer), "llvmpipe") != nullptr;
    }
    WatchXWindow(window_);
    SDL_ShowWindow(window_);
    SDL_RaiseWindow(window_);

    int dw = 0, dh = 0;
    SDL_GL_GetDrawableSize(window_, &dw, &dh);
    if (dw <= 0 || dh <= 0) {
      dw = width;
      dh = height;
    }
    generation_ = ++g_lastGeneration;
    if (!renderer_.Init(width, height, dw, dh, generation_, error)) {
      renderer_.Shutdown();
      DestroyWindow();
      return false;
    }
    width_ = width;
    height_ = height;
    drawableWidth_ = dw;
    drawableHeight_ = dh;
    shownDrawableWidth_ = dw;
    shownDrawableHeight_ = dh;

    pacer_.Start(hertz);
    vsyncAvailable_ = SDL_GL_SetSwapInterval(1) == 0;
    swapInterval_ = vsyncAvailable_ ? 1 : 0;
    vsyncSamples_ = 0;
    vsyncFast_ = 0;
    lastSwap_ = 0;
    softwareForVsync_ = !vsyncAvailable_;

    SDL_ShowCursor(pointerVisible_ ? SDL_ENABLE : SDL_DISABLE);
    // A fresh display shows black until its first frame.
    renderer_.Clear(0, 0, 0);
    renderer_.ComposeFrame();
    SDL_GL_SwapWindow(window_);
    renderer_.FrameShown();
    lastSwapAt_ = TFramePacer::Now();
    pacedSinceSwap_ = false;
    renderer_.Clear(0, 0, 0);
    renderer_.TakeStats();

    PumpEvents();
    int mx = 0, my = 0;
    if (SDL_GetMouseFocus() == window_) {
      SDL_GetMouseState(&mx, &my);
      MovePointer(mx, my);
    }
    return true;
  }

  void CloseDisplay() override {
    if (!window_) return;
    if (g_displayLost) {
      // The context is still current; the window is gone.
      renderer_.Shutdown();
      window_ = nullptr;
      context_ = nullptr;
      InputReleaseAll();
      return;
    }
    WatchXWindow(nullptr);
    SDL_GL_MakeCurrent(window_, context_);
    renderer_.Shutdown();
    DestroyWindow();
    InputReleaseAll();
  }

  void Present(int sync) override {
    if (!window_) {
      PumpEvents();
      return;
    }
    int dw = 0, dh = 0;
    SDL_GL_GetDrawableSize(window_, &dw, &dh);
    if (dw != shownDrawableWidth_ || dh != shownDrawableHeight_) {
      renderer_.Invalidate();
      shownDrawableWidth_ = dw;
      shownDrawableHeight_ = dh;
    }
    if (renderer_.FrameUnchanged()) {
      // The screen already shows this frame. Where the swap would have
      // waited for the display, the pacer waits from the last swap instead.
      renderer_.SkipFrame();
      if (sync == 1 && !softwareForVsync_) {
        if (!pacedSinceSwap_) pacer_.StartAt(pacer_.Hertz(), lastSwapAt_);
        pacedSinceSwap_ = true;
        pacer_.Wait();
      }
    } else {
      renderer_.ComposeFrame();
      const int interval = sync == 1 && vsyncAvailable_ ? 1 : 0;
      if (interval != swapInterval_) {
        SDL_GL_SetSwapInterval(interval);
        swapInterval_ = interval;
      }
      SDL_GL_SwapWindow(window_);
      renderer_.FrameShown();
      lastSwapAt_ = TFramePacer::Now();
      pacedSinceSwap_ = false;
      if (sync == 1 && !softwareForVsync_) WatchVsync();
    }
    // Sleeping after the swap keeps the intervals between presents even.
    if (sync == -1 || (sync == 1 && softwareForVsync_)) pacer_.Wait();
    PumpEvents();
  }

  void PumpEvents() override {
    if (!videoReady_) return;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
      switch (e.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP:
          if (e.key.repeat) break;
          if (int key = VirtualKeyOf(e.key.keysym.scancode)) InputKeyEvent(key, e.type == SDL_KEYDOWN);
          break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
          MovePointer(e.button.x, e.button.y);
          if (int button = MouseButtonOf(e.button.button)) {
            InputMouseButtonEvent(button, e.type == SDL_MOUSEBUTTONDOWN);
          }
          break;
        case SDL_MOUSEMOTION:
          MovePointer(e.motion.x, e.motion.y);
          break;
        case SDL_WINDOWEVENT:
          if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) InputReleaseAll();
          // The window's old contents may be gone: the next frame is drawn
          // even if it equals the last.
          if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SHOWN ||
              e.window.event == SDL_WINDOWEVENT_RESTORED || e.window.event == SDL_WINDOWEVENT_MAXIMIZED ||
              e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_RESIZED) {
            if (window_) renderer_.Invalidate();
          }
          // The close box does nothing: the game ends by its own rules.
          break;
        case SDL_QUIT:  // likewise
        default:
          break;
      }
    }
  }

  void Clear(uint8_t red, uint8_t green, uint8_t blue) override { renderer_.Clear(red, green, blue); }
  void FillRect(const TDrawState& state, float x, float y, float width, float height) override {
    renderer_.FillRect(state, x, y, width, height);
  }
  void DrawLine(const TDrawState& state, float x1, float y1, float x2, float y2, int lastPixel) override {
    renderer_.DrawLine(state, x1, y1, x2, y2, lastPixel);
  }
  void DrawImage(const TDrawState& state, const TImage& image, int frame, float x, float y) override {
    renderer_.DrawImage(state, image, frame, x, y);
  }
  void DrawText(const TDrawState& state, const std::string& text, float x, float y) override {
    renderer_.DrawText(state, text, x, y);
  }

  void SetPointerVisible(bool visible) override {
    pointerVisible_ = visible;
    if (videoReady_) SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
  }

  uint64_t Generation() const override { return generation_; }

  // --------------------------------------------------------------- audio

  bool OpenAudio(TMixer* mixer) override {
    if (!mixer) return false;
    if (audioDevice_) return mixer == mixer_;
    // SDL_AudioInit rather than a subsystem count: this runs beside the
    // start-up, whose video start counts subsystems on the main thread.
    if (SDL_AudioInit(nullptr) != 0) return false;
    SDL_AudioSpec want{};
    want.freq = kMixRate;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = kAudioBufferFrames;
    want.callback = AudioCallback;
    want.userdata = mixer;
    SDL_AudioSpec have{};
    audioDevice_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (!audioDevice_) {
      SDL_AudioQuit();
      return false;
    }
    audioBufferFrames_ = have.samples;
    mixer_ = mixer;
    mixer_->SetDeviceActive(true);
    SDL_PauseAudioDevice(audioDevice_, 0);
    return true;
  }

  void CloseAudio() override {
    if (audioDevice_) {
      SDL_CloseAudioDevice(audioDevice_);
      audioDevice_ = 0;
      audioBufferFrames_ = 0;
      SDL_AudioQuit();
    }
    if (mixer_) {
      mixer_->SetDeviceActive(false);
      mixer_->Clear();
      mixer_ = nullptr;
    }
  }

  // Probing for a device can take a tenth of a second where there is none.
  bool OpensAudioInBackground() const override { return true; }

  void LockAudio() override {
    if (audioDevice_) SDL_LockAudioDevice(audioDevice_);
  }
  void UnlockAudio() override {
    if (audioDevice_) SDL_UnlockAudioDevice(audioDevice_);
  }

  // -------------------------------------------------------------- notice

  void ShowNotice(const std::string& title, const std::string& text, int serious) override {
    const Uint32 icon = serious ? SDL_MESSAGEBOX_ERROR : SDL_MESSAGEBOX_INFORMATION;
    if (SDL_ShowSimpleMessageBox(icon, title.c_str(), text.c_str(), window_) != 0) {
      // No way to show a box (no display): the text still reaches the player.
      WriteConsoleLine(text);
    }
  }

  // ------------------------------------------------------ test access

  TGlRenderer* Renderer() { return window_ ? &renderer_ : nullptr; }

  TSdlDisplayInfo Info() const {
    TSdlDisplayInfo info;
    info.open = window_ != nullptr;
    info.audioBufferFrames = audioBufferFrames_;
    if (!window_) return info;
    info.pictureWidth = width_;
    info.pictureHeight = height_;
    info.drawableWidth = drawableWidth_;
    info.drawableHeight = drawableHeight_;
    const TLetterbox& box = renderer_.Letterbox();
    info.boxX = box.x;
    info.boxY = box.y;
    info.boxWidth = box.width;
    info.boxHeight = box.height;
    info.softwarePacing = softwareForVsync_;
    return info;
  }

 private:
  bool StartVideo(std::string* error) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
      *error = std::string("no display available (") + SDL_GetError() + ")";
      return false;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    if (ShowsNothing(driver) && !VideoDriverChosen()) {
      *error = std::string("no display available (SDL found only its ") + driver + " driver, which shows nothing)";
      SDL_QuitSubSystem(SDL_INIT_VIDEO);
      return false;
    }
    videoReady_ = true;
    WatchXDisplay(&OnDisplayLost);
    return true;
  }

  // The software driver takes its thread count once per connection to the
  // display: a display that needs another count gets a new connection.
  bool MatchSoftwareRendererThreads(int64_t screenPixels, std::string* error) {
    if (!softwareGl_ || rendererThreads_ == 0) return true;
    const int threads = SoftwareRendererThreadsFor(screenPixels);
    if (threads == rendererThreads_) return true;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    videoReady_ = false;
    setenv("LP_NUM_THREADS", std::to_string(threads).c_str(), 1);
    rendererThreads_ = threads;
    return StartVideo(error);
  }

  void DestroyWindow() {
    if (context_) SDL_GL_DeleteContext(context_);
    if (window_) SDL_DestroyWindow(window_);
    context_ = nullptr;
    window_ = nullptr;
  }

  // Window coordinates to picture pixels.
  void MovePointer(int x, int y) {
    if (!window_) return;
    int ww = 0, wh = 0;
    SDL_GetWindowSize(window_, &ww, &wh);
    if (ww > 0 && wh > 0 && (ww != drawableWidth_ || wh != drawableHeight_)) {
      x = static_cast<int>(static_cast<int64_t>(x) * drawableWidth_ / ww);
      y = static_cast<int>(static_cast<int64_t>(y) * drawableHeight_ / wh);
    }
    const TLetterbox& box = renderer_.Letterbox();
    if (!box.IsIdentity(width_, height_)) box.ToPicture(width_, height_, x, y, &x, &y);
    InputPointerMoved(x, y);
  }

  // A driver may accept a swap interval and still not wait for the
  // display (Xvfb, some compositors): if the loop runs faster than the
  // display's hertz, pace it in software from then on.
  void WatchVsync() {
    const int64_t now = TFramePacer::Now();
    if (lastSwap_ != 0) {
      const int64_t period = 1000000000LL / pacer_.Hertz();
      if (now - lastSwap_ < period * 9 / 10) ++vsyncFast_;
      if (++vsyncSamples_ == kVsyncSamples) {
        if (vsyncFast_ > kVsyncSamples / 2) {
          softwareForVsync_ = true;
          pacer_.Start(pacer_.Hertz());
        }
        vsyncSamples_ = vsyncFast_ = 0;
      }
    }
    lastSwap_ = now;
  }

  bool videoReady_ = false;
  SDL_Window* window_ = nullptr;
  SDL_GLContext context_ = nullptr;
  TGlRenderer renderer_;
  uint64_t generation_ = 0;
  int width_ = 0, height_ = 0, drawableWidth_ = 0, drawableHeight_ = 0;
  bool pointerVisible_ = true;
  bool softwareGl_ = false;  // the last context was Mesa's llvmpipe
  int rendererThreads_ = 0;  // the count we set for it; 0: the user's own

  TFramePacer pacer_;
  bool vsyncAvailable_ = false;
  bool softwareForVsync_ = true;
  int swapInterval_ = -2;
  int vsyncSamples_ = 0, vsyncFast_ = 0;
  int64_t lastSwap_ = 0;
  int64_t lastSwapAt_ = 0;       // when the last frame was swapped in
  bool pacedSinceSwap_ = false;  // frames skipped since, paced by the pacer
  int shownDrawableWidth_ = 0, shownDrawableHeight_ = 0;

  SDL_AudioDeviceID audioDevice_ = 0;
  std::atomic<int> audioBufferFrames_{0};  // read by tests while the device opens
  TMixer* mixer_ = nullptr;
};

TSdlBackend* InstalledSdl() { return dynamic_cast<TSdlBackend*>(CurrentBackend()); }

}  // namespace

std::unique_ptr<TBackend> CreateSdlBackend() { return std::make_unique<TSdlBackend>(); }

bool SdlReadPicture(std::vector<uint8_t>* rgba, int* width, int* height) {
  TSdlBackend* sdl = InstalledSdl();
  TGlRenderer* r = sdl ? sdl->Renderer() : nullptr;
  if (!r || !r->ReadPicture(rgba)) return false;
  const TSdlDisplayInfo info = sdl->Info();
  if (width) *width = info.pictureWidth;
  if (height) *height = info.pictureHeight;
  return true;
}

bool SdlReadScreen(std::vector<uint8_t>* rgba, int* width, int* height) {
  TSdlBackend* sdl = InstalledSdl();
  TGlRenderer* r = sdl ? sdl->Renderer() : nullptr;
  if (!r) return false;
  r->ComposeFrame();
  return r->ReadDrawable(rgba, width, height);
}

TSdlFrameStats SdlTakeFrameStats() {
  TSdlBackend* sdl = InstalledSdl();
  TGlRenderer* r = sdl ? sdl->Renderer() : nullptr;
  return r ? r->TakeStats() : TSdlFrameStats();
}

TSdlDisplayInfo SdlDisplayInfo() {
  TSdlBackend* sdl = InstalledSdl();
  return sdl ? sdl->Info() : TSdlDisplayInfo();
}

void SdlSetBatching(bool on) {
  TSdlBackend* sdl = InstalledSdl();
  if (TGlRenderer* r = sdl ? sdl->Renderer() : nullptr) r->SetBatching(on);
}

void SdlSetDriverTiming(bool on) {
  TSdlBackend* sdl = InstalledSdl();
  if (TGlRenderer* r = sdl ? sdl->Renderer() : nullptr) r->SetDriverTiming(on);
}

void SdlFlushDrawing() {
  TSdlBackend* sdl = InstalledSdl();
  if (TGlRenderer* r = sdl ? sdl->Renderer() : nullptr) r->Flush();
}

void SdlFinishDrawing() {
  TSdlBackend* sdl = InstalledSdl();
  if (TGlRenderer* r = sdl ? sdl->Renderer() : nullptr) {
    r->Flush();
    glFinish();
  }
}
