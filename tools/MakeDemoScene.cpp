// Makes the demo scene the program opens at start, an underwater fish world, and writes it with the
// project's own 3DS writer; then reads the file back through the model front door and prints
//   models M faces F materials X box minx miny minz maxx maxy maxz
// or "failed" with exit status 1. Every shape is built here from seeded numbers, so each run writes the
// same file. The scene is Y-up, about 100 units across, centred on the origin.
//
// With --preview the scene read back is drawn off-screen (surfaceless EGL, the default lights, 1024 x 768)
// into a binary PPM picture, to look at after a change: the home view of the whole scene, or of the
// model named last.
// Usage: make_demo_scene <out.3ds> [--preview <picture.ppm> [<model name>]]
#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "math2d/FoundationModules.h"
#include "model/OpglModelManage.h"
#include "model/OpglModelPaint.h"
#include "modelio/OpglModelLoad.h"
#include "modelio/SceneModules.h"
#include "platform/EglContext.h"
#include "platform/Modules.h"
#include "rasterfx/RasterModules.h"
#include "scene/OpglCamera.h"
#include "scene/OpglLight.h"
#include "scene/OpglManage.h"
#include "scene/OpglMaterialDefine.h"
#include "scene/OpglMaterialManage.h"

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// ---- small vector maths ----

