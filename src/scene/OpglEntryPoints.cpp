#include "scene/OpglEntryPoints.h"

#include <type_traits>

#include "platform/EglContext.h"

namespace {

// The core name, else the ARB one.
template <class T>
void Find(T& aFn, const char* aName, const char* aArbName = nullptr) {
  aFn = reinterpret_cast<T>(EglGetProcAddress(aName));
  if (aFn == nullptr && aArbName != nullptr) aFn = reinterpret_cast<T>(EglGetProcAddress(aArbName));
}

}  // namespace

bool TGLEntryPoints::HasFramebuffers() const {
  return GenFramebuffers && DeleteFramebuffers && BindFramebuffer && FramebufferTexture2D && FramebufferRenderbuffer &&
         CheckFramebufferStatus && GenRenderbuffers && DeleteRenderbuffers && BindRenderbuffer && RenderbufferStorage;
}

bool TGLEntryPoints::HasSplitDraw() const {
  return HasMultitexture() && SecondaryColor3fv && HasBuffers() && HasFramebuffers() && GetQueryiv && CreateShader &&
         ShaderSource && CompileShader && GetShaderiv && DeleteShader && CreateProgram && AttachShader && LinkProgram &&
         GetProgramiv && DeleteProgram && UseProgram && GetUniformLocation && Uniform1i && GetVertexAttribiv &&
         BlitFramebuffer && GetStringi && ProvokingVertex && FenceSync && ClientWaitSync && DeleteSync && TexStorage2D;
}

const TGLEntryPoints& GLEntryPoints() {
  static const TGLEntryPoints table = [] {
    TGLEntryPoints p;
    Find(p.ActiveTexture, "glActiveTexture", "glActiveTextureARB");
    Find(p.ClientActiveTexture, "glClientActiveTexture", "glClientActiveTextureARB");
    Find(p.MultiTexCoord2f, "glMultiTexCoord2f", "glMultiTexCoord2fARB");
    Find(p.MultiTexCoord4fv, "glMultiTexCoord4fv", "glMultiTexCoord4fvARB");
    Find(p.SecondaryColor3fv, "glSecondaryColor3fv", "glSecondaryColor3fvEXT");
    Find(p.GenBuffers, "glGenBuffers", "glGenBuffersARB");
    Find(p.DeleteBuffers, "glDeleteBuffers", "glDeleteBuffersARB");
    Find(p.BindBuffer, "glBindBuffer", "glBindBufferARB");
    Find(p.BufferData, "glBufferData", "glBufferDataARB");
    Find(p.MapBuffer, "glMapBuffer", "glMapBufferARB");
    Find(p.UnmapBuffer, "glUnmapBuffer", "glUnmapBufferARB");
    Find(p.GetQueryiv, "glGetQueryiv", "glGetQueryivARB");
    Find(p.CreateShader, "glCreateShader");
    Find(p.ShaderSource, "glShaderSource");
    Find(p.CompileShader, "glCompileShader");
    Find(p.GetShaderiv, "glGetShaderiv");
    Find(p.DeleteShader, "glDeleteShader");
    Find(p.CreateProgram, "glCreateProgram");
    Find(p.AttachShader, "glAttachShader");
    Find(p.LinkProgram, "glLinkProgram");
    Find(p.GetProgramiv, "glGetProgramiv");
    Find(p.DeleteProgram, "glDeleteProgram");
    Find(p.UseProgram, "glUseProgram");
    Find(p.GetUniformLocation, "glGetUniformLocation");
    Find(p.Uniform1i, "glUniform1i");
    Find(p.GetVertexAttribiv, "glGetVertexAttribiv");
    Find(p.GenFramebuffers, "glGenFramebuffers", "glGenFramebuffersEXT");
    Find(p.DeleteFramebuffers, "glDeleteFramebuffers", "glDeleteFramebuffersEXT");
    Find(p.BindFramebuffer, "glBindFramebuffer", "glBindFramebufferEXT");
    Find(p.FramebufferTexture2D, "glFramebufferTexture2D", "glFramebufferTexture2DEXT");
    Find(p.FramebufferRenderbuffer, "glFramebufferRenderbuffer", "glFramebufferRenderbufferEXT");
    Find(p.CheckFramebufferStatus, "glCheckFramebufferStatus", "glCheckFramebufferStatusEXT");
    Find(p.GenRenderbuffers, "glGenRenderbuffers", "glGenRenderbuffersEXT");
    Find(p.DeleteRenderbuffers, "glDeleteRenderbuffers", "glDeleteRenderbuffersEXT");
    Find(p.BindRenderbuffer, "glBindRenderbuffer", "glBindRenderbufferEXT");
    Find(p.RenderbufferStorage, "glRenderbufferStorage", "glRenderbufferStorageEXT");
    Find(p.BlitFramebuffer, "glBlitFramebuffer", "glBlitFramebufferEXT");
    Find(p.GetStringi, "glGetStringi");
    Find(p.ProvokingVertex, "glProvokingVertex", "glProvokingVertexEXT");
    Find(p.FenceSync, "glFenceSync");
    Find(p.ClientWaitSync, "glClientWaitSync");
    Find(p.DeleteSync, "glDeleteSync");
    Find(p.TexStorage2D, "glTexStorage2D");
    return p;
  }();
  return table;
}
