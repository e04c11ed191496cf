// OpenGL entry points beyond version 1.1, loaded through SDL once a context
// is current. The 1.1 ones come straight from libGL.
#pragma once

#include <SDL_opengl.h>
#include <SDL_opengl_glext.h>

#include <string>

#define VELMORA_GL_FUNCTIONS(X)                                  \
  X(PFNGLCREATESHADERPROC, glCreateShader)                       \
  X(PFNGLSHADERSOURCEPROC, glShaderSource)                       \
  X(PFNGLCOMPILESHADERPROC, glCompileShader)                     \
  X(PFNGLGETSHADERIVPROC, glGetShaderiv)                         \
  X(PFNGLGETSHADERINFOLOGPROC, glGetShaderInfoLog)               \
  X(PFNGLDELETESHADERPROC, glDeleteShader)                       \
  X(PFNGLCREATEPROGRAMPROC, glCreateProgram)                     \
  X(PFNGLATTACHSHADERPROC, glAttachShader)                       \
  X(PFNGLBINDATTRIBLOCATIONPROC, glBindAttribLocation)           \
  X(PFNGLLINKPROGRAMPROC, glLinkProgram)                         \
  X(PFNGLGETPROGRAMIVPROC, glGetProgramiv)                       \
  X(PFNGLGETPROGRAMINFOLOGPROC, glGetProgramInfoLog)             \
  X(PFNGLDELETEPROGRAMPROC, glDeleteProgram)                     \
  X(PFNGLUSEPROGRAMPROC, glUseProgram)                           \
  X(PFNGLGETUNIFORMLOCATIONPROC, glGetUniformLocation)           \
  X(PFNGLUNIFORM1IPROC, glUniform1i)                             \
  X(PFNGLUNIFORM1FPROC, glUniform1f)                             \
  X(PFNGLUNIFORM2FPROC, glUniform2f)                             \
  X(PFNGLGENBUFFERSPROC, glGenBuffers)                           \
  X(PFNGLBINDBUFFERPROC, glBindBuffer)                           \
  X(PFNGLBUFFERDATAPROC, glBufferData)                           \
  X(PFNGLDELETEBUFFERSPROC, glDeleteBuffers)                     \
  X(PFNGLENABLEVERTEXATTRIBARRAYPROC, glEnableVertexAttribArray) \
  X(PFNGLVERTEXATTRIBPOINTERPROC, glVertexAttribPointer)         \
  X(PFNGLACTIVETEXTUREPROC, glActiveTexture)

// Present where the driver has them (GL 3.0 or ARB_framebuffer_object);
// without them a scaled full screen is drawn through the viewport instead.
#define VELMORA_GL_OPTIONAL_FUNCTIONS(X)                         \
  X(PFNGLGENFRAMEBUFFERSPROC, glGenFramebuffers)                 \
  X(PFNGLBINDFRAMEBUFFERPROC, glBindFramebuffer)                 \
  X(PFNGLFRAMEBUFFERTEXTURE2DPROC, glFramebufferTexture2D)       \
  X(PFNGLCHECKFRAMEBUFFERSTATUSPROC, glCheckFramebufferStatus)   \
  X(PFNGLDELETEFRAMEBUFFERSPROC, glDeleteFramebuffers)

struct TGlFunctions {
#define VELMORA_GL_DECLARE(type, name) type name = nullptr;
  VELMORA_GL_FUNCTIONS(VELMORA_GL_DECLARE)
  VELMORA_GL_OPTIONAL_FUNCTIONS(VELMORA_GL_DECLARE)
#undef VELMORA_GL_DECLARE

  // Loads every entry point for the current context. false (with the name
  // of the first one missing) when a required one is absent.
  bool Load(std::string* error);
  bool HasFramebuffers() const { return glGenFramebuffers != nullptr; }
};
