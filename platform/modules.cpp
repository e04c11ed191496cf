// The start and end of the platform's modules: each is started and stopped
// here, in order, by a direct call.
#include "platform/modules.h"

#include <cstdlib>

#include "platform/backend.h"
#include "platform/input.h"
#include "platform/internal.h"
#include "platform/mixer.h"
#include "platform/system.h"

namespace {

bool g_audioRunning = false;

void StopAudio() {
  if (!g_audioRunning) return;
  g_audioRunning = false;
  StopAudioDevice();
}

// The platform's exit step: audio shut down, display closed.
void PlatformExitStep() {
  StopAudio();
  CloseCurrentDisplay();
}

}  // namespace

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
  if (CurrentBackend() && !g_audioRunning) {
    g_audioRunning = true;
    StartAudioDevice();
  }
}

void ShutdownPlatform() {
  StopAudio();
  CloseCurrentDisplay();
  ResetGraphicsModule();
  InputReset();
  ClearExitSteps();
  SetEndProgramThrows(false);
  DropBackend();
}
