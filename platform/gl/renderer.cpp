/*
 * Draws a recorded draw list with OpenGL, as batches of textured triangles sharing one vertex
 * layout. init has to succeed before render: it loads the GL functions, builds the programs and
 * buffers, reads the manifests, then creates the texture store and the frame builder. render
 * settles the texture size, has the builder turn the list into vertices, projections and batches,
 * uploads the vertices once and draws the batches in order. Viewports count from the top, so they
 * are flipped where they meet GL. The GL objects live in State and go with it, which needs the GL
 * context still current.
 */
#include "platform/gl/renderer.hpp"

#include <cstdio>
#include <iostream>

#include "platform/draw/fonts.hpp"
#include "platform/draw/screen.hpp"
#include "platform/gl/frame_builder.hpp"
#include "platform/gl/pictures.hpp"
#include "platform/gl/textures.hpp"

namespace lajur::gl {

namespace {

// One shader for everything: texture x colour x alpha, no lighting. Colour
// is premultiplied, so normal blending is (1, 1 - a) and additive (1, 1).
constexpr const char* kVertexShader = R"(
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_colour;
uniform mat4 u_projection;
out vec2 v_uv;
out vec4 v_colour;
void main() {
  v_uv = a_uv;
  v_colour = a_colour;
  gl_Position = u_projection * vec4(a_position, 1.0);
}
)";

// Font atlases hold one channel of coverage. Solid texels need no test:
// leaving it out lets the depth test come before shading.
constexpr const char* kFragmentShader = R"(
precision highp float;
in vec2 v_uv;
in vec4 v_colour;
uniform sampler2D u_texture;
out vec4 o_colour;
void main() {
  vec4 t = texture(u_texture, v_uv);
#ifdef COVERAGE
  t = vec4(t.r);
#endif
  vec4 c = t * vec4(v_colour.rgb * v_colour.a, v_colour.a);
#ifndef SOLID
  // Fully clear texels must not write depth, or they would hide what lies behind.
  if (c.a < 0.002) discard;
#endif
  o_colour = c;
}
)";

// The kinds index both kProgramDefines and State::programs, so a new one goes before
// kProgramKinds, with its define at the same position.
enum ProgramKind { kPictureProgram, kSolidProgram, kCoverageProgram, kProgramKinds };
constexpr const char* kProgramDefines[kProgramKinds] = {"", "#define SOLID\n", "#define COVERAGE\n"};

// Pictures up to this many square units are loaded at start-up: effects,
// panels, buttons, textures; not the whole-screen pictures.
constexpr double kPreloadArea = 400 * 400;

// GLES 3 or WebGL2 ("OpenGL ES 3.0 ..."), or desktop GL 3.3 and later.
bool version_usable(const std::string& v, bool* es) {
  int major = 0, minor = 0;
  *es = v.rfind("OpenGL ES ", 0) == 0;
  // Reading starts after the ten characters of "OpenGL ES ", so "OpenGL ES 3.2" gives major 3 and
  // passes, while a desktop "3.2" fails the next test and "4.1" passes it.
  if (*es) return std::sscanf(v.c_str() + 10, "%d.%d", &major, &minor) >= 1 && major >= 3;
  return std::sscanf(v.c_str(), "%d.%d", &major, &minor) == 2 && (major > 3 || (major == 3 && minor >= 3));
}

}  // namespace

Viewport letterbox(int w, int h) {
  if (w <= 0 || h <= 0) return {};
  // Whole pixels: the area's size rounded down, centred by what is left.
  const screen::Area area = screen::letterbox(w, h);
  // An area 800 wide in a window of 805 starts at (805 - 800) / 2 = 2, leaving 3 pixels on the
  // right.
  const int gw = static_cast<int>(area.w), gh = static_cast<int>(area.h);
  return {(w - gw) / 2, (h - gh) / 2, gw, gh};
}

