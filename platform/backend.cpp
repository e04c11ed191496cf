// The installed backend and the start and end of the platform's modules.
#include "platform/backend.h"

#include <cstdlib>

#include "platform/input.h"
#include "platform/internal.h"
#include "platform/system.h"

namespace {

std::unique_ptr<TBackend> g_backend;
void (*g_audioStart)() = nullptr;
void (*g_audioStop)() = nullptr;
bool g_audioRunning = false;

void StopAudio() {
  if (!g_audioRunning) return;
  g_audioRunning = false;
  if (g_audioStop) {
    g_audioStop();
  } else if (g_backend) {
    g_backend->CloseAudio();
  }
}

// The platform's exit step: audio shut down, display closed.
void PlatformExitStep() {
  StopAudio();
  CloseCurrentDisplay();
}

}  // namespace

void InstallBackend(std::unique_ptr<TBackend> backend) {
  if (g_backend) ShutdownPlatform();
  g_backend = std::move(backend);
}

TBackend* CurrentBackend() { return g_backend.get(); }

void SetAudioModuleHooks(void (*start)(), void (*stop)()) {
  g_audioStart = start;
  g_audioStop = stop;
}

void StartPlatformModules() {
  // However the process ends (EndProgram, a library's exit(), a return from
  // main), the audio device stops and its voices go before the statics they
  // use are destroyed: handlers registered now run before the destructors of
  // everything constructed before main.
  static const bool stopAtExit = (std::atexit(&StopAudio), true);
  (void)stopAtExit;
  ResetRandomGenerator();
  InputReset();
  AddExitStep(&PlatformExitStep);
  if (g_backend && !g_audioRunning) {
    g_audioRunning = true;
    if (g_audioStart) g_audioStart();
  }
}

void ShutdownPlatform() {
  StopAudio();
  CloseCurrentDisplay();
  ResetGraphicsModule();
  InputReset();
  ClearExitSteps();
  SetEndProgramThrows(false);
  g_backend.reset();
}
