// The OpenGL ES 3.0 entry points the renderer calls, loaded through a
// function that the front end supplies (SDL_GL_GetProcAddress on desktop),
// so that this folder needs no window library. Only what GLES 3.0, WebGL2
// and desktop GL 3.3 core have in common is listed.
#pragma once

#include <GLES3/gl3.h>

#include <string>

namespace lajur::gl {

using ProcLoader = void* (*)(const char* name);

// clang-format off
#define LAJUR_GL_FUNCTIONS(X) \
  X(glActiveTexture) X(glAttachShader) X(glBindAttribLocation) X(glBindBuffer) X(glBindTexture) \
  X(glBindVertexArray) X(glBlendFunc) X(glBufferData) X(glClear) X(glClearColor) X(glCompileShader) \
  X(glCreateProgram) X(glCreateShader) X(glDeleteBuffers) X(glDeleteProgram) X(glDeleteShader) \
  X(glDeleteTextures) X(glDeleteVertexArrays) X(glDepthFunc) X(glDepthMask) X(glDisable) X(glDrawArrays) \
  X(glEnable) X(glEnableVertexAttribArray) X(glFinish) X(glGenBuffers) X(glGenTextures) \
  X(glGenVertexArrays) X(glGenerateMipmap) X(glGetError) X(glGetIntegerv) X(glGetProgramInfoLog) \
  X(glGetProgramiv) X(glGetShaderInfoLog) X(glGetShaderiv) X(glGetString) X(glGetUniformLocation) \
  X(glLinkProgram) X(glPixelStorei) X(glReadPixels) X(glScissor) X(glShaderSource) X(glTexImage2D) \
  X(glTexParameteri) X(glUniform1f) X(glUniform1i) X(glUniformMatrix4fv) X(glUseProgram) \
  X(glVertexAttribPointer) X(glViewport)
// clang-format on

struct Functions {
#define LAJUR_GL_POINTER(name) decltype(&::name) name = nullptr;
  LAJUR_GL_FUNCTIONS(LAJUR_GL_POINTER)
#undef LAJUR_GL_POINTER

  // Fills every pointer; false with the first missing name in *missing.
  bool load(ProcLoader loader, std::string* missing);
};

}  // namespace lajur::gl
