#pragma once
// The GL state a split pass is drawn under, as the helper contexts set it up again. What is not copied
// here must be at GL's default for a pass to split: SplitStateUncopied names the first state that is not,
// so that a setting nobody thought of keeps the pass on one context rather than being dropped. Switches
// are checked all of them, as the driver has them (SplitStateUncopied); values are copied, checked
// against the values the copy knows, or act only under a switch that must be off.
// Used by the split draw only.
#include <GL/gl.h>

#include <cstdint>

// One integer of GL state; a switch set on or off.
inline GLint SplitInteger(GLenum aName) {
  GLint v = 0;
  glGetIntegerv(aName, &v);
  return v;
}
inline void SplitSetCap(GLenum aCap, bool aOn) {
  if (aOn)
    glEnable(aCap);
  else
    glDisable(aCap);
}

constexpr int kSplitLights = 8, kSplitClipPlanes = 8, kSplitUnits = 2;

struct TSplitArray {
  bool Enabled = false;
  GLint Size = 0, Type = 0, Stride = 0, Buffer = 0;
  void* Pointer = nullptr;
  bool operator==(const TSplitArray&) const = default;
};

struct TSplitLight {
  GLfloat Ambient[4], Diffuse[4], Specular[4], Position[4], SpotDirection[3];
  GLfloat SpotExponent, SpotCutoff, Attenuation[3];
  bool operator==(const TSplitLight&) const = default;
};

struct TSplitUnit {
  GLfloat TextureMatrix[16];
  GLint EnvMode;
  GLfloat EnvColor[4];
  GLfloat LodBias;
  GLfloat TexCoord[4];
  TSplitArray TexCoords;
  bool operator==(const TSplitUnit&) const = default;
};

// The switches a split pass carries over as they are.
constexpr GLenum kSplitCopiedCaps[] = {GL_LIGHTING,
                                       GL_LIGHT0,
                                       GL_LIGHT1,
                                       GL_LIGHT2,
                                       GL_LIGHT3,
                                       GL_LIGHT4,
                                       GL_LIGHT5,
                                       GL_LIGHT6,
                                       GL_LIGHT7,
                                       GL_NORMALIZE,
                                       GL_RESCALE_NORMAL,
                                       GL_CULL_FACE,
                                       GL_POLYGON_OFFSET_FILL,
                                       GL_ALPHA_TEST,
                                       GL_DEPTH_TEST,
                                       GL_SCISSOR_TEST,
                                       GL_COLOR_MATERIAL,
                                       GL_CLIP_PLANE0,
                                       GL_CLIP_PLANE1,
                                       GL_CLIP_PLANE2,
                                       GL_CLIP_PLANE3,
                                       GL_CLIP_PLANE4,
                                       GL_CLIP_PLANE5,
                                       GL_CLIP_PLANE0 + 6,
                                       GL_CLIP_PLANE0 + 7,
                                       GL_POLYGON_SMOOTH,
                                       GL_DITHER,
                                       GL_COLOR_SUM,
                                       GL_MULTISAMPLE};
constexpr int kSplitCopiedCapCount = static_cast<int>(sizeof kSplitCopiedCaps / sizeof kSplitCopiedCaps[0]);

// The hints a split pass carries over (the render-quality setting sets them).
constexpr GLenum kSplitCopiedHints[] = {GL_PERSPECTIVE_CORRECTION_HINT, GL_POINT_SMOOTH_HINT, GL_LINE_SMOOTH_HINT,
                                        GL_POLYGON_SMOOTH_HINT, GL_FOG_HINT};
constexpr int kSplitCopiedHintCount = static_cast<int>(sizeof kSplitCopiedHints / sizeof kSplitCopiedHints[0]);

// Everything but the material: the target's size and what the pass can touch of it, transforms, lights,
// switches, texture units 0 and 1, the vertex arrays in buffers. Eye-space light positions, spot
// directions and clip planes are read back as GL keeps them and set again under an identity model-view,
// which stores them unchanged.
struct TSplitFrameState {
  GLint Width = 0, Height = 0;
  GLint Viewport[4] = {}, ScissorBox[4] = {};
  GLint AreaX = 0, AreaY = 0, AreaW = 0, AreaH = 0;  // viewport within target and scissor box
  GLdouble DepthRange[2] = {};
  GLint DepthFunc = GL_LESS;
  GLboolean ColorMask[4] = {};
  GLfloat Projection[16] = {}, ModelView[16] = {};
  bool Caps[kSplitCopiedCapCount] = {};
  GLint Hints[kSplitCopiedHintCount] = {};
  GLint ShadeModel = 0, FrontFace = 0, CullFaceMode = 0, ProvokingVertex = 0;
  GLfloat PolygonOffset[2] = {};
  GLint AlphaFunc = 0;
  GLfloat AlphaRef = 0;
  GLfloat LightModelAmbient[4] = {};
  GLint LocalViewer = 0, TwoSide = 0, ColorControl = 0;
  TSplitLight Lights[kSplitLights] = {};
  GLdouble ClipPlanes[kSplitClipPlanes][4] = {};
  GLint ColorMaterialFace = 0, ColorMaterialParameter = 0;
  GLfloat Normal[3] = {}, SecondaryColor[4] = {};
  TSplitUnit Units[kSplitUnits] = {};
  TSplitArray Vertices, Normals;
  GLint ElementBuffer = 0;

  // Reads the current context's state; false when something the helpers cannot set up is in use (arrays
  // out of buffers, the texture combiner).
  bool Capture(GLint aWidth, GLint aHeight);
  // Narrows the area to the window rectangle a box of object-space points [aLow, aHigh] projects into
  // under the captured matrices and viewport, with a pixel to spare: no fragment of a face inside the box
  // lands outside, so the helpers read back, and the merge reads, only that. The area stays whole when a
  // corner is at or behind the eye (or the box is not finite), and becomes empty for a box off the view.
  void Narrow(const float aLow[3], const float aHigh[3]);
  // Sets it up on the current (helper) context, with the stencil marking every pixel a fragment reaches.
  void Apply() const;
  bool operator==(const TSplitFrameState&) const = default;
};

// What a material selection sets: both sides' material, the current colour, 2D texturing of units 0 and 1.
struct TSplitMaterialState {
  GLfloat Front[4][4] = {}, Back[4][4] = {};
  GLfloat FrontShininess = 0, BackShininess = 0;
  GLfloat Color[4] = {};
  GLboolean Texture2D[kSplitUnits] = {};
  GLint Texture[kSplitUnits] = {};

  void Capture();
  void Apply() const;
};

// The first state, by name, that a split pass would neither copy nor find at its default ("" when all
// are). The depth test must be on with writes and LESS or LEQUAL, polygons filled, and the pass drawn in
// GL_RENDER mode into the window or pbuffer with no program.
//
// Switches: every capability glIsEnabled takes on the driver (found once per display on a context of its
// own, with its value there) that is not copied must be at that value, except those that act only on
// points, lines and evaluators (a pass draws filled triangles from arrays) or on debug messages, and the
// per-unit ones, checked on every unit. Values: the texture environment mode of units 0 and 1 must be
// one the copy draws alike (MODULATE, REPLACE, DECAL, BLEND, ADD), no unit may have a sampler object
// bound, and the values listed in the .cpp must be GL's defaults. Other values act only under a switch
// that must be off (fog, blending, stencil, logic op, stipple, texture coordinate generation, sample
// coverage), on objects the helpers share (textures, buffers) or on pixel transfers, which a pass makes
// none of. Conditional rendering, which GL cannot be asked about, is not checked: nothing here uses it.
const char* SplitStateUncopied();