struct Renderer::State {
  Functions gl;
  bool es = true;
  PictureBook pictures;
  FontBook fonts;
  std::unique_ptr<Textures> textures;
  std::unique_ptr<FrameBuilder> builder;
  BuiltFrame frame;
  bool preload_asked = false;  // waits for the first frame, which tells the pictures' size
  struct Program {
    GLuint id = 0;
    GLint u_projection = -1, u_texture = -1;
  };
  Program programs[kProgramKinds];
  GLuint vao = 0, vbo = 0;

  ~State() {
    textures.reset();
    // State may be destroyed when init failed partway or never ran, hence the tests of both the
    // function and the object's name.
    for (const Program& p : programs)
      if (gl.glDeleteProgram && p.id) gl.glDeleteProgram(p.id);
    if (gl.glDeleteBuffers && vbo) gl.glDeleteBuffers(1, &vbo);
    if (gl.glDeleteVertexArrays && vao) gl.glDeleteVertexArrays(1, &vao);
  }

  GLuint compile(GLenum kind, const char* defines, const char* body, std::string* error) const {
    // GLSL wants #version before everything else, so the defines are slotted in between it and the
    // body.
    const std::string source = std::string(es ? "#version 300 es\n" : "#version 330 core\n") + defines + body;
    const char* text = source.c_str();
    const GLuint shader = gl.glCreateShader(kind);
    gl.glShaderSource(shader, 1, &text, nullptr);
    gl.glCompileShader(shader);
    GLint ok = 0;
    gl.glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
      char log[1024] = {};
      gl.glGetShaderInfoLog(shader, sizeof log, nullptr, log);
      *error = std::string("shader does not compile: ") + log;
      gl.glDeleteShader(shader);
      return 0;
    }
    return shader;
  }

  bool build_programs(std::string* error) {
    for (int k = 0; k < kProgramKinds; ++k)
      if (!build_program(kProgramDefines[k], &programs[k], error)) return false;
    return true;
  }

  bool build_program(const char* defines, Program* p, std::string* error) const {
    const GLuint vs = compile(GL_VERTEX_SHADER, "", kVertexShader, error);
    const GLuint fs = vs ? compile(GL_FRAGMENT_SHADER, defines, kFragmentShader, error) : 0;
    // fs is 0 when either stage failed; compile has deleted its own failure, so only a finished
    // vertex shader is left to free.
    if (!fs) {
      if (vs) gl.glDeleteShader(vs);
      return false;
    }
    p->id = gl.glCreateProgram();
    gl.glAttachShader(p->id, vs);
    gl.glAttachShader(p->id, fs);
    gl.glLinkProgram(p->id);
    // Attached shaders are only marked here; GL frees them along with the program.
    gl.glDeleteShader(vs);
    gl.glDeleteShader(fs);
    GLint ok = 0;
    gl.glGetProgramiv(p->id, GL_LINK_STATUS, &ok);
    if (!ok) {
      char log[1024] = {};
      gl.glGetProgramInfoLog(p->id, sizeof log, nullptr, log);
      *error = std::string("shaders do not link: ") + log;
      return false;
    }
    p->u_projection = gl.glGetUniformLocation(p->id, "u_projection");
    p->u_texture = gl.glGetUniformLocation(p->id, "u_texture");
    return true;
  }

  void build_buffers() {
    gl.glGenVertexArrays(1, &vao);
    // The vertex array records the three attribute layouts below together with their buffer, so
    // render need not set them up again.
    gl.glBindVertexArray(vao);
    gl.glGenBuffers(1, &vbo);
    gl.glBindBuffer(GL_ARRAY_BUFFER, vbo);
    const auto stride = static_cast<GLsizei>(sizeof(Vertex));
    gl.glEnableVertexAttribArray(0);
    gl.glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(offsetof(Vertex, x)));
    gl.glEnableVertexAttribArray(1);
    gl.glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(offsetof(Vertex, u)));
    gl.glEnableVertexAttribArray(2);
    // GL_TRUE scales the bytes to 0..1, so 255 reaches the shader as 1.0.
    gl.glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                             reinterpret_cast<const void*>(offsetof(Vertex, r)));
  }

  ProgramKind program_for(const BatchState& b) const {
    // Coverage wins over solid: an atlas texel has to be spread from its red channel, whatever the
    // batch says.
    if (textures->entry(b.texture).coverage) return kCoverageProgram;
    return b.solid ? kSolidProgram : kPictureProgram;
  }

  void apply(const BatchState& b) const {
    gl.glBindTexture(GL_TEXTURE_2D, textures->entry(b.texture).id);
    if (b.solid) {
      gl.glDisable(GL_BLEND);
    } else {
      gl.glEnable(GL_BLEND);
      gl.glBlendFunc(GL_ONE, b.blend == Blend::Additive ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA);
    }
    if (b.depth_test) gl.glEnable(GL_DEPTH_TEST);
    else gl.glDisable(GL_DEPTH_TEST);
    gl.glDepthMask(b.depth_write ? GL_TRUE : GL_FALSE);
  }
};

