#pragma once
// The GL entry points past 1.1 that the scene and model code call, looked up once through EGL: Mesa and
// the card drivers give one address per name for every context. A null entry is one the driver lacks;
// each user checks the group it needs.
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdint>

// The groups an entry point belongs to; a group check is true when every entry of the group was found.
enum TGLEntryGroup : uint32_t {
  egMultitexture = 1u << 0,
  egBuffers = 1u << 1,
  egFramebuffers = 1u << 2,
  egSplitDraw = 1u << 3,     // exactly what model/OpglModelSplit*.cpp call (a test reads them)
  egContextState = 1u << 4,  // the setters past 1.1 that scene/OpglContextState.cpp calls
};

// Every entry point once: X(type, member, core name, extension name or nullptr, groups).
#define RV_GL_ENTRY_POINTS(X)                                                                                       \
  /* Multitexture (1.3). */                                                                                         \
  X(PFNGLACTIVETEXTUREPROC, ActiveTexture, "glActiveTexture", "glActiveTextureARB", egMultitexture | egSplitDraw)   \
  X(PFNGLCLIENTACTIVETEXTUREARBPROC, ClientActiveTexture, "glClientActiveTexture", "glClientActiveTextureARB",      \
    egMultitexture)                                                                                                 \
  X(PFNGLMULTITEXCOORD2FARBPROC, MultiTexCoord2f, "glMultiTexCoord2f", "glMultiTexCoord2fARB", egMultitexture)      \
  X(PFNGLMULTITEXCOORD4FVARBPROC, MultiTexCoord4fv, "glMultiTexCoord4fv", "glMultiTexCoord4fvARB", egMultitexture)  \
  /* Secondary colour (1.4). */                                                                                     \
  X(PFNGLSECONDARYCOLOR3FVPROC, SecondaryColor3fv, "glSecondaryColor3fv", "glSecondaryColor3fvEXT", egContextState) \
  /* The rest of the fixed-function setters (1.3 to 2.0) that the context state writes. */                          \
  X(PFNGLSAMPLECOVERAGEPROC, SampleCoverage, "glSampleCoverage", nullptr, egContextState)                           \
  X(PFNGLFOGCOORDFPROC, FogCoordf, "glFogCoordf", nullptr, egContextState)                                          \
  X(PFNGLPOINTPARAMETERFVPROC, PointParameterfv, "glPointParameterfv", nullptr, egContextState)                     \
  X(PFNGLBLENDCOLORPROC, BlendColor, "glBlendColor", nullptr, egContextState)                                       \
  X(PFNGLBLENDFUNCSEPARATEPROC, BlendFuncSeparate, "glBlendFuncSeparate", nullptr, egContextState)                  \
  X(PFNGLBLENDEQUATIONSEPARATEPROC, BlendEquationSeparate, "glBlendEquationSeparate", nullptr, egContextState)      \
  X(PFNGLSTENCILFUNCSEPARATEPROC, StencilFuncSeparate, "glStencilFuncSeparate", nullptr, egContextState)            \
  X(PFNGLSTENCILOPSEPARATEPROC, StencilOpSeparate, "glStencilOpSeparate", nullptr, egContextState)                  \
  X(PFNGLSTENCILMASKSEPARATEPROC, StencilMaskSeparate, "glStencilMaskSeparate", nullptr, egContextState)            \
  /* Buffer objects and queries (1.5). */                                                                           \
  X(PFNGLGENBUFFERSPROC, GenBuffers, "glGenBuffers", "glGenBuffersARB", egBuffers | egSplitDraw)                    \
  X(PFNGLDELETEBUFFERSPROC, DeleteBuffers, "glDeleteBuffers", "glDeleteBuffersARB", egBuffers | egSplitDraw)        \
  X(PFNGLBINDBUFFERPROC, BindBuffer, "glBindBuffer", "glBindBufferARB", egBuffers | egSplitDraw)                    \
  X(PFNGLBUFFERDATAPROC, BufferData, "glBufferData", "glBufferDataARB", egBuffers | egSplitDraw)                    \
  X(PFNGLMAPBUFFERPROC, MapBuffer, "glMapBuffer", "glMapBufferARB", egBuffers)                                      \
  X(PFNGLUNMAPBUFFERPROC, UnmapBuffer, "glUnmapBuffer", "glUnmapBufferARB", egBuffers)                              \
  X(PFNGLGETQUERYIVPROC, GetQueryiv, "glGetQueryiv", "glGetQueryivARB", egSplitDraw)                                \
  /* Programs (2.0). */                                                                                             \
  X(PFNGLCREATESHADERPROC, CreateShader, "glCreateShader", nullptr, egSplitDraw)                                    \
  X(PFNGLSHADERSOURCEPROC, ShaderSource, "glShaderSource", nullptr, egSplitDraw)                                    \
  X(PFNGLCOMPILESHADERPROC, CompileShader, "glCompileShader", nullptr, egSplitDraw)                                 \
  X(PFNGLGETSHADERIVPROC, GetShaderiv, "glGetShaderiv", nullptr, egSplitDraw)                                       \
  X(PFNGLDELETESHADERPROC, DeleteShader, "glDeleteShader", nullptr, egSplitDraw)                                    \
  X(PFNGLCREATEPROGRAMPROC, CreateProgram, "glCreateProgram", nullptr, egSplitDraw)                                 \
  X(PFNGLATTACHSHADERPROC, AttachShader, "glAttachShader", nullptr, egSplitDraw)                                    \
  X(PFNGLLINKPROGRAMPROC, LinkProgram, "glLinkProgram", nullptr, egSplitDraw)                                       \
  X(PFNGLGETPROGRAMIVPROC, GetProgramiv, "glGetProgramiv", nullptr, egSplitDraw)                                    \
  X(PFNGLDELETEPROGRAMPROC, DeleteProgram, "glDeleteProgram", nullptr, egSplitDraw)                                 \
  X(PFNGLUSEPROGRAMPROC, UseProgram, "glUseProgram", nullptr, egSplitDraw)                                          \
  X(PFNGLGETUNIFORMLOCATIONPROC, GetUniformLocation, "glGetUniformLocation", nullptr, egSplitDraw)                  \
  X(PFNGLUNIFORM1IPROC, Uniform1i, "glUniform1i", nullptr, egSplitDraw)                                             \
  X(PFNGLGETVERTEXATTRIBIVPROC, GetVertexAttribiv, "glGetVertexAttribiv", nullptr, egSplitDraw)                     \
  /* Framebuffer objects (3.0). */                                                                                  \
  X(PFNGLGENFRAMEBUFFERSPROC, GenFramebuffers, "glGenFramebuffers", "glGenFramebuffersEXT",                         \
    egFramebuffers | egSplitDraw)                                                                                   \
  X(PFNGLDELETEFRAMEBUFFERSPROC, DeleteFramebuffers, "glDeleteFramebuffers", "glDeleteFramebuffersEXT",             \
    egFramebuffers | egSplitDraw)                                                                                   \
  X(PFNGLBINDFRAMEBUFFERPROC, BindFramebuffer, "glBindFramebuffer", "glBindFramebufferEXT",                         \
    egFramebuffers | egSplitDraw)                                                                                   \
  X(PFNGLFRAMEBUFFERTEXTURE2DPROC, FramebufferTexture2D, "glFramebufferTexture2D", "glFramebufferTexture2DEXT",     \
    egFramebuffers | egSplitDraw)                                                                                   \
  X(PFNGLFRAMEBUFFERRENDERBUFFERPROC, FramebufferRenderbuffer, "glFramebufferRenderbuffer",                         \
    "glFramebufferRenderbufferEXT", egFramebuffers)                                                                 \
  X(PFNGLCHECKFRAMEBUFFERSTATUSPROC, CheckFramebufferStatus, "glCheckFramebufferStatus",                            \
    "glCheckFramebufferStatusEXT", egFramebuffers | egSplitDraw)                                                    \
  X(PFNGLGENRENDERBUFFERSPROC, GenRenderbuffers, "glGenRenderbuffers", "glGenRenderbuffersEXT", egFramebuffers)     \
  X(PFNGLDELETERENDERBUFFERSPROC, DeleteRenderbuffers, "glDeleteRenderbuffers", "glDeleteRenderbuffersEXT",         \
    egFramebuffers)                                                                                                 \
  X(PFNGLBINDRENDERBUFFERPROC, BindRenderbuffer, "glBindRenderbuffer", "glBindRenderbufferEXT", egFramebuffers)     \
  X(PFNGLRENDERBUFFERSTORAGEPROC, RenderbufferStorage, "glRenderbufferStorage", "glRenderbufferStorageEXT",         \
    egFramebuffers)                                                                                                 \
  X(PFNGLBLITFRAMEBUFFERPROC, BlitFramebuffer, "glBlitFramebuffer", "glBlitFramebufferEXT", egSplitDraw)            \
  X(PFNGLGETSTRINGIPROC, GetStringi, "glGetStringi", nullptr, egSplitDraw)                                          \
  /* Provoking vertex and fences (3.2), immutable textures (4.2). */                                                \
  X(PFNGLPROVOKINGVERTEXPROC, ProvokingVertex, "glProvokingVertex", "glProvokingVertexEXT", egContextState)         \
  X(PFNGLFENCESYNCPROC, FenceSync, "glFenceSync", nullptr, egSplitDraw)                                             \
  X(PFNGLCLIENTWAITSYNCPROC, ClientWaitSync, "glClientWaitSync", nullptr, egSplitDraw)                              \
  X(PFNGLDELETESYNCPROC, DeleteSync, "glDeleteSync", nullptr, egSplitDraw)                                          \
  X(PFNGLTEXSTORAGE2DPROC, TexStorage2D, "glTexStorage2D", nullptr, egSplitDraw)

