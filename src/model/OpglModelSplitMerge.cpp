// Tests: tests/modelgl/ModelSplitTest.cpp tests/modelgl/ModelSplitFallbackTest.cpp
#include "model/OpglModelSplitMerge.h"

#include <GL/glext.h>

#include <string>

#include "model/OpglModelSplitState.h"
#include "scene/OpglEntryPoints.h"

// Combines the layers drawn by several contexts into the current target with one full-view
// rectangle and a generated fragment shader. Merge gets its shader from Program, which builds one
// per layer count and depth rule and keeps it in FPrograms. It then borrows texture units and
// fixed-function state for the draw, puts them back and leaves a fence in FFence. AwaitLast
// consumes that fence and has to run before the layers' textures are drawn into again. Forget
// drops fences and programs together, so a later Merge builds its shader anew.
GLuint TSplitMerger::Program(size_t aLayers, bool aLess) {
  const auto key = std::make_pair(aLayers, aLess);
  if (auto it = FPrograms.find(key); it != FPrograms.end()) return it->second;
  const TGLEntryPoints& p = GLEntryPoints();
  const std::string vertex = "#version 130\nvoid main() { gl_Position = gl_Vertex; }\n";
  // The nearest depth wins; on equal depths the chunk one context would have kept: the earlier (lower
  // mark) under GL_LESS, the later under GL_LEQUAL. A key of depth and mark (inverted under GL_LEQUAL)
  // orders both at once; mark 0 is a pixel no chunk of the layer touched.
  std::string fragment = "#version 130\nuniform sampler2D colour[" + std::to_string(aLayers) +
                         "];\nuniform usampler2D depth[" + std::to_string(aLayers) +
                         "];\nvoid main() {\n  ivec2 at = ivec2(gl_FragCoord.xy);\n  uint best = 0xffffffffu;\n"
                         "  vec4 c = vec4(0.0);\n";
  // One block is written out per layer with a literal index, because GLSL 1.30 lets sampler arrays
  // be indexed by constant expressions only.
  for (size_t k = 0; k < aLayers; ++k) {
    const std::string i = std::to_string(k);
    // Under GL_LEQUAL, marks 3 and 5 at one depth give low bytes 252 and 250, so the smaller key
    // is that of the later chunk, 5.
    fragment += "  { uint v = texelFetch(depth[" + i + "], at, 0).r;\n    uint key = " +
                (aLess ? std::string("v") : std::string("(v & 0xffffff00u) | (255u - (v & 0xffu))")) +
                ";\n    if ((v & 0xffu) != 0u && key < best) { best = key; c = texelFetch(colour[" + i +
                "], at, 0); } }\n";
  }
  // gl_FragDepth = d / (2^24 - 1) stores d exactly in a 24-bit depth buffer.
  fragment +=
      "  if (best == 0xffffffffu) discard;\n  gl_FragColor = c;\n  gl_FragDepth = float(best >> 8) / 16777215.0;\n}\n";
  auto compile = [&p](GLenum aType, const std::string& aText) {
    const GLuint s = p.CreateShader(aType);
    const char* text = aText.c_str();
    p.ShaderSource(s, 1, &text, nullptr);
    p.CompileShader(s);
    GLint ok = 0;
    p.GetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (ok == GL_TRUE) return s;
    p.DeleteShader(s);
    return 0u;
  };
  const GLuint vs = compile(GL_VERTEX_SHADER, vertex), fs = compile(GL_FRAGMENT_SHADER, fragment);
  GLuint program = 0;
  if (vs != 0 && fs != 0) {
    program = p.CreateProgram();
    p.AttachShader(program, vs);
    p.AttachShader(program, fs);
    p.LinkProgram(program);
    GLint ok = 0;
    p.GetProgramiv(program, GL_LINK_STATUS, &ok);
    if (ok != GL_TRUE) {
      p.DeleteProgram(program);
      program = 0;
    } else {
      // Uniform1i acts on the program in use. Layer k reads colour from unit 2k and depth from 2k
      // + 1, so layer 1 uses units 2 and 3; Merge binds by the same even and odd rule.
      p.UseProgram(program);
      for (size_t k = 0; k < aLayers; ++k) {
        const std::string i = std::to_string(k);
        p.Uniform1i(p.GetUniformLocation(program, ("colour[" + i + "]").c_str()), static_cast<GLint>(2 * k));
        p.Uniform1i(p.GetUniformLocation(program, ("depth[" + i + "]").c_str()), static_cast<GLint>(2 * k + 1));
      }
      p.UseProgram(0);
    }
  }
  // A shader still attached is only marked here and goes when its program does.
  if (vs != 0) p.DeleteShader(vs);
  if (fs != 0) p.DeleteShader(fs);
  // A failure is stored too, as 0, so later merges with this key return false at once instead of
  // compiling again, until Forget.
  FPrograms[key] = program;
  return program;
}

