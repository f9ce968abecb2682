// The polygon cutter over a fixed set of faces made here, everything it gives folded into one digest, so
// that a change meant to keep its output can be shown to keep it byte for byte:
//   bench_polygon_cut_digest [--faces=N] [--seed=S] [--threads=T] [--each]
// N faces (200,000 by default) of 3 to 20,000 corners, most below a hundred: random simple ones (stars,
// stars whose radius walks, grid polygons, combs, spirals, crescents, convex ones with corners in line,
// notches touching the far side, doubled corners and zero-width spikes), ones crossing themselves (free
// walks, stars in one stroke, crossing rings), and ones off their plane (flat faces with corners lifted by
// a hair or by much, combs folded with a corner on every fold, sheets bent round a cylinder, noisy and
// twisted strips), in the axis planes, a tilted plane or turned at random, near the origin or far from it.
// Each face is cut four ways, Cut with each TQuadForm, CutByEars and CutBySweep, by the cutter of one of T
// threads (4 by default), which cuts every T-th face, so that what its buffers keep from one face to the
// next shows too. FNV-1a 64 runs over each face's corner count and, per call, its kind, its triangles'
// corner numbers, Way(), EarsFirst() and Flips(); the digest is FNV-1a 64 over the faces' digests in
// their order (each face is made from its own seed), whatever T. The last lines give the counts and the
// digest; stderr the time, per kind of face and for each face that took over half a second. With --each, a line a face
// (its number, kind and digest) for finding the first face that differs between two builds.
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

#include "modelio/ModelPolygonTriangulate.h"
#include "modelio/PolygonShapes.h"

namespace {

const double kPi = 3.141592653589793;

// splitmix64: the same faces on every machine and build.
class TRandom {
 public:
  explicit TRandom(uint64_t aSeed) : FState(aSeed) {}
  uint64_t Next() {
    uint64_t z = (FState += 0x9e3779b97f4a7c15u);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9u;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebu;
    return z ^ (z >> 31);
  }
  int Below(int aN) { return static_cast<int>(Next() % static_cast<uint64_t>(aN)); }
  double Unit() { return static_cast<double>(Next() >> 11) * 0x1p-53; }
  double Between(double aLo, double aHi) { return aLo + (aHi - aLo) * Unit(); }

