/*
 * Fills the table of entry points by expanding the two function lists: a missing required one ends
 * the load with its name, a missing optional one just stays null.
 */
#include "platform/sdl/GlFunctions.h"

#include <SDL.h>

bool TGlFunctions::Load(std::string* error) {
#define VELMORA_GL_LOAD(type, name)                                       \
  name = reinterpret_cast<type>(SDL_GL_GetProcAddress(#name));            \
  if (!name) {                                                            \
    *error = "the OpenGL driver lacks " #name " (OpenGL 2.0 is needed)"; \
    return false;                                                         \
  }
  VELMORA_GL_FUNCTIONS(VELMORA_GL_LOAD)
#undef VELMORA_GL_LOAD

#define VELMORA_GL_LOAD_OPTIONAL(type, name) name = reinterpret_cast<type>(SDL_GL_GetProcAddress(#name));
  VELMORA_GL_OPTIONAL_FUNCTIONS(VELMORA_GL_LOAD_OPTIONAL)
#undef VELMORA_GL_LOAD_OPTIONAL
  if (!(glGenFramebuffers && glBindFramebuffer && glFramebufferTexture2D && glCheckFramebufferStatus &&
        glDeleteFramebuffers)) {
    // HasFramebuffers looks at this pointer alone, so clearing it turns the feature off when one
    // of the five is missing.
    glGenFramebuffers = nullptr;
  }
  return true;
}
