// Hooks between the platform's own modules (not for game code): resets used
// by ShutdownPlatform and the exit step.
#pragma once

void ClearExitSteps();
// Forgets the display, the driver and the drawing state.
void ResetGraphicsModule();
// Destroys the installed backend (the last step of ShutdownPlatform).
void DropBackend();
// Closes the open display, if any (exit step and shutdown).
void CloseCurrentDisplay();
// The end of the process without EndProgram's test hook (from places
// that cannot unwind, such as a library's callback): exit steps, then exit.
[[noreturn]] void EndProcess(int exitCode);
