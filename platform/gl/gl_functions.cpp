/*
 * Fills the table of GL entry points by expanding one step per listed name: a direct address under
 * Emscripten, a loader lookup elsewhere.
 */
#include "platform/gl/gl_functions.hpp"

namespace lajur::gl {

bool Functions::load(ProcLoader loader, std::string* missing) {
#ifdef __EMSCRIPTEN__
  // WebGL's entry points are linked in directly.
  (void)loader;
  (void)missing;
#define LAJUR_GL_LOAD(name) name = &::name;
#else
// On failure, pointers listed earlier stay set and later ones keep their old value.
#define LAJUR_GL_LOAD(name)                                  \
  name = reinterpret_cast<decltype(&::name)>(loader(#name)); \
  if (!name) {                                               \
    if (missing) *missing = #name;                           \
    return false;                                            \
  }
#endif
  LAJUR_GL_FUNCTIONS(LAJUR_GL_LOAD)
#undef LAJUR_GL_LOAD
  return true;
}

}  // namespace lajur::gl