Renderer::Renderer() : s_(std::make_unique<State>()) {}
Renderer::~Renderer() = default;

FontBook& Renderer::fonts() { return s_->fonts; }

void Renderer::preload() {
  // While no game width is known the request is only noted, and the next render carries it out.
  if (s_->textures && s_->textures->knows_game_width()) s_->textures->preload(kPreloadArea);
  else s_->preload_asked = true;
}
const std::vector<std::string>& Renderer::reports() const {
  // A static empty list, so the returned reference stays valid before init.
  static const std::vector<std::string> none;
  return s_->textures ? s_->textures->reports() : none;
}

bool Renderer::init(ProcLoader loader, const std::string& art_dir, std::string* error) {
  std::string missing;
  if (!s_->gl.load(loader, &missing)) {
    *error = "the GL function " + missing + " is missing";
    return false;
  }
  const GLubyte* v = s_->gl.glGetString(GL_VERSION);
  version_ = v ? reinterpret_cast<const char*>(v) : "";
  // An unfit version is only reported; whether the shaders build decides if init fails.
  if (!version_usable(version_, &s_->es))
    std::cerr << "lajur: GL_VERSION is '" << version_ << "'; the renderer needs OpenGL ES 3.0 or OpenGL 3.3 core\n";
  if (!s_->build_programs(error)) return false;
  s_->build_buffers();

  std::string problems;
  // Manifest problems do not fail init: they are printed and start-up goes on.
  s_->pictures.load(art_dir + "/sprites.ini", &problems);
  s_->fonts.load(art_dir + "/fonts.ini", &problems);
  if (!problems.empty()) std::cerr << "lajur: " << problems;
  s_->textures = std::make_unique<Textures>(s_->gl, s_->pictures, s_->fonts, art_dir);
  s_->builder = std::make_unique<FrameBuilder>(s_->pictures, s_->fonts, *s_->textures);
  return true;
}