struct TGLEntryPoints {
#define RV_GL_ENTRY_MEMBER(type, member, name, extension, groups) type member = nullptr;
  RV_GL_ENTRY_POINTS(RV_GL_ENTRY_MEMBER)
#undef RV_GL_ENTRY_MEMBER

  // Every entry of the groups in aGroups was found.
  bool HasGroups(uint32_t aGroups) const {
#define RV_GL_ENTRY_FOUND(type, member, name, extension, groups) \
  if (((groups)&aGroups) != 0 && member == nullptr) return false;
    RV_GL_ENTRY_POINTS(RV_GL_ENTRY_FOUND)
#undef RV_GL_ENTRY_FOUND
    return true;
  }
  // The one answer to whether texture units can be switched and fed: every user asks here.
  bool HasMultitexture() const { return HasGroups(egMultitexture); }
  bool HasBuffers() const { return HasGroups(egBuffers); }
  bool HasFramebuffers() const { return HasGroups(egFramebuffers); }
  bool HasSplitDraw() const { return HasGroups(egSplitDraw); }
};

// A table filled through aLookup (a name to its address, nullptr when absent): each entry by its core
// name, else by its extension name. Tests pass a lookup of their own.
using TGLLookup = void* (*)(const char* aName, void* aData);
TGLEntryPoints LookUpGLEntryPoints(TGLLookup aLookup, void* aData);

// The table of this process, looked up through EGL on first use.
const TGLEntryPoints& GLEntryPoints();