// No layers counts as success and leaves the last fence alone. A missing program returns false
// before any state is changed, whereas a fence that could not be made returns false after the
// rectangle is drawn.
bool TSplitMerger::Merge(const std::vector<std::pair<GLuint, GLuint>>& aLayers, bool aLess,
                         const std::array<GLint, 4>& aArea) {
  if (aLayers.empty()) return true;
  const TGLEntryPoints& p = GLEntryPoints();
  const GLuint program = Program(aLayers.size(), aLess);
  if (program == 0) return false;
  const GLint active = SplitInteger(GL_ACTIVE_TEXTURE);
  std::vector<GLint> bound(2 * aLayers.size());
  // The binding query answers for the active unit, so each unit is selected before its texture is
  // saved and replaced.
  for (size_t u = 0; u < bound.size(); ++u) {
    p.ActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + u));
    bound[u] = SplitInteger(GL_TEXTURE_BINDING_2D);
    glBindTexture(GL_TEXTURE_2D, u % 2 == 0 ? aLayers[u / 2].first : aLayers[u / 2].second);
  }
  // The rectangle covers the viewport, cut to the area (within the scissor box already); the program sets
  // colour and depth, so only what acts after it (alpha test, clip planes, culling, polygon smoothing) is
  // turned off meanwhile.
  const bool scissor = glIsEnabled(GL_SCISSOR_TEST) == GL_TRUE;
  GLint box[4];
  glGetIntegerv(GL_SCISSOR_BOX, box);
  glScissor(aArea[0], aArea[1], aArea[2], aArea[3]);
  glEnable(GL_SCISSOR_TEST);
  const bool alphaTest = glIsEnabled(GL_ALPHA_TEST) == GL_TRUE, cull = glIsEnabled(GL_CULL_FACE) == GL_TRUE;
  const bool smooth = glIsEnabled(GL_POLYGON_SMOOTH) == GL_TRUE;
  bool clip[kSplitClipPlanes];
  for (int i = 0; i < kSplitClipPlanes; ++i) {
    clip[i] = glIsEnabled(static_cast<GLenum>(GL_CLIP_PLANE0 + i)) == GL_TRUE;
    glDisable(static_cast<GLenum>(GL_CLIP_PLANE0 + i));
  }
  glDisable(GL_ALPHA_TEST);
  glDisable(GL_CULL_FACE);
  glDisable(GL_POLYGON_SMOOTH);
  p.UseProgram(program);
  // The vertex shader passes these corners through as clip coordinates, so they span the viewport
  // whatever the matrices hold. Depth testing stays as the caller set it.
  glRectf(-1, -1, 1, 1);
  p.UseProgram(0);
  glScissor(box[0], box[1], box[2], box[3]);
  SplitSetCap(GL_SCISSOR_TEST, scissor);
  SplitSetCap(GL_ALPHA_TEST, alphaTest);
  SplitSetCap(GL_CULL_FACE, cull);
  SplitSetCap(GL_POLYGON_SMOOTH, smooth);
  for (int i = 0; i < kSplitClipPlanes; ++i) SplitSetCap(static_cast<GLenum>(GL_CLIP_PLANE0 + i), clip[i]);
  for (size_t u = 0; u < bound.size(); ++u) {
    p.ActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + u));
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound[u]));
  }
  p.ActiveTexture(static_cast<GLenum>(active));
  // An unread witness is kept, so it may stand for an earlier merge than the last.
  if (Witness && FWitness == nullptr) FWitness = p.FenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
  FFence = p.FenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
  // Submits the fences: LastMergeRead polls without the flush bit and could otherwise find its
  // witness never signalled.
  glFlush();
  return FFence != nullptr;
}

void TSplitMerger::AwaitLast(bool aOwnerCurrent) {
  if (FFence == nullptr) return;
  if (aOwnerCurrent) {
    auto fence = static_cast<GLsync>(FFence);
    GLEntryPoints().ClientWaitSync(fence, GL_SYNC_FLUSH_COMMANDS_BIT, GL_TIMEOUT_IGNORED);
    GLEntryPoints().DeleteSync(fence);
    ++FWaits;
  }
  // Cleared in both cases, so a second call returns at once and FWaits counts each fence once.
  FFence = nullptr;
}

bool TSplitMerger::LastMergeRead() {
  if (FWitness == nullptr) return true;
  auto witness = static_cast<GLsync>(FWitness);
  FWitness = nullptr;
  // A zero timeout only polls; a witness still pending gives GL_TIMEOUT_EXPIRED and so false.
  const GLenum status = GLEntryPoints().ClientWaitSync(witness, 0, 0);
  GLEntryPoints().DeleteSync(witness);
  return status == GL_ALREADY_SIGNALED || status == GL_CONDITION_SATISFIED;
}

void TSplitMerger::Forget(bool aGroupCurrent) {
  AwaitLast(aGroupCurrent);
  if (aGroupCurrent && FWitness != nullptr) GLEntryPoints().DeleteSync(static_cast<GLsync>(FWitness));
  FWitness = nullptr;
  if (aGroupCurrent)
    for (const auto& [key, program] : FPrograms)
      if (program != 0) GLEntryPoints().DeleteProgram(program);
  FPrograms.clear();
}