struct TV {
  float x, y, z;
};
TV operator+(TV a, TV b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
TV operator-(TV a, TV b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
TV operator*(TV a, float s) { return {a.x * s, a.y * s, a.z * s}; }
float Dot(TV a, TV b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
TV Cross(TV a, TV b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
TV Unit(TV a) {
  const float l = std::sqrt(Dot(a, a));
  return l > 0 ? a * (1 / l) : TV{0, 1, 0};
}

// Seeded numbers that are the same with every standard library (the standard distributions are not).
class TRandom {
 public:
  explicit TRandom(uint32_t aSeed) : FState(aSeed * 2654435761u + 12345u) {}
  float Next() {
    FState = FState * 1664525u + 1013904223u;
    return static_cast<float>(FState >> 8) * (1.0f / 16777216.0f);
  }
  float Range(float aLow, float aHigh) { return aLow + (aHigh - aLow) * Next(); }

 private:
  uint32_t FState;
};

// ---- building meshes ----

// Appends vertices and faces to one model; faces take the current material. Faces wind counter-clockwise
// seen from outside, as the model service's normals expect.
class TMeshBuilder {
 public:
  explicit TMeshBuilder(T3DModel& aModel) : FModel(aModel) {}
  void SetMaterial(int32_t aMatID) { FMatID = aMatID; }
  uint32_t Vertex(TV p) {
    FModel.Vertices.push_back(T3dPoint{{{p.x, p.y, p.z, 1}}});
    return static_cast<uint32_t>(FModel.Vertices.size() - 1);
  }
  // A triangle with two corners at one place (where a fin's edge closes) has no area and is left out.
  void Triangle(uint32_t a, uint32_t b, uint32_t c) {
    if (SamePlace(a, b) || SamePlace(b, c) || SamePlace(c, a)) return;
    TTriangle f{};
    f.MatID = FMatID;
    f.V1 = f.N1 = f.T1 = a;
    f.V2 = f.N2 = f.T2 = b;
    f.V3 = f.N3 = f.T3 = c;
    FModel.Faces.push_back(f);
  }
  void Quad(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    Triangle(a, b, c);
    Triangle(a, c, d);
  }
  uint32_t VertexCount() const { return static_cast<uint32_t>(FModel.Vertices.size()); }
  T3dPoint& VertexAt(uint32_t i) { return FModel.Vertices[i]; }

 private:
  bool SamePlace(uint32_t a, uint32_t b) const {
    const T3dPoint &p = FModel.Vertices[a], &q = FModel.Vertices[b];
    return p.X == q.X && p.Y == q.Y && p.Z == q.Z;
  }

  T3DModel& FModel;
  int32_t FMatID = 0;
};

// One cross-section of a tube: Seg points Centre + cos(a) RA A + sin(a) RB B. A x B points along the
// tube, so that faces wind outward.
struct TRing {
  TV Centre, A, B;
  float RA, RB;
};

// A ring across aDirection with A the part of aUp that is across it.
TRing RingAcross(TV aCentre, TV aDirection, TV aUp, float aRA, float aRB, float aTwist = 0) {
  const TV t = Unit(aDirection);
  TV a = Unit(aUp - t * Dot(aUp, t));
  TV b = Cross(t, a);
  if (aTwist != 0) {
    const TV a2 = a * std::cos(aTwist) + b * std::sin(aTwist);
    b = Cross(t, a2);
    a = a2;
  }
  return {aCentre, a, b, aRA, aRB};
}

// A tube through the rings, closed by a pole at either end where one is given. aMat(band, segment)
// chooses each face's material; the start cap is band -1, the end cap band rings - 1.
void Tube(TMeshBuilder& b, const std::vector<TRing>& rings, int seg, const TV* aStartPole, const TV* aEndPole,
          const std::function<int32_t(int, int)>& aMat) {
  const uint32_t first = b.VertexCount();
  for (const TRing& r : rings)
    for (int j = 0; j < seg; ++j) {
      const float a = 2 * kPi * static_cast<float>(j) / static_cast<float>(seg);
      b.Vertex(r.Centre + r.A * (std::cos(a) * r.RA) + r.B * (std::sin(a) * r.RB));
    }
  auto at = [&](size_t i, int j) { return first + static_cast<uint32_t>(i * seg + (j % seg)); };
  for (size_t i = 0; i + 1 < rings.size(); ++i)
    for (int j = 0; j < seg; ++j) {
      b.SetMaterial(aMat(static_cast<int>(i), j));
      b.Quad(at(i, j), at(i, j + 1), at(i + 1, j + 1), at(i + 1, j));
    }
  if (aStartPole != nullptr) {
    const uint32_t p = b.Vertex(*aStartPole);
    for (int j = 0; j < seg; ++j) {
      b.SetMaterial(aMat(-1, j));
      b.Triangle(p, at(0, j + 1), at(0, j));
    }
  }
  if (aEndPole != nullptr) {
    const uint32_t p = b.Vertex(*aEndPole);
    const size_t n = rings.size() - 1;
    for (int j = 0; j < seg; ++j) {
      b.SetMaterial(aMat(static_cast<int>(n), j));
      b.Triangle(p, at(n, j), at(n, j + 1));
    }
  }
}

std::function<int32_t(int, int)> OneMaterial(int32_t aMatID) {
  return [aMatID](int, int) { return aMatID; };
}

// A sphere of rings about Y (lat rings, seg points each); returns the index of its first vertex.
uint32_t Sphere(TMeshBuilder& b, TV c, float r, int seg, int lat, int32_t aMatID) {
  const uint32_t first = b.VertexCount();
  std::vector<TRing> rings;
  for (int k = 1; k < lat; ++k) {
    const float a = -kPi / 2 + kPi * static_cast<float>(k) / static_cast<float>(lat);
    rings.push_back(RingAcross(c + TV{0, r * std::sin(a), 0}, {0, 1, 0}, {1, 0, 0}, r * std::cos(a), r * std::cos(a)));
  }
  const TV bottom = c - TV{0, r, 0}, top = c + TV{0, r, 0};
  Tube(b, rings, seg, &bottom, &top, OneMaterial(aMatID));
  return first;
}

// A thin fin: the surface P(u, v) over u, v in 0..1 (v = 0 the root, held inside the body) with a
// lens-shaped thickness, closed all round by a narrow rim. The rim keeps the two faces apart: where they
// met in one point, the normals of mirrored faces there would cancel out.
void Fin(TMeshBuilder& b, int nu, int nv, const std::function<TV(float, float)>& P,
         const std::function<float(float, float)>& aThick, int32_t aMatID) {
  const float e = 1e-3f;
  const TV n = Unit(Cross(P(0.5f + e, 0.5f) - P(0.5f - e, 0.5f), P(0.5f, 0.5f + e) - P(0.5f, 0.5f - e)));
  const float rim = 0.05f * aThick(0.5f, 0);
  b.SetMaterial(aMatID);
  const uint32_t first = b.VertexCount();
  const uint32_t side = static_cast<uint32_t>((nu + 1) * (nv + 1));
  for (int s = 0; s < 2; ++s)
    for (int j = 0; j <= nv; ++j)
      for (int i = 0; i <= nu; ++i) {
        const float u = static_cast<float>(i) / static_cast<float>(nu),
                    v = static_cast<float>(j) / static_cast<float>(nv);
        const float t = std::max(aThick(u, v), rim);
        b.Vertex(P(u, v) + n * (s == 0 ? t : -t));
      }
  auto at = [&](int s, int i, int j) {
    return first + static_cast<uint32_t>(s) * side + static_cast<uint32_t>(j * (nu + 1) + i);
  };
  for (int j = 0; j < nv; ++j)
    for (int i = 0; i < nu; ++i) {
      b.Quad(at(0, i, j), at(0, i + 1, j), at(0, i + 1, j + 1), at(0, i, j + 1));
      b.Quad(at(1, i, j), at(1, i, j + 1), at(1, i + 1, j + 1), at(1, i + 1, j));
    }
  // The border counter-clockwise in (u, v): root, far side, tip, near side; outside is on the right.
  std::vector<std::pair<int, int>> border;
  for (int i = 0; i < nu; ++i) border.emplace_back(i, 0);
  for (int j = 0; j < nv; ++j) border.emplace_back(nu, j);
  for (int i = nu; i > 0; --i) border.emplace_back(i, nv);
  for (int j = nv; j > 0; --j) border.emplace_back(0, j);
  for (size_t k = 0; k < border.size(); ++k) {
    const auto [i0, j0] = border[k];
    const auto [i1, j1] = border[(k + 1) % border.size()];
    b.Quad(at(0, i0, j0), at(1, i0, j0), at(1, i1, j1), at(0, i1, j1));
  }
}

// Thickness of a fin with rays: thickest at the root, thinning to nothing at the free edges, ribbed
// across u.
std::function<float(float, float)> FinThickness(float aRoot, float aRays) {
  return [aRoot, aRays](float u, float v) {
    const float across = std::sqrt(std::max(0.0f, std::sin(kPi * u)));
    const float ribs = 0.75f + 0.25f * std::cos(2 * kPi * aRays * u);
    return aRoot * std::pow(1 - v, 0.7f) * across * ribs;
  };
}

// ---- the scene's materials ----

enum TMat : int32_t {
  mSand,
  mRock,
  mMossRock,
  mWeed,
  mKelp,
  mCoralPink,
  mCoralOrange,
  mBrain,
  mStar,
  mBubble,
  mWhite,
  mBlack,
  mClown,
  mTang,
  mTangFin,
  mAngel,
  mAngelFin,
  mGold,
  mGoldFin,
  mMackerel,
  mSilver,
  mCount
};

TGLMaterial Colour(const char* aName, float r, float g, float b, float aSpecular, float aShine) {
  // The scene ambient is white, so the ambient colour stays low and the lights shape the forms.
  return OpglMaterialManager->GetTGLMaterial(aName, 0.2f * r, 0.2f * g, 0.2f * b, 1, r, g, b, 1, aSpecular, aSpecular,
                                             aSpecular, 1, aShine);
}

TGLMaterial Preset(const char* aPreset, const char* aName) {
  const int32_t i = OpglMaterialManager->IndexOfMaterialName(
      TGLMaterials(DefaultGLMaterials, DefaultGLMaterials + DefaultGLMaterialCount), aPreset);
  TGLMaterial m = i >= 0 ? DefaultGLMaterials[i] : Colour(aName, 0.7f, 0.7f, 0.7f, 0.5f, 0.5f);
  m.mtName = aName;
  return m;
}

// Names of at most 8 characters: the 3DS writer cuts longer ones.
TGLMaterials SceneMaterials() {
  TGLMaterials m(mCount);
  m[mSand] = Colour("Sand", 0.8f, 0.68f, 0.5f, 0.05f, 0.05f);
  m[mRock] = Colour("Rock", 0.45f, 0.43f, 0.42f, 0.1f, 0.1f);
  m[mMossRock] = Colour("MossRock", 0.33f, 0.44f, 0.3f, 0.1f, 0.1f);
  m[mWeed] = Colour("Seaweed", 0.16f, 0.62f, 0.24f, 0.3f, 0.3f);
  m[mKelp] = Colour("Kelp", 0.5f, 0.48f, 0.14f, 0.3f, 0.3f);
  m[mCoralPink] = Colour("CoralPk", 0.95f, 0.42f, 0.58f, 0.2f, 0.2f);
  m[mCoralOrange] = Colour("CoralOr", 0.98f, 0.52f, 0.2f, 0.2f, 0.2f);
  m[mBrain] = Colour("Brain", 0.62f, 0.42f, 0.78f, 0.15f, 0.15f);
  m[mStar] = Colour("Starfish", 0.92f, 0.3f, 0.16f, 0.1f, 0.1f);
  m[mBubble] = Colour("Bubble", 0.82f, 0.92f, 1.0f, 0.9f, 0.9f);
  m[mBubble].mtAlpha = 0.35f;
  for (TGLColor* c : {&m[mBubble].mtAmbient, &m[mBubble].mtDiffuse, &m[mBubble].mtSpecular}) (*c)[3] = 0.35f;
  m[mWhite] = Preset("Pearl", "FishWhit");
  m[mBlack] = Colour("FishEye", 0.02f, 0.02f, 0.03f, 0.9f, 0.8f);
  m[mClown] = Colour("Clown", 1.0f, 0.42f, 0.04f, 0.6f, 0.5f);
  m[mTang] = Colour("BlueTang", 0.12f, 0.35f, 1.0f, 0.6f, 0.5f);
  m[mTangFin] = Colour("TangFin", 1.0f, 0.84f, 0.1f, 0.4f, 0.4f);
  m[mAngel] = Colour("Angel", 0.95f, 0.88f, 0.45f, 0.6f, 0.5f);
  m[mAngelFin] = Colour("AngelFin", 0.25f, 0.75f, 0.85f, 0.4f, 0.4f);
  m[mGold] = Preset("Gold", "Goldfish");
  m[mGoldFin] = Colour("GoldFin", 1.0f, 0.62f, 0.22f, 0.4f, 0.4f);
  m[mMackerel] = Colour("Mackerel", 0.12f, 0.3f, 0.7f, 0.7f, 0.6f);
  m[mSilver] = Preset("Silver", "Belly");
  return m;
}

// ---- fish ----

enum class TTail : uint8_t { Forked, Crescent, Round, Fan, Square };

struct TFishShape {
  float Length;         // nose to tail tip
  float Height, Width;  // half-height and half-width of the body where it is thickest
  float Thickest;       // where that is, 0 nose .. 1 tail stalk
  float Stalk;          // the tail stalk's height as a fraction of the thickest
  TTail Tail;
  float TailLength, TailSpan;                             // fractions of Length and of Height
  float DorsalFrom, DorsalTo, DorsalHeight, DorsalSweep;  // along the body; height in Heights
  float AnalFrom, AnalTo, AnalHeight, AnalSweep;
  float Pectoral;                                // length in Heights
  int32_t Body, Belly, Stripe, FinMat;           // Belly and Stripe -1 for none
  std::vector<std::pair<float, float>> Stripes;  // bands along the body
};

// Kept by hand: one line per part of the fish.
// clang-format off
const TFishShape kClownfish{
    .Length = 10, .Height = 2.2f, .Width = 1.25f, .Thickest = 0.38f, .Stalk = 0.42f,
    .Tail = TTail::Round, .TailLength = 0.22f, .TailSpan = 1.0f,
    .DorsalFrom = 0.3f, .DorsalTo = 0.86f, .DorsalHeight = 0.55f, .DorsalSweep = 0.25f,
    .AnalFrom = 0.55f, .AnalTo = 0.86f, .AnalHeight = 0.45f, .AnalSweep = 0.2f, .Pectoral = 0.8f,
    .Body = mClown, .Belly = -1, .Stripe = mWhite, .FinMat = mClown,
    .Stripes = {{0.16f, 0.24f}, {0.48f, 0.57f}, {0.9f, 1.0f}}};
const TFishShape kBlueTang{
    .Length = 14, .Height = 3.6f, .Width = 1.3f, .Thickest = 0.42f, .Stalk = 0.24f,
    .Tail = TTail::Crescent, .TailLength = 0.2f, .TailSpan = 0.8f,
    .DorsalFrom = 0.22f, .DorsalTo = 0.95f, .DorsalHeight = 0.3f, .DorsalSweep = 0.15f,
    .AnalFrom = 0.5f, .AnalTo = 0.95f, .AnalHeight = 0.28f, .AnalSweep = 0.15f, .Pectoral = 0.75f,
    .Body = mTang, .Belly = -1, .Stripe = -1, .FinMat = mTangFin, .Stripes = {}};
const TFishShape kAngelfish{
    .Length = 11, .Height = 4.2f, .Width = 0.9f, .Thickest = 0.4f, .Stalk = 0.22f,
    .Tail = TTail::Square, .TailLength = 0.2f, .TailSpan = 0.6f,
    .DorsalFrom = 0.4f, .DorsalTo = 0.85f, .DorsalHeight = 1.6f, .DorsalSweep = 0.85f,
    .AnalFrom = 0.5f, .AnalTo = 0.85f, .AnalHeight = 1.5f, .AnalSweep = 0.85f, .Pectoral = 0.5f,
    .Body = mAngel, .Belly = -1, .Stripe = mBlack, .FinMat = mAngelFin,
    .Stripes = {{0.2f, 0.26f}, {0.5f, 0.58f}}};
const TFishShape kGoldfish{
    .Length = 11, .Height = 2.7f, .Width = 1.9f, .Thickest = 0.35f, .Stalk = 0.3f,
    .Tail = TTail::Fan, .TailLength = 0.38f, .TailSpan = 1.3f,
    .DorsalFrom = 0.35f, .DorsalTo = 0.8f, .DorsalHeight = 0.55f, .DorsalSweep = 0.2f,
    .AnalFrom = 0.7f, .AnalTo = 0.9f, .AnalHeight = 0.45f, .AnalSweep = 0.2f, .Pectoral = 0.9f,
    .Body = mGold, .Belly = -1, .Stripe = -1, .FinMat = mGoldFin, .Stripes = {}};
const TFishShape kMackerel{
    .Length = 18, .Height = 2.2f, .Width = 1.5f, .Thickest = 0.4f, .Stalk = 0.16f,
    .Tail = TTail::Forked, .TailLength = 0.24f, .TailSpan = 1.7f,
    .DorsalFrom = 0.3f, .DorsalTo = 0.5f, .DorsalHeight = 0.6f, .DorsalSweep = 0.45f,
    .AnalFrom = 0.6f, .AnalTo = 0.75f, .AnalHeight = 0.3f, .AnalSweep = 0.4f, .Pectoral = 0.8f,
    .Body = mMackerel, .Belly = mSilver, .Stripe = -1, .FinMat = mMackerel, .Stripes = {}};
// clang-format on

// The body's outline: 0 at the nose, 1 where thickest, Stalk at the tail stalk.
float BodyProfile(const TFishShape& s, float t) {
  if (t < s.Thickest) {
    const float a = (s.Thickest - t) / s.Thickest;
    return std::sqrt(std::max(0.0f, 1 - a * a));
  }
  return s.Stalk + (1 - s.Stalk) * std::cos(kPi / 2 * (t - s.Thickest) / (1 - s.Thickest));
}

// One fish along +X (nose at +Length / 2), back up, bent sideways by aBend as if swimming.
void BuildFish(T3DModel& m, const TFishShape& s, float aBend) {
  TMeshBuilder b(m);
  const float L = s.Length, Lb = 0.8f * L, xNose = L / 2;
  auto X = [&](float t) { return xNose - t * Lb; };
  auto H = [&](float t) { return s.Height * BodyProfile(s, t); };
  auto W = [&](float t) { return s.Width * BodyProfile(s, t) * (t > s.Thickest ? 1 - 0.3f * (t - s.Thickest) : 1); };

  // Body: rings from just behind the nose to the tail stalk, denser at the head.
  constexpr int kRings = 22, kSeg = 16;
  std::vector<float> ts;
  std::vector<TRing> rings;
  for (int k = 1; k <= kRings; ++k) {
    const float t = std::pow(static_cast<float>(k) / kRings, 1.25f);
    ts.push_back(t);
    rings.push_back({{X(t), 0, 0}, {0, 1, 0}, {0, 0, -1}, H(t), W(t)});
  }
  const TV nose{xNose, 0, 0}, tail{X(1) - 0.03f * L, 0, 0};
  Tube(b, rings, kSeg, &nose, &tail, [&](int band, int j) {
    const float t = band < 0 ? 0 : (band + 1 < kRings ? (ts[band] + ts[band + 1]) / 2 : 1);
    for (const auto& [from, to] : s.Stripes)
      if (t >= from && t <= to && s.Stripe >= 0) return s.Stripe;
    const float a = 2 * kPi * (static_cast<float>(j) + 0.5f) / kSeg;
    if (s.Belly >= 0 && std::cos(a) < -0.3f) return s.Belly;
    return s.Body;
  });

  // Tail fin in the body's mid plane, its root inside the tail stalk.
  const float root = X(1) + 0.04f * L, rootH = 0.9f * H(1), span = s.TailSpan * s.Height, TL = s.TailLength * L;
  Fin(
      b, 8, 5,
      [&](float u, float v) {
        const float c = 2 * u - 1;
        float len = TL, grow = v;
        switch (s.Tail) {
          case TTail::Forked: len = TL * (0.4f + 0.6f * std::pow(std::fabs(c), 1.3f)); break;
          case TTail::Crescent: len = TL * (0.75f + 0.25f * c * c); break;
          case TTail::Round:
            len = TL * (0.7f + 0.3f * std::cos(kPi * c / 2));
            grow = std::pow(v, 0.6f);
            break;
          case TTail::Fan:
            len = TL * (0.8f + 0.2f * std::fabs(c)) * (1 + 0.06f * std::sin(6 * kPi * u));
            grow = std::pow(v, 0.7f);
            break;
          case TTail::Square: len = TL * (0.92f + 0.08f * std::fabs(c)); break;
        }
        return TV{root - v * len, c * (rootH * (1 - grow) + span * grow), 0};
      },
      FinThickness(0.35f * W(1), 4), s.FinMat);

  // Dorsal and anal fins: roots inside the back and the belly, swept toward the tail.
  auto midFin = [&](float from, float to, float height, float sweep, float up) {
    Fin(
        b, 10, 4,
        [=, &X, &H](float u, float v) {
          const float t = from + (to - from) * u;
          const float fin = height * s.Height * std::pow(std::max(0.0f, std::sin(kPi * std::pow(u, 0.6f))), 0.8f);
          const float lift = 0.8f * H(t) + v * (0.2f * H(t) + fin);
          return TV{X(t) - sweep * v * fin, up * lift, 0};
        },
        FinThickness(0.12f * s.Width, 5), s.FinMat);
  };
  midFin(s.DorsalFrom, s.DorsalTo, s.DorsalHeight, s.DorsalSweep, 1);
  midFin(s.AnalFrom, s.AnalTo, s.AnalHeight, s.AnalSweep, -1);

  // Pectoral fins behind the gills, below the middle of either side, spread back and out.
  for (float side : {-1.0f, 1.0f}) {
    const float theta = kPi / 2 + 0.45f;
    Fin(
        b, 5, 3,
        [&, side](float u, float v) {
          const float t = 0.27f + 0.07f * u;
          const TV rootPt{X(t), 0.85f * H(t) * std::cos(theta), side * 0.85f * W(t) * std::sin(theta)};
          const TV dir = Unit({-1, -0.3f, side * 0.6f});
          const float len = s.Pectoral * s.Height * (0.55f + 0.45f * std::sin(kPi * u));
          return rootPt + dir * (v * len) + TV{0, 0, side * 0.15f * len * v * v};
        },
        FinThickness(0.06f * s.Width, 3), s.FinMat);
  }

  // Eyes: a white ball with a black pupil on each side of the head.
  const float te = 0.12f, eyeR = std::min(0.045f * L, 0.25f * s.Height);
  for (float side : {-1.0f, 1.0f}) {
    const TV c{X(te), 0.3f * H(te), side * (0.9f * W(te) - 0.2f * eyeR)};
    Sphere(b, c, eyeR, 8, 5, mWhite);
    Sphere(b, c + TV{0.1f * eyeR, 0, side * 0.55f * eyeR}, 0.6f * eyeR, 8, 5, mBlack);
  }

  // Swimming: the body bends sideways more and more toward the tail.
  for (T3dPoint& p : m.Vertices) {
    const float a = (xNose - p.X) / L;
    p.Z += aBend * L * a * a;
  }
}

// ---- the sea floor and what grows on it ----

constexpr float kFloorHalf = 52;
constexpr float kFloorLevel = -22;

float FloorHeight(float x, float z) {
  float y = kFloorLevel + 1.4f * std::sin(0.075f * x + 0.8f) * std::cos(0.06f * z - 0.3f) +
            0.6f * std::sin(0.045f * x - 0.13f * z) + 0.22f * std::sin(0.55f * x + 0.2f * z);
  const float r = std::max(std::fabs(x), std::fabs(z)) / kFloorHalf;
  if (r > 0.8f) y -= 4 * ((r - 0.8f) / 0.2f) * ((r - 0.8f) / 0.2f);  // the patch's rim falls away
  return y;
}

void BuildFloor(T3DModel& m) {
  TMeshBuilder b(m);
  b.SetMaterial(mSand);
  constexpr int kCells = 36;
  for (int j = 0; j <= kCells; ++j)
    for (int i = 0; i <= kCells; ++i) {
      const float x = -kFloorHalf + 2 * kFloorHalf * static_cast<float>(i) / kCells;
      const float z = -kFloorHalf + 2 * kFloorHalf * static_cast<float>(j) / kCells;
      b.Vertex({x, FloorHeight(x, z), z});
    }
  auto at = [](int i, int j) { return static_cast<uint32_t>(j * (kCells + 1) + i); };
  // Up is +Y: seen from above, +X then +Z turns clockwise, so the rows go the other way round.
  for (int j = 0; j < kCells; ++j)
    for (int i = 0; i < kCells; ++i) b.Quad(at(i, j), at(i, j + 1), at(i + 1, j + 1), at(i + 1, j));
}

// A boulder: a lumpy, flattened ball sunk into the sand.
void BuildRock(T3DModel& m, TV c, float r, uint32_t seed, int32_t aMat) {
  TMeshBuilder b(m);
  TRandom rnd(seed);
  const uint32_t first = Sphere(b, {0, 0, 0}, 1, 18, 10, aMat);
  TV k[3];
  float ph[3];
  for (int i = 0; i < 3; ++i) {
    k[i] = Unit({rnd.Range(-1, 1), rnd.Range(-1, 1), rnd.Range(-1, 1)}) * rnd.Range(1.5f, 3.5f);
    ph[i] = rnd.Range(0, 2 * kPi);
  }
  const float sx = rnd.Range(1.1f, 1.4f), sy = rnd.Range(0.6f, 0.8f), sz = rnd.Range(0.9f, 1.1f);
  const float yaw = rnd.Range(0, 2 * kPi);
  for (uint32_t i = first; i < b.VertexCount(); ++i) {
    T3dPoint& p = b.VertexAt(i);
    const TV q{p.X, p.Y, p.Z};
    float lump = 1;
    for (int n = 0; n < 3; ++n) lump += 0.12f * std::sin(Dot(k[n], q) + ph[n]);
    const TV s{q.x * sx * lump * r, q.y * sy * lump * r, q.z * sz * lump * r};
    p.X = c.x + s.x * std::cos(yaw) - s.z * std::sin(yaw);
    p.Y = c.y + s.y;
    p.Z = c.z + s.x * std::sin(yaw) + s.z * std::cos(yaw);
  }
}

// A clump of flat, twisting, swaying strands.
void BuildWeeds(T3DModel& m, TV c, int count, float height, uint32_t seed, int32_t aMat) {
  TMeshBuilder b(m);
  TRandom rnd(seed);
  for (int s = 0; s < count; ++s) {
    const float a = rnd.Range(0, 2 * kPi), d = rnd.Range(0.5f, 3.5f);
    const TV base{c.x + d * std::cos(a), 0, c.z + d * std::sin(a)};
    const float h = height * rnd.Range(0.6f, 1.0f), r = rnd.Range(0.5f, 0.8f), ph = rnd.Range(0, 2 * kPi);
    const float swayX = rnd.Range(1.5f, 3.5f), swayZ = rnd.Range(1.0f, 3.0f);
    auto centre = [&](float t) {
      return TV{base.x + swayX * t * std::sin(2.6f * t + ph), FloorHeight(base.x, base.z) - 0.5f + h * t,
                base.z + swayZ * t * std::cos(2.1f * t + ph)};
    };
    std::vector<TRing> rings;
    constexpr int kRings = 12;
    for (int k = 0; k <= kRings; ++k) {
      const float t = static_cast<float>(k) / kRings;
      const float w = r * (1 - 0.8f * t) * (0.8f + 0.4f * std::sin(kPi * t));
      rings.push_back(RingAcross(centre(t), centre(t + 0.01f) - centre(t), {1, 0, 0}, w, 0.3f * w, 2.5f * t + ph));
    }
    const TV bottom = centre(-0.02f), top = centre(1.04f);
    Tube(b, rings, 6, &bottom, &top, OneMaterial(aMat));
  }
}

// A branching coral: each branch a tapered, rounded tube that forks into two or three.
void Branch(TMeshBuilder& b, TRandom& rnd, TV start, TV dir, float len, float r, int depth, int32_t aMat) {
  dir = Unit(dir);
  const TV bend = Unit(TV{rnd.Range(-1, 1), rnd.Range(-0.2f, 0.6f), rnd.Range(-1, 1)}) * 0.25f;
  auto point = [&](float t) { return start + dir * (len * t) + bend * (len * t * t); };
  std::vector<TRing> rings;
  constexpr int kRings = 3;
  for (int k = 0; k <= kRings; ++k) {
    const float t = static_cast<float>(k) / kRings;
    const float rr = r * (1 - 0.3f * t);
    rings.push_back(RingAcross(point(t), point(t + 0.01f) - point(t), {1, 0, 0.3f}, rr, rr));
  }
  const TV bottom = point(0) - dir * (0.5f * r), top = point(1) + Unit(point(1) - point(0.99f)) * (0.7f * r);
  Tube(b, rings, 6, &bottom, &top, OneMaterial(aMat));
  if (depth == 0) return;
  const int forks = rnd.Next() < 0.2f ? 3 : 2;
  const TV end = point(1), up = Unit(point(1) - point(0.99f));
  for (int f = 0; f < forks; ++f) {
    const float a = 2 * kPi * (static_cast<float>(f) + rnd.Range(0, 0.5f)) / static_cast<float>(forks);
    const TV side = Unit(Cross(up, TV{std::cos(a), 0.1f, std::sin(a)}));
    Branch(b, rnd, end, up + side * rnd.Range(0.5f, 0.9f) + TV{0, 0.35f, 0}, len * rnd.Range(0.6f, 0.8f), 0.7f * r,
           depth - 1, aMat);
  }
}

void BuildCoral(T3DModel& m, TV c, float size, uint32_t seed, int32_t aMat) {
  TMeshBuilder b(m);
  TRandom rnd(seed);
  for (int trunk = 0; trunk < 2; ++trunk) {
    const TV base{c.x + rnd.Range(-1.5f, 1.5f), FloorHeight(c.x, c.z) - 0.5f, c.z + rnd.Range(-1.5f, 1.5f)};
    Branch(b, rnd, base, {rnd.Range(-0.3f, 0.3f), 1, rnd.Range(-0.3f, 0.3f)}, size, 0.12f * size, 3, aMat);
  }
}

// A brain coral: a dome with winding ridges.
void BuildBrainCoral(T3DModel& m, TV c, float r, int32_t aMat) {
  TMeshBuilder b(m);
  std::vector<TRing> rings;
  constexpr int kLat = 14, kSeg = 36;
  const float y0 = FloorHeight(c.x, c.z) - 0.3f * r;
  for (int k = 0; k < kLat; ++k) {
    const float a = -0.35f + (kPi / 2 + 0.35f) * static_cast<float>(k) / kLat;
    rings.push_back(
        {{c.x, y0 + 0.75f * r * std::sin(a), c.z}, {1, 0, 0}, {0, 0, -1}, r * std::cos(a), r * std::cos(a)});
  }
  const TV bottom{c.x, y0 - 0.5f * r, c.z}, top{c.x, y0 + 0.75f * r, c.z};
  const uint32_t first = b.VertexCount();
  Tube(b, rings, kSeg, &bottom, &top, OneMaterial(aMat));
  for (uint32_t i = first; i < b.VertexCount(); ++i) {
    T3dPoint& p = b.VertexAt(i);
    const float dx = p.X - c.x, dy = p.Y - y0, dz = p.Z - c.z;
    const float lon = std::atan2(dz, dx), lat = std::atan2(dy, std::sqrt(dx * dx + dz * dz));
    const float grooves =
        0.5f * std::sin(12 * lat + 3 * std::sin(6 * lon)) + 0.5f * std::sin(8 * lon + 2 * std::sin(5 * lat));
    const float ridge = 1 + 0.07f * std::sqrt(std::max(0.0f, std::cos(lat))) * grooves;  // calm at the top
    p.X = c.x + dx * ridge;
    p.Y = y0 + dy * ridge;
    p.Z = c.z + dz * ridge;
  }
}

// A five-armed starfish lying on the sand: a raised top over a flat underside.
void BuildStarfish(T3DModel& m, TV c, float r, float yaw, int32_t aMat) {
  TMeshBuilder b(m);
  b.SetMaterial(aMat);
  constexpr int kSeg = 40, kRings = 4;
  const float y0 = FloorHeight(c.x, c.z) + 0.1f;
  auto outline = [&](float a) {
    const float lobe = 0.5f + 0.5f * std::cos(5 * (a - yaw));
    return r * (0.3f + 0.7f * lobe * lobe);
  };
  const uint32_t topCentre = b.Vertex({c.x, y0 + 0.22f * r, c.z});
  const uint32_t bottomCentre = b.Vertex({c.x, y0, c.z});
  const uint32_t first = b.VertexCount();
  for (int k = 1; k <= kRings; ++k)
    for (int j = 0; j < kSeg; ++j) {
      const float a = 2 * kPi * static_cast<float>(j) / kSeg, f = static_cast<float>(k) / kRings;
      const float rr = outline(a) * f,
                  lift = k == kRings ? 0 : 0.22f * r * (1 - f * f) * (0.6f + 0.4f * outline(a) / r);
      b.Vertex({c.x + rr * std::cos(a), y0 + lift, c.z + rr * std::sin(a)});
    }
  auto at = [&](int k, int j) { return first + static_cast<uint32_t>((k - 1) * kSeg + (j % kSeg)); };
  // Angles grow from +X toward +Z, which turns clockwise seen from above.
  for (int j = 0; j < kSeg; ++j) {
    b.Triangle(topCentre, at(1, j + 1), at(1, j));
    for (int k = 1; k < kRings; ++k) b.Quad(at(k, j), at(k, j + 1), at(k + 1, j + 1), at(k + 1, j));
    b.Triangle(bottomCentre, at(kRings, j), at(kRings, j + 1));
  }
}

void BuildBubbles(T3DModel& m, TV c, int count, uint32_t seed) {
  TMeshBuilder b(m);
  TRandom rnd(seed);
  float y = c.y;
  for (int i = 0; i < count; ++i) {
    const float r = rnd.Range(0.5f, 1.3f);
    y += 2.2f * r + rnd.Range(0.5f, 2.0f);
    Sphere(b, {c.x + rnd.Range(-1.2f, 1.2f), y, c.z + rnd.Range(-1.2f, 1.2f)}, r, 8, 6, mBubble);
  }
}

// ---- the whole scene ----

struct TFishPlace {
  const char* Name;
  const TFishShape* Shape;
  TV At;
  float Yaw, Pitch, Bend, Scale;  // degrees for the angles
};

void BuildScene(T3dModels& aModels, TGLMaterials& aMaterials) {
  aMaterials = SceneMaterials();
  auto add = [&](const char* aName) -> T3DModel& {
    OpglModelManager->NewOneModel(aModels, aName);
    return aModels.back();
  };
  BuildFloor(add("SeaFloor"));
  BuildRock(add("Rock1"), {-30, kFloorLevel + 1, -18}, 9, 11, mRock);
  BuildRock(add("Rock2"), {26, kFloorLevel + 0.5f, -26}, 7, 12, mMossRock);
  BuildRock(add("Rock3"), {-9, kFloorLevel + 0.5f, 21}, 4.5f, 13, mRock);
  BuildRock(add("Rock4"), {36, kFloorLevel + 0.5f, 18}, 5.5f, 14, mMossRock);
  BuildWeeds(add("Weeds1"), {-40, 0, 8}, 5, 34, 21, mWeed);
  BuildWeeds(add("Weeds2"), {14, 0, -34}, 4, 30, 22, mKelp);
  BuildWeeds(add("Weeds3"), {40, 0, -4}, 4, 26, 23, mWeed);
  BuildWeeds(add("Weeds4"), {-18, 0, -36}, 4, 38, 24, mKelp);
  BuildCoral(add("Coral1"), {4, 0, -14}, 5.5f, 31, mCoralPink);
  BuildCoral(add("Coral2"), {-24, 0, 30}, 4.5f, 32, mCoralOrange);
  BuildBrainCoral(add("Brain1"), {22, 0, 28}, 5.5f, mBrain);
  BuildStarfish(add("Star1"), {-2, 0, 36}, 3.5f, 0.3f, mStar);
  BuildStarfish(add("Star2"), {30, 0, -8}, 2.8f, 1.1f, mStar);
  BuildBubbles(add("Bubbles"), {-27, -12, -16}, 10, 41);

  const TFishPlace fish[] = {
      {"Clown1", &kClownfish, {13, -12, 0}, 200, 5, 0.1f, 1.5f},
      {"Clown2", &kClownfish, {-1, -14, -20}, 160, -4, -0.12f, 1.3f},
      {"Tang1", &kBlueTang, {-22, 0, 8}, 30, 3, 0.1f, 1.4f},
      {"Tang2", &kBlueTang, {24, 4, 6}, -140, -5, -0.08f, 1.3f},
      {"Angel1", &kAngelfish, {-5, -4, 16}, 70, 0, 0.06f, 1.5f},
      {"Gold1", &kGoldfish, {20, -10, -14}, 250, 8, 0.14f, 1.5f},
      {"Mackrel1", &kMackerel, {-12, 16, -4}, -20, 2, 0.08f, 1.3f},
      {"Mackrel2", &kMackerel, {4, 21, -12}, -25, 4, -0.06f, 1.2f},
      {"Mackrel3", &kMackerel, {-4, 11, -20}, -15, 0, 0.1f, 1.25f},
  };
  for (const TFishPlace& f : fish) {
    T3DModel& m = add(f.Name);
    BuildFish(m, *f.Shape, f.Bend);
    OpglModelManager->ScaleModel(m, f.Scale, f.Scale, f.Scale);
    OpglModelManager->RotateModelZYX(m, 0, f.Yaw, f.Pitch);
    OpglModelManager->TranslateModel(m, f.At.x, f.At.y, f.At.z);
  }
  for (T3DModel& m : aModels) {
    m.VerticeNum = static_cast<uint32_t>(m.Vertices.size());
    m.FaceNum = static_cast<uint32_t>(m.Faces.size());
  }
}

// ---- checking the written file ----

bool SavePpm(const std::string& aFile, const std::vector<uint8_t>& aRgba, int w, int h) {
  std::ofstream out(aFile, std::ios::binary);
  out << "P6\n" << w << " " << h << "\n255\n";
  for (int y = h - 1; y >= 0; --y)
    for (int x = 0; x < w; ++x)
      out.write(reinterpret_cast<const char*>(&aRgba[(static_cast<size_t>(y) * w + x) * 4]), 3);
  return static_cast<bool>(out);
}

// Draws the scene as the program first shows it: the home view, the default lights, opaque faces then
// transparent ones blended without depth writes.
bool Preview(const T3dModels& aModels, const TGLMaterials& aMaterials, const std::string& aFile,
             const std::string& aModelName) {
  constexpr int kW = 1024, kH = 768;
  const TEglDisplay display = EglOpenDisplay(TEglPlatform::epSurfaceless);
  if (display == nullptr) return false;
  TEglConfigRequest request;
  const TEglConfig config = EglChooseConfig(display, request);
  if (config == nullptr) return false;
  const TEglContext context = EglCreateContext(display, config);
  const TEglSurface surface = EglCreatePbufferSurface(display, config, kW, kH);
  if (context == nullptr || surface == nullptr || !EglMakeCurrent(surface, context)) return false;

  float minx, miny, minz, maxx, maxy, maxz;
  OpglModelManager->GetModelsMinMax(aModels, minx, miny, minz, maxx, maxy, maxz);
  const float extent = std::max({maxx - minx, maxy - miny, maxz - minz});
  for (const T3DModel& m : aModels)
    if (m.Name == aModelName) OpglModelManager->GetModelMinMax(m, minx, miny, minz, maxx, maxy, maxz);
  TGLView view{};
  OpglCamerer->InitialView(view, pmPerspective, vsUser, Make3dPoint4(0, 0, extent, 1), Make3dPoint4(0, 0, 0, 1),
                           2 * extent);
  OpglCamerer->RefreshView(view, 0, 0, kW, kH);
  OpglCamerer->Home(view, minx, miny, minz, maxx, maxy, maxz);
  OpglCamerer->RotateAlongSideNormal(view, -25);  // a little from above, as a diver sees it
  TGLLights lights;
  OpglLighter->InitialLights(lights, Make3dPoint4(0, 0, 0, 1), extent / 2);
  OpglLighter->SetupLights(lights);

  glClearColor(0.05f, 0.2f, 0.35f, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  glShadeModel(GL_SMOOTH);
  OpglCamerer->SetupProjection(view);
  OpglCamerer->SetupModelView(view);
  OpglLighter->PositionAllLights();
  // The window's two passes, blending with the factors a render context starts with
  // (TOpglManager::InitialGLStates).
  OpglManager->SetBlendSrc(GL_SRC_ALPHA);
  OpglManager->SetBlendDst(GL_ONE_MINUS_SRC_ALPHA);
  OpglModelPainter->DrawModelsInPasses(aModels, aMaterials,
                                       TShowModes{asOpaque, asTransparent, asTextured, asPerPixelShade});
  glFinish();
  std::vector<uint8_t> rgba(static_cast<size_t>(kW) * kH * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, kW, kH, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  EglReleaseCurrent();
  EglDestroySurface(surface);
  EglDestroyContext(context);
  return SavePpm(aFile, rgba, kW, kH);
}

int Run(const std::string& aFile, const std::string& aPreview, const std::string& aModelName) {
  {
    T3dModels models;
    TGLMaterials materials;
    BuildScene(models, materials);
    for (const T3DModel& m : models)
      for (const T3dPoint& p : m.Vertices)
        if (!std::isfinite(p.X) || !std::isfinite(p.Y) || !std::isfinite(p.Z)) {
          std::fprintf(stderr, "%s has a point that is not a number\n", m.Name.c_str());
          return 1;
        }
    if (!OpglModelLoader->SaveToFile(aFile, models, materials, false)) return 1;
  }
  T3dModels models;
  TGLMaterials materials;
  if (!OpglModelLoader->LoadFromFile(aFile, models, materials)) return 1;
  size_t faces = 0;
  std::string names;
  for (const T3DModel& m : models) {
    faces += m.Faces.size();
    names += (names.empty() ? "" : " ") + m.Name + ":" + std::to_string(m.Faces.size());
    int zero = 0;
    // The reader's smoothed normals; a zero one would show as a black spot.
    for (const T3dPoint& n : m.Normals) zero += n.X == 0 && n.Y == 0 && n.Z == 0;
    if (zero > 0) names += " (" + std::to_string(zero) + " zero normals)";
  }
  float minx, miny, minz, maxx, maxy, maxz;
  OpglModelManager->GetModelsMinMax(models, minx, miny, minz, maxx, maxy, maxz);
  std::printf("models %zu faces %zu materials %zu box %.1f %.1f %.1f %.1f %.1f %.1f\n", models.size(), faces,
              materials.size(), minx, miny, minz, maxx, maxy, maxz);
  std::fprintf(stderr, "%s\n", names.c_str());
  if (!aPreview.empty() && !Preview(models, materials, aPreview, aModelName)) {
    std::fprintf(stderr, "no preview: %s\n", EglErrorText().c_str());
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string preview, model;
  if ((argc == 4 || argc == 5) && std::string(argv[2]) == "--preview") preview = argv[3];
  if (argc == 5) model = argv[4];
  if (argc != 2 && preview.empty()) {
    std::fprintf(stderr, "usage: %s <out.3ds> [--preview <picture.ppm> [<model name>]]\n", argv[0]);
    return 2;
  }
  RegisterFoundationModules();
  RegisterRasterModules();
  RegisterSceneModules();
  StartupModules();
  int rc = 1;
  try {
    rc = Run(argv[1], preview, model);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
  }
  if (rc == 1) std::printf("failed\n");
  ShutdownModules();
  return rc;
}
