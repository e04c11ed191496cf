// The velmora executable: the real SDL2/OpenGL backend under the game.
#include "platform/backend.h"
#include "platform/sdl/SdlBackend.h"
#include "shell/ProgramMain.h"

int main() {
  InstallBackend(CreateSdlBackend());
  ProgramMain();
}
