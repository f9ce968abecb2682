#pragma once
// The GL entry points past 1.1 that the scene and model code call, looked up once through EGL: Mesa and
// the card drivers give one address per name for every context. A null entry is one the driver lacks;
// each user checks the group it needs.
#include <GL/gl.h>
#include <GL/glext.h>

struct TGLEntryPoints {
  // Multitexture (1.3).
  PFNGLACTIVETEXTUREPROC ActiveTexture = nullptr;
  PFNGLCLIENTACTIVETEXTUREARBPROC ClientActiveTexture = nullptr;
  PFNGLMULTITEXCOORD2FARBPROC MultiTexCoord2f = nullptr;
  PFNGLMULTITEXCOORD4FVARBPROC MultiTexCoord4fv = nullptr;
  // Secondary colour (1.4).
  PFNGLSECONDARYCOLOR3FVPROC SecondaryColor3fv = nullptr;
  // Buffer objects and queries (1.5).
  PFNGLGENBUFFERSPROC GenBuffers = nullptr;
  PFNGLDELETEBUFFERSPROC DeleteBuffers = nullptr;
  PFNGLBINDBUFFERPROC BindBuffer = nullptr;
  PFNGLBUFFERDATAPROC BufferData = nullptr;
  PFNGLMAPBUFFERPROC MapBuffer = nullptr;
  PFNGLUNMAPBUFFERPROC UnmapBuffer = nullptr;
  PFNGLGETQUERYIVPROC GetQueryiv = nullptr;
  // Programs (2.0).
  PFNGLCREATESHADERPROC CreateShader = nullptr;
  PFNGLSHADERSOURCEPROC ShaderSource = nullptr;
  PFNGLCOMPILESHADERPROC CompileShader = nullptr;
  PFNGLGETSHADERIVPROC GetShaderiv = nullptr;
  PFNGLDELETESHADERPROC DeleteShader = nullptr;
  PFNGLCREATEPROGRAMPROC CreateProgram = nullptr;
  PFNGLATTACHSHADERPROC AttachShader = nullptr;
  PFNGLLINKPROGRAMPROC LinkProgram = nullptr;
  PFNGLGETPROGRAMIVPROC GetProgramiv = nullptr;
  PFNGLDELETEPROGRAMPROC DeleteProgram = nullptr;
  PFNGLUSEPROGRAMPROC UseProgram = nullptr;
  PFNGLGETUNIFORMLOCATIONPROC GetUniformLocation = nullptr;
  PFNGLUNIFORM1IPROC Uniform1i = nullptr;
  PFNGLGETVERTEXATTRIBIVPROC GetVertexAttribiv = nullptr;
  // Framebuffer objects (3.0).
  PFNGLGENFRAMEBUFFERSPROC GenFramebuffers = nullptr;
  PFNGLDELETEFRAMEBUFFERSPROC DeleteFramebuffers = nullptr;
  PFNGLBINDFRAMEBUFFERPROC BindFramebuffer = nullptr;
  PFNGLFRAMEBUFFERTEXTURE2DPROC FramebufferTexture2D = nullptr;
  PFNGLFRAMEBUFFERRENDERBUFFERPROC FramebufferRenderbuffer = nullptr;
  PFNGLCHECKFRAMEBUFFERSTATUSPROC CheckFramebufferStatus = nullptr;
  PFNGLGENRENDERBUFFERSPROC GenRenderbuffers = nullptr;
  PFNGLDELETERENDERBUFFERSPROC DeleteRenderbuffers = nullptr;
  PFNGLBINDRENDERBUFFERPROC BindRenderbuffer = nullptr;
  PFNGLRENDERBUFFERSTORAGEPROC RenderbufferStorage = nullptr;
  PFNGLBLITFRAMEBUFFERPROC BlitFramebuffer = nullptr;
  PFNGLGETSTRINGIPROC GetStringi = nullptr;
  // Provoking vertex and fences (3.2), immutable textures (4.2).
  PFNGLPROVOKINGVERTEXPROC ProvokingVertex = nullptr;
  PFNGLFENCESYNCPROC FenceSync = nullptr;
  PFNGLCLIENTWAITSYNCPROC ClientWaitSync = nullptr;
  PFNGLDELETESYNCPROC DeleteSync = nullptr;
  PFNGLTEXSTORAGE2DPROC TexStorage2D = nullptr;

  bool HasMultitexture() const { return ActiveTexture && ClientActiveTexture && MultiTexCoord2f && MultiTexCoord4fv; }
  bool HasBuffers() const {
    return GenBuffers && DeleteBuffers && BindBuffer && BufferData && MapBuffer && UnmapBuffer;
  }
  bool HasFramebuffers() const;
  // Everything the split draw calls.
  bool HasSplitDraw() const;
};

const TGLEntryPoints& GLEntryPoints();
