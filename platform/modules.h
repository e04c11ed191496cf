// The start and end of the platform's modules, around the installed backend.
#pragma once

// Starts the platform's modules once, after the backend is installed: the
// audio device (PlatformMixer) where there is one, the random generator in
// its fixed start state, the exit steps. No display opens here.
void StartPlatformModules();
// Drops the backend and every platform state (tests between cases). The
// registry of embedded files is kept.
void ShutdownPlatform();