void Renderer::render(const Draw& draw, const View& view, bool renders_3d, const Target& target, bool clear) {
  State& s = *s_;
  const Functions& gl = s.gl;
  s.textures->set_filtering(draw.render_state().filtering);
  // The width has to be known before the postponed preload below, which runs once because its flag
  // is cleared.
  s.textures->fit_game_width(target.game.w);
  if (s.preload_asked) {
    s.preload_asked = false;
    s.textures->preload(kPreloadArea);
  }
  s.builder->build(draw, view, renders_3d, &s.frame);
  stats_ = {static_cast<int>(s.frame.batches.size()), s.frame.vertices.size()};

  if (clear) {
    // glClear obeys the scissor box the last render left on; without this the bars outside the
    // game area would keep old pixels.
    gl.glDisable(GL_SCISSOR_TEST);
    gl.glViewport(0, 0, target.width, target.height);
    gl.glClearColor(0, 0, 0, 1);
    gl.glClear(GL_COLOR_BUFFER_BIT);
  }
  // GL counts rows from the bottom.
  const Viewport& g = target.game;
  // With a target 1000 high and a game area at y 100, 700 high, gl_y is 1000 - 100 - 700 = 200.
  const int gl_y = target.height - g.y - g.h;
  gl.glViewport(g.x, gl_y, g.w, g.h);
  gl.glEnable(GL_SCISSOR_TEST);
  gl.glScissor(g.x, gl_y, g.w, g.h);
  // Depth is read only inside the game area and only by a 3D scene: a
  // software renderer would otherwise clear the letterbox's bars for nothing.
  if (clear && renders_3d) {
    // A depth clear does nothing while the depth mask is off, and a batch may have turned it off.
    gl.glDepthMask(GL_TRUE);
    gl.glClear(GL_DEPTH_BUFFER_BIT);
  }
  if (s.frame.batches.empty()) return;

  for (const State::Program& p : s.programs) {
    gl.glUseProgram(p.id);
    // The sampler setting belongs to each program, so all are pointed at unit 0 in turn.
    gl.glUniform1i(p.u_texture, 0);
  }
  gl.glActiveTexture(GL_TEXTURE0);
  gl.glBindVertexArray(s.vao);
  gl.glBindBuffer(GL_ARRAY_BUFFER, s.vbo);
  gl.glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(s.frame.vertices.size() * sizeof(Vertex)),
                  s.frame.vertices.data(), GL_STREAM_DRAW);
  gl.glDisable(GL_CULL_FACE);
  gl.glDepthFunc(GL_LEQUAL);
  // -1 matches no batch, so the first one binds its own program, whichever the loop above left in
  // use.
  int projection = -1, program = -1;
  for (const Batch& b : s.frame.batches) {
    const int kind = s.program_for(b.state);
    // Each program holds its own u_projection, so a change of program uploads the matrix again
    // even when it is the same one: picture, solid, solid, all on projection 0, makes two uploads.
    if (kind != program || b.projection != projection) {
      if (kind != program) gl.glUseProgram(s.programs[kind].id);
      program = kind;
      projection = b.projection;
      gl.glUniformMatrix4fv(s.programs[kind].u_projection, 1, GL_FALSE,
                            s.frame.projections[static_cast<size_t>(projection)].m.data());
    }
    s.apply(b.state);
    gl.glDrawArrays(GL_TRIANGLES, static_cast<GLint>(b.first), static_cast<GLsizei>(b.count));
  }
  gl.glDepthMask(GL_TRUE);
}

Image Renderer::read_pixels(const Target& target, const Viewport& area) const {
  Image img{area.w, area.h, std::vector<std::uint8_t>(static_cast<size_t>(area.w) * static_cast<size_t>(area.h) * 4)};
  s_->gl.glPixelStorei(GL_PACK_ALIGNMENT, 1);
  s_->gl.glReadPixels(area.x, target.height - area.y - area.h, area.w, area.h, GL_RGBA, GL_UNSIGNED_BYTE,
                      img.rgba.data());
  // Bottom-up rows to top-down.
  const size_t row = static_cast<size_t>(area.w) * 4;
  // With 5 rows, 0 swaps with 4 and 1 with 3; the middle row is already in place.
  for (int y = 0; y < area.h / 2; ++y)
    std::swap_ranges(img.rgba.begin() + static_cast<std::ptrdiff_t>(static_cast<size_t>(y) * row),
                     img.rgba.begin() + static_cast<std::ptrdiff_t>(static_cast<size_t>(y + 1) * row),
                     img.rgba.begin() + static_cast<std::ptrdiff_t>(static_cast<size_t>(area.h - 1 - y) * row));
  return img;
}

// Blocks until GL has carried out the commands issued so far.
void Renderer::finish() const { s_->gl.glFinish(); }

}  // namespace lajur::gl
