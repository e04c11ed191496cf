// Hooks between the platform's own modules (not for game code): resets used
// by ShutdownPlatform and the exit step.
#pragma once

void ClearExitSteps();
// Forgets the display, the driver and the drawing state.
void ResetGraphicsModule();
// Closes the open display, if any (exit step and shutdown).
void CloseCurrentDisplay();