 private:
  uint64_t FState;
};

struct TDigest {
  uint64_t Hash = 14695981039346656037u;
  void Bytes(uint64_t aValue, int aCount) {
    for (int i = 0; i < aCount; ++i, aValue >>= 8) {
      Hash ^= aValue & 0xff;
      Hash *= 1099511628211u;
    }
  }
};

// ---- shapes in (x, y) ----

// Corner k at angle 2 pi k / n (jittered within its wedge), radius drawn from [0.1, 1].
TShape RandomStarShape(TRandom& r, int n) {
  TShape s;
  for (int k = 0; k < n; ++k) {
    const double a = 2 * kPi * (k + 0.9 * r.Unit()) / n, radius = r.Between(0.1, 1);
    s.push_back({radius * std::cos(a), radius * std::sin(a)});
  }
  return s;
}

// A star whose radius walks: long smooth stretches, deep bays.
TShape WalkingStar(TRandom& r, int n) {
  TShape s;
  double radius = 1;
  for (int k = 0; k < n; ++k) {
    radius = std::clamp(radius + r.Between(-0.15, 0.15), 0.05, 2.0);
    const double a = 2 * kPi * k / n;
    s.push_back({radius * std::cos(a), radius * std::sin(a)});
  }
  return s;
}

// A free walk of unit-ish steps: crosses itself, mostly.
TShape FreeWalk(TRandom& r, int n) {
  TShape s;
  double x = 0, y = 0, heading = 0;
  for (int k = 0; k < n; ++k) {
    s.push_back({x, y});
    heading += r.Between(-1.2, 1.2);
    x += std::cos(heading);
    y += std::sin(heading);
  }
  return s;
}

// A comb of about n corners, now and then with corners up its sides.
TShape RandomComb(TRandom& r, int n) {
  const double height = r.Between(1.5, 50);
  if (r.Below(2) == 0 || n < 12) return Comb(std::max(2, n / 4), height);
  std::vector<double> rows;
  const int count = 1 + r.Below(4);
  for (int i = 1; i <= count; ++i) rows.push_back(1 + (height - 1) * i / (count + 1));
  return CombWithRows(std::max(2, n / (4 + 2 * count)), height, rows);
}

// Points on an ellipse in order (convex), with runs of corners in line along a square's sides now and then.
TShape ConvexShape(TRandom& r, int n) {
  TShape s;
  if (r.Below(2) == 0) {
    const int side = std::max(1, n / 4);
    for (int k = 0; k < side; ++k) s.push_back({static_cast<double>(k), 0});
    for (int k = 0; k < side; ++k) s.push_back({static_cast<double>(side), static_cast<double>(k)});
    for (int k = 0; k < side; ++k) s.push_back({static_cast<double>(side - k), static_cast<double>(side)});
    for (int k = 0; k < side; ++k) s.push_back({0, static_cast<double>(side - k)});
    return s;
  }
  const double a = r.Between(0.2, 5), b = r.Between(0.2, 5);
  for (int k = 0; k < n; ++k) {
    const double t = 2 * kPi * k / n;
    s.push_back({a * std::cos(t), b * std::sin(t)});
  }
  return s;
}

// A random star on the integer grid with doubled corners and zero-width spikes put in: corners that turn
// neither way.
TShape SpikyShape(TRandom& r, int n) {
  TShape base = RandomStarShape(r, std::max(3, n / 2));
  TShape s;
  for (TP2 p : base) {
    p = {std::round(p.X * 64), std::round(p.Y * 64)};
    s.push_back(p);
    if (static_cast<int>(s.size()) >= n) break;
    switch (r.Below(4)) {
      case 0: s.push_back(p); break;
      case 1:
        // Out and back along one line: the spike's tip, then its foot again.
        s.push_back({p.X * 1.5, p.Y * 1.5});
        s.push_back(p);
        break;
      default: break;
    }
  }
  while (static_cast<int>(s.size()) > n) s.pop_back();
  return s;
}

// A face crossing itself: a star in one stroke, a ring across itself, or a star's corners in a random order.
TShape CrossingShape(TRandom& r, int n) {
  switch (r.Below(3)) {
    case 0: {
      int step = 2 + r.Below(std::max(1, n / 2 - 1));
      while (std::gcd(step, n) != 1) ++step;
      return StarInOneStroke(n, step);
    }
    case 1: return CrossingRing(std::max(3, n / 2));
    default: {
      TShape s = RandomStarShape(r, n);
      for (int k = 0; k < n / 8 + 1; ++k) std::swap(s[r.Below(n)], s[r.Below(n)]);
      return s;
    }
  }
}

// ---- faces in space ----

using TCorners = std::vector<TP3>;

TCorners Flat(const TShape& aShape) {
  TCorners c;
  for (const TP2& p : aShape) c.push_back({p.X, p.Y, 0});
  return c;
}

// A flat shape with a few corners lifted off its plane, by a hair or by much against its size.
TCorners Lifted(TRandom& r, const TShape& aShape) {
  TCorners c = Flat(aShape);
  double extent = 0;
  for (const TP2& p : aShape) extent = std::max({extent, std::fabs(p.X), std::fabs(p.Y)});
  const int lifts = 1 + r.Below(3);
  const double by = extent * (r.Below(2) == 0 ? 1e-6 : r.Between(0.05, 0.5));
  for (int k = 0; k < lifts; ++k) c[static_cast<std::size_t>(r.Below(static_cast<int>(c.size())))][2] += by;
  return c;
}

// A comb of about n corners folded across its teeth once, twice or to and fro, a corner on every fold.
TCorners FoldedComb(TRandom& r, int n) {
  const double height = r.Between(20, 1000);
  const int lines = 1 + r.Below(3);
  std::vector<double> folds;
  for (int i = 1; i <= lines; ++i) folds.push_back(1 + (height - 1) * i / (lines + 1));
  const double degrees = std::vector<double>{1, 5, 30, 90, 150}[static_cast<std::size_t>(r.Below(5))];
  return FoldAcross(CombWithRows(std::max(2, n / (4 + 2 * lines)), height, folds), folds, degrees, r.Below(2) == 0);
}

// A comb with a corner at every whole height up its sides wound round a cylinder along its bar, gently or
// past half a turn.
TCorners BentSheet(TRandom& r, int n) {
  const int height = std::max(3, static_cast<int>(std::lround(std::sqrt(n))));
  const int teeth = std::max(1, static_cast<int>(std::lround(n / (2.0 * height))));
  std::vector<double> rows;
  for (int y = 1; y < height; ++y) rows.push_back(y);
  const double degrees = r.Below(2) == 0 ? 60 : r.Between(100, 300), radius = height / (degrees * kPi / 180);
  TCorners c;
  for (const TP2& p : CombWithRows(teeth, height, rows)) {
    const double a = p.Y / radius;
    c.push_back({p.X, radius * std::sin(a), radius * (1 - std::cos(a))});
  }
  return c;
}

// A shape every corner of which is moved off its plane at random by up to a tenth of its size, or a strip
// twisted about its length.
TCorners NoisyOrTwisted(TRandom& r, int n) {
  if (r.Below(2) == 0) return TwistedStrip(std::max(2, n / 2));
  const TShape s = r.Below(2) == 0 ? WalkingStar(r, n) : RandomComb(r, n);
  TCorners c = Flat(s);
  double extent = 0;
  for (const TP2& p : s) extent = std::max({extent, std::fabs(p.X), std::fabs(p.Y)});
  for (TP3& p : c) p[2] = r.Between(-0.1, 0.1) * extent;
  return c;
}

// The corners put in space: scaled, in an axis plane, a 3-4-5 tilted one or turned at random, moved near
// or far from the origin, and rounded to float as a reader keeps them.
// A face of more than 1,500 corners is kept where float keeps its corners apart: rounded together, its
// outline crosses itself, and the ears that cut it then take seconds.
std::vector<T3dPoint> Place(TRandom& r, const TCorners& aCorners) {
  const bool big = aCorners.size() > 1500;
  const double scale =
      std::vector<double>{1, 100, 1e4, 1e-3}[static_cast<std::size_t>(big ? 1 + r.Below(2) : r.Below(4))];
  const double far = std::vector<double>{0, 0, 0, 1e3, 1e5, 1e6, 3e7}[static_cast<std::size_t>(r.Below(big ? 4 : 7))];
  const TP3 at{far * r.Between(-1, 1), far * r.Between(-1, 1), far * r.Between(-1, 1)};
  const int plane = r.Below(5);
  // A random turn: axis-angle.
  const double a = r.Between(0, 2 * kPi), b = r.Between(0, kPi), c = r.Between(0, 2 * kPi);
  const double ca = std::cos(a), sa = std::sin(a), cb = std::cos(b), sb = std::sin(b), cc = std::cos(c),
               sc = std::sin(c);
  std::vector<T3dPoint> out;
  for (const TP3& p : aCorners) {
    const double x = p[0] * scale, y = p[1] * scale, z = p[2] * scale;
    TP3 q{};
    switch (plane) {
      case 0: q = {x, y, z}; break;
      case 1: q = {z, x, y}; break;
      case 2: q = {y, z, x}; break;
      case 3: q = {x, 0.6 * y - 0.8 * z, 0.8 * y + 0.6 * z}; break;
      default: {
        const double x1 = ca * x - sa * y, y1 = sa * x + ca * y;
        const double y2 = cb * y1 - sb * z, z2 = sb * y1 + cb * z;
        q = {cc * x1 - sc * z2, y2, sc * x1 + cc * z2};
      }
    }
    T3dPoint v{};
    v.X = static_cast<float>(q[0] + at[0]);
    v.Y = static_cast<float>(q[1] + at[1]);
    v.Z = static_cast<float>(q[2] + at[2]);
    v.W = 1;
    out.push_back(v);
  }
  return out;
}

constexpr int kKinds = 16;
const char* const kKindNames[kKinds] = {"star",   "walking-star", "free-walk", "comb",   "spiral", "crescent",
                                        "grid",   "crossing",     "notches",   "convex", "spiky",  "lifted",
                                        "folded", "bent",         "noisy",     "quad"};

// Corners: most faces small, as files hold them, some of hundreds and thousands, a few up to 20,000. A
// face crossing itself is cut by ears that may look at every corner for each one they cut: those stop at
// 1,500.
int DrawSize(TRandom& r, int aKind) {
  const int band = r.Below(1000);
  const int n = band < 750   ? 5 + r.Below(36)
                : band < 950 ? 40 + r.Below(361)
                : band < 995 ? 400 + r.Below(1601)
                             : 2000 + r.Below(18001);
  const bool crossing = aKind == 2 || aKind == 6 || aKind == 7 || aKind == 10 || aKind == 14;
  return crossing ? std::min(n, 1500) : n;
}

std::vector<T3dPoint> MakeFace(TRandom& r, int aKind, int n) {
  switch (aKind) {
    case 0: return Place(r, Flat(RandomStarShape(r, n)));
    case 1: return Place(r, Flat(WalkingStar(r, n)));
    case 2: return Place(r, Flat(FreeWalk(r, n)));
    case 3: return Place(r, Flat(RandomComb(r, n)));
    case 4: return Place(r, Flat(SpiralStrip(std::max(6, n & ~1))));
    case 5: return Place(r, Flat(Crescent(std::max(6, n & ~1))));
    case 6: {
      // Untangling is quadratic: small grid polygons only, a grid-rounded star above.
      if (n <= 40) {
        TShapeRandom random(r.Next());
        TShape s = RandomSimpleShape(random, n, 6 + static_cast<int>(std::sqrt(n)) * 2);
        if (!s.empty()) return Place(r, Flat(s));
      }
      TShape s = RandomStarShape(r, n);
      for (TP2& p : s) p = {std::round(p.X * 40), std::round(p.Y * 40)};
      return Place(r, Flat(s));
    }
    case 7: return Place(r, Flat(CrossingShape(r, n)));
    case 8: return Place(r, Flat(NotchesTouchingTheLeftSide(std::max(1, (n - 4) / 3))));
    case 9: return Place(r, Flat(ConvexShape(r, n)));
    case 10: return Place(r, Flat(SpikyShape(r, n)));
    case 11: {
      const int pick = r.Below(3);
      return Place(r, Lifted(r, pick == 0 ? RandomStarShape(r, n) : pick == 1 ? RandomComb(r, n) : WalkingStar(r, n)));
    }
    case 12: return Place(r, FoldedComb(r, n));
    case 13: return Place(r, BentSheet(r, n));
    case 14: return Place(r, NoisyOrTwisted(r, n));
    default: {
      // Triangles and quads: convex, darts, bow-ties, off their plane.
      TCorners c;
      const int corners = 3 + r.Below(2);
      for (int k = 0; k < corners; ++k)
        c.push_back({r.Between(-1, 1), r.Between(-1, 1), r.Below(3) == 0 ? r.Between(-0.3, 0.3) : 0});
      return Place(r, c);
    }
  }
}

// What one thread gives for its share of the faces: per face its digest, and the counts.
struct TShare {
  std::vector<uint64_t> Digests;
  uint64_t Corners = 0, Triangles = 0, Flips = 0, Ears = 0, OutOfRange = 0;
  uint64_t Ways[5] = {};
  uint64_t KindFaces[kKinds] = {};
  double KindSeconds[kKinds] = {};
};

// Faces aFirst, aFirst + aStep, ... below aFaces, each made from its own seed, cut by one cutter.
void CutShare(uint64_t aSeed, long aFaces, long aFirst, long aStep, TShare& aShare) {
  TPolygonCutter cutter;
  std::vector<uint32_t> triangles;
  for (long f = aFirst; f < aFaces; f += aStep) {
    TRandom random(aSeed * 0x100000001b3u + static_cast<uint64_t>(f));
    const int kind = static_cast<int>(f % kKinds);
    const std::vector<T3dPoint> face = MakeFace(random, kind, DrawSize(random, kind));
    const std::size_t n = face.size();
    TDigest own;
    own.Bytes(n, 8);
    ++aShare.KindFaces[kind];
    aShare.Corners += n;
    triangles.assign(3 * (n - 2), 0);
    const auto start = std::chrono::steady_clock::now();
    for (int call = 0; call < 4; ++call) {
      switch (call) {
        case 0: cutter.Cut(triangles.data(), face.data(), n, TQuadForm::kFan); break;
        case 1: cutter.Cut(triangles.data(), face.data(), n, TQuadForm::kHalves); break;
        case 2: cutter.CutByEars(triangles.data(), face.data(), n); break;
        default: cutter.CutBySweep(triangles.data(), face.data(), n); break;
      }
      own.Bytes(static_cast<uint64_t>(call), 1);
      for (const uint32_t k : triangles) {
        own.Bytes(k, 4);
        aShare.OutOfRange += k >= n;
      }
      own.Bytes(static_cast<uint64_t>(cutter.Way()), 1);
      own.Bytes(cutter.EarsFirst(), 8);
      own.Bytes(cutter.Flips(), 8);
      aShare.Triangles += n - 2;
      aShare.Flips += cutter.Flips();
      aShare.Ears += cutter.EarsFirst();
      ++aShare.Ways[static_cast<int>(cutter.Way())];
    }
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    aShare.KindSeconds[kind] += took;
    if (took > 0.5) std::fprintf(stderr, "slow face %ld %s corners %zu: %.1f s\n", f, kKindNames[kind], n, took);
    aShare.Digests.push_back(own.Hash);
  }
}

}  // namespace

int main(int argc, char** argv) {
  long faces = 200000, threads = 4;
  uint64_t seed = 1;
  bool each = false;
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], "--faces=", 8) == 0) {
      faces = std::strtol(argv[i] + 8, nullptr, 10);
    } else if (std::strncmp(argv[i], "--seed=", 7) == 0) {
      seed = std::strtoull(argv[i] + 7, nullptr, 10);
    } else if (std::strncmp(argv[i], "--threads=", 10) == 0) {
      threads = std::max(1L, std::strtol(argv[i] + 10, nullptr, 10));
    } else if (std::strcmp(argv[i], "--each") == 0) {
      each = true;
    } else {
      std::fprintf(stderr, "usage: %s [--faces=N] [--seed=S] [--threads=T] [--each]\n", argv[0]);
      return 2;
    }
  const auto start = std::chrono::steady_clock::now();
  std::vector<TShare> shares(static_cast<std::size_t>(threads));
  std::vector<std::thread> running;
  for (long t = 0; t < threads; ++t)
    running.emplace_back(CutShare, seed, faces, t, threads, std::ref(shares[static_cast<std::size_t>(t)]));
  for (std::thread& t : running) t.join();
  // The faces' digests in their order, whatever thread cut them.
  TDigest digest;
  TShare all;
  for (long f = 0; f < faces; ++f) {
    const TShare& share = shares[static_cast<std::size_t>(f % threads)];
    const uint64_t own = share.Digests[static_cast<std::size_t>(f / threads)];
    digest.Bytes(own, 8);
    if (each)
      std::printf("face %ld %s digest %016llx\n", f, kKindNames[f % kKinds], static_cast<unsigned long long>(own));
  }
  for (const TShare& share : shares) {
    all.Corners += share.Corners;
    all.Triangles += share.Triangles;
    all.Flips += share.Flips;
    all.Ears += share.Ears;
    all.OutOfRange += share.OutOfRange;
    for (int w = 0; w < 5; ++w) all.Ways[w] += share.Ways[w];
    for (int k = 0; k < kKinds; ++k) {
      all.KindFaces[k] += share.KindFaces[k];
      all.KindSeconds[k] += share.KindSeconds[k];
    }
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  auto u = [](uint64_t v) { return static_cast<unsigned long long>(v); };
  std::printf("faces");
  for (int k = 0; k < kKinds; ++k) std::printf(" %s %llu", kKindNames[k], u(all.KindFaces[k]));
  std::printf("\n");
  std::printf("faces %ld corners %llu cuts %ld triangles %llu out-of-range %llu\n", faces, u(all.Corners), 4 * faces,
              u(all.Triangles), u(all.OutOfRange));
  std::printf("ways fan %llu swept %llu ears %llu forced-ears %llu folded %llu; ears-first %llu flips %llu\n",
              u(all.Ways[0]), u(all.Ways[1]), u(all.Ways[2]), u(all.Ways[3]), u(all.Ways[4]), u(all.Ears),
              u(all.Flips));
  std::printf("digest %016llx\n", u(digest.Hash));
  std::fflush(stdout);
  std::fprintf(stderr, "seconds %.1f, cutting per kind:", seconds);
  for (int k = 0; k < kKinds; ++k) std::fprintf(stderr, " %s %.1f", kKindNames[k], all.KindSeconds[k]);
  std::fprintf(stderr, "\n");
  return 0;
}
