// Splitting a folded face into its flat pieces: the planes it lies in, the folds where two of them meet, the
// stretches of each fold inside the face, and the outline cut along those into rings of corners.
#include "modelio/ModelPolygonFolds.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <optional>
#include <tuple>
#include <utility>

namespace {

// How far from a plane a corner still lies in it, against the face's extent (the largest coordinate distance
// of a corner from the first): well above float's rounding of a face near the origin (some 6e-8 of it) and
// the error of a plane fitted to such corners. A tolerance follows the size of what it measures.
constexpr double kOnPlane = 1e-6;
// A face of more planes than this is bent smoothly or twisted rather than folded (and a corner's planes fit
// in a mask).
using TMask = uint16_t;
constexpr std::size_t kMostPlanes = 16;
// The search for planes, one a round: items (corners and edges in no plane yet) picked to seed candidate
// planes (all of them, where there are few), the corners either side of a seed that a candidate is fitted
// to first, the sample of all corners it is then fitted to and the sample of items it is scored on, and the
// edges nearest a seed edge paired with it (a piece between two folds may have no corner of its own: only
// its edges show its plane).
constexpr std::size_t kSeeds = 16, kAllSeeds = 64;
constexpr uint32_t kWindow = 32;
constexpr std::size_t kProbe = 2048;
constexpr std::size_t kPartners = 4;
// Rounds of fitting a plane to the corners near it: a first guess from three corners close together widens
// its reach some tenfold a round.
constexpr int kFitRounds = 5;
// Two planes whose normals are closer than this (sine of the angle) make no fold.
constexpr double kParallel = 1e-9;
constexpr double kPi = 3.141592653589793;
// Ways of splitting one face tried: an outline may bound more than one surface of flat pieces (a strip
// folded twice has planar long sides, so that its sides' planes and the plane of its two ends make a second
// one); each way bans planes the ways before it chose.
constexpr int kWays = 8;
// The largest face: half-edges (corners and both sides of each diagonal) are counted in 32 bits.
constexpr std::size_t kMostCorners = std::numeric_limits<uint32_t>::max() / 4;

struct TVec {
  double X, Y, Z;
};
TVec operator-(const TVec& a, const TVec& b) { return {a.X - b.X, a.Y - b.Y, a.Z - b.Z}; }
TVec operator+(const TVec& a, const TVec& b) { return {a.X + b.X, a.Y + b.Y, a.Z + b.Z}; }
TVec operator*(double s, const TVec& a) { return {s * a.X, s * a.Y, s * a.Z}; }
double Dot(const TVec& a, const TVec& b) { return a.X * b.X + a.Y * b.Y + a.Z * b.Z; }
TVec Cross(const TVec& a, const TVec& b) {
  return {a.Y * b.Z - a.Z * b.Y, a.Z * b.X - a.X * b.Z, a.X * b.Y - a.Y * b.X};
}
double Norm(const TVec& a) { return std::sqrt(Dot(a, a)); }

struct TPlane {
  TVec At, Normal;  // the normal of unit length
  double Off(const TVec& p) const { return Dot(p - At, Normal); }
};

using TChord = std::pair<uint32_t, uint32_t>;

// Two axes across a unit normal, square to it and to each other.
std::pair<TVec, TVec> AxesAcross(const TVec& n) {
  const double ax = std::fabs(n.X), ay = std::fabs(n.Y), az = std::fabs(n.Z);
  const TVec axis = ax <= ay && ax <= az ? TVec{1, 0, 0} : ay <= az ? TVec{0, 1, 0} : TVec{0, 0, 1};
  const TVec u = Cross(n, axis);
  const TVec unit = (1 / Norm(u)) * u;
  return {unit, Cross(n, unit)};
}

class TFoldSplit {
 public:
  bool Run(const T3dPoint* aCorners, std::size_t aCount, std::vector<uint32_t>& aPieceCorners,
           std::vector<uint32_t>& aPieceStarts);

 private:
  uint32_t Prev(uint32_t k) const { return k == 0 ? FCount - 1 : k - 1; }
  uint32_t Next(uint32_t k) const { return k + 1 == FCount ? 0 : k + 1; }
  bool On(const TPlane& aPlane, uint32_t k) const { return std::fabs(aPlane.Off(FAt[k])) <= FTol; }
  uint32_t Random(std::size_t aBelow);
  std::optional<TPlane> Through(uint32_t a, uint32_t b, uint32_t c) const;
  std::optional<TPlane> Turn(uint32_t k) const { return Through(Prev(k), k, Next(k)); }
  template <class TEach>
  bool Fit(TPlane& aPlane, TEach aEach) const;
  bool Banned(const TPlane& aPlane) const;
  bool FindPlanes();
  bool FindChords(std::vector<TChord>& aChords);
  bool Split(std::vector<TChord>& aChords, std::vector<uint32_t>& aPieceCorners, std::vector<uint32_t>& aPieceStarts,
             double& aArea);
  bool BanLoneArcPlanes();
  bool HasFlatStretch() const;

  uint32_t FCount = 0;
  std::vector<TVec> FAt;  // the corners, from the first
  double FTol = 0;
  std::vector<TPlane> FPlanes, FBanned;
  std::vector<TMask> FMask;  // per corner, the planes it lies in
  uint64_t FRandom = 0x9E3779B97F4A7C15u;
};

uint32_t TFoldSplit::Random(std::size_t aBelow) {
  FRandom = FRandom * 6364136223846793005u + 1442695040888963407u;
  return static_cast<uint32_t>((FRandom >> 33) % aBelow);
}

// The plane through three corners that stand well apart from a line: the third off the line of the others
// by more than the tolerance, against the longest side.
std::optional<TPlane> TFoldSplit::Through(uint32_t a, uint32_t b, uint32_t c) const {
  const TVec &p = FAt[a], &q = FAt[b], &r = FAt[c];
  const TVec n = Cross(q - p, r - p);
  const double area2 = Norm(n);
  const double longest = std::max({Norm(q - p), Norm(r - q), Norm(p - r)});
  if (!(area2 > FTol * longest)) return std::nullopt;
  return TPlane{p, (1 / area2) * n};
}

// Fits aPlane by least squares to the corners aEach gives that lie in it, round after round as its reach
// widens, till they stop changing. False where no three of them stand apart from a line.
template <class TEach>
bool TFoldSplit::Fit(TPlane& aPlane, TEach aEach) const {
  std::size_t last = 0;
  for (int round = 0; round < kFitRounds; ++round) {
    const TVec n = aPlane.Normal;
    // Named, not bound: the lambdas below take them.
    const auto axes = AxesAcross(n);
    const TVec u = axes.first, v = axes.second;
    std::size_t m = 0;
    double su = 0, sv = 0, sw = 0;
    aEach([&](uint32_t k) {
      const TVec d = FAt[k] - aPlane.At;
      const double w = Dot(d, n);
      if (!(std::fabs(w) <= FTol)) return;
      ++m;
      su += Dot(d, u);
      sv += Dot(d, v);
      sw += w;
    });
    if (m < 3) return false;
    if (m == last) return true;
    const double cu = su / m, cv = sv / m, cw = sw / m;
    double uu = 0, uv = 0, vv = 0, uw = 0, vw = 0;
    aEach([&](uint32_t k) {
      const TVec d = FAt[k] - aPlane.At;
      const double w = Dot(d, n);
      if (!(std::fabs(w) <= FTol)) return;
      const double du = Dot(d, u) - cu, dv = Dot(d, v) - cv, dw = w - cw;
      uu += du * du;
      uv += du * dv;
      vv += dv * dv;
      uw += du * dw;
      vw += dv * dw;
    });
    const double det = uu * vv - uv * uv;
    // Members along a line leave the plane free to turn about it: keep the plane as it was.
    if (!(det > 1e-12 * (uu + vv) * (uu + vv))) return round > 0;
    const double alpha = (uw * vv - vw * uv) / det, beta = (vw * uu - uw * uv) / det;
    const TVec normal = n - alpha * u - beta * v;
    aPlane.At = aPlane.At + cu * u + cv * v + cw * n;
    aPlane.Normal = (1 / Norm(normal)) * normal;
    last = m;
  }
  return true;
}

// Whether a plane is one a way before this one chose first: of a normal within a ten-thousandth of a turn
// of its, through its point.
bool TFoldSplit::Banned(const TPlane& aPlane) const {
  for (const TPlane& b : FBanned)
    if (Norm(Cross(aPlane.Normal, b.Normal)) <= 1e-4 && std::fabs(b.Off(aPlane.At)) <= 4 * FTol) return true;
  return false;
}

// Whether four corners in a row lie in a plane (three of them not in line), as they do in a piece with four
// corners in a row of its own. A face without (bent smoothly, or rough with noise, or folded into pieces of
// three corners in a row at most: triangles, mostly) is turned away at the cost of a look at each corner.
bool TFoldSplit::HasFlatStretch() const {
  for (uint32_t k = 0; k < FCount; ++k) {
    const uint32_t a = Prev(k), b = Next(k), c = Next(b);
    if (const std::optional<TPlane> p = Through(a, k, b); p && On(*p, c)) return true;
    if (const std::optional<TPlane> p = Through(k, b, c); p && On(*p, a)) return true;
  }
  return false;
}

// Bans the planes whose corners make one stretch of the outline each: a piece that may as well be the wall of
// another surface of the same outline (the side of a strip folded twice lies in a plane across its folds).
// False where there are none.
bool TFoldSplit::BanLoneArcPlanes() {
  bool banned = false;
  for (std::size_t p = 0; p < FPlanes.size(); ++p) {
    const TMask bit = static_cast<TMask>(1u << p);
    uint32_t arcs = 0;
    for (uint32_t k = 0; k < FCount; ++k) arcs += (FMask[k] & bit) != 0 && (FMask[Prev(k)] & bit) == 0 ? 1 : 0;
    if (arcs == 1) {
      FBanned.push_back(FPlanes[p]);
      banned = true;
    }
  }
  return banned;
}

// Finds the planes, one a round, till every corner lies in one and every edge has both ends in one: of
// candidates seeded at corners and edges in none yet (the plane of a corner's two edges, or of an edge and
// one of the edges nearest it), fitted to the corners near them and to a sample of all, the one holding most
// of a sample of those items (then most corners, then of the nearest seeds). A corner where the outline crosses a fold
// seeds a plane of no piece, which holds few; a piece's own plane holds its corners and edges, or where it has no
// corner of its own (a band between two folds), the edges its planes' neighbours leave over.
bool TFoldSplit::FindPlanes() {
  FMask.assign(FCount, 0);
  std::vector<uint32_t> probe;
  if (FCount <= kProbe) {
    for (uint32_t k = 0; k < FCount; ++k) probe.push_back(k);
  } else {
    for (std::size_t i = 0; i < kProbe; ++i) probe.push_back(Random(FCount));
  }
  std::vector<uint32_t> corners, edges, scoreCorners, scoreEdges, fitOn;
  std::vector<std::pair<double, uint32_t>> partners;
  std::vector<TVec> middles;  // the edges' middles
  std::vector<TPlane> fitted;
  // Per corner, the round its turn's plane was last looked at: neighbouring seeds share corners.
  std::vector<uint32_t> turnSeen(FCount, 0);
  uint32_t round = 0;
  auto sample = [&](const std::vector<uint32_t>& aFrom, std::vector<uint32_t>& aTo) {
    aTo.clear();
    if (aFrom.size() <= kProbe / 2) {
      aTo = aFrom;
      return;
    }
    for (std::size_t i = 0; i < kProbe / 2; ++i) aTo.push_back(aFrom[Random(aFrom.size())]);
  };
  // A small face's sample is all of it.
  auto window = [&](uint32_t k) {
    if (FCount <= kProbe) return;
    const uint32_t reach = kWindow;
    uint32_t c = k;
    for (uint32_t i = 0; i < reach; ++i) c = Prev(c);
    for (uint32_t i = 0; i <= 2 * reach; ++i, c = Next(c)) fitOn.push_back(c);
  };
  for (;;) {
    corners.clear();
    edges.clear();
    for (uint32_t k = 0; k < FCount; ++k) {
      if (FMask[k] == 0) corners.push_back(k);
      if ((FMask[k] & FMask[Next(k)]) == 0) edges.push_back(k);
    }
    if (corners.empty() && edges.empty()) return true;
    if (FPlanes.size() == kMostPlanes) return false;
    ++round;
    middles.clear();
    for (const uint32_t e : edges) middles.push_back(0.5 * (FAt[e] + FAt[Next(e)]));
    sample(corners, scoreCorners);
    sample(edges, scoreEdges);
    std::optional<TPlane> best;
    // Items it holds, then corners of the sample of all, then how near its seeds lie (nearer first).
    std::tuple<std::size_t, std::size_t, double> bestScore{0, 0, 0};
    fitted.clear();
    auto consider = [&](std::optional<TPlane> aPlane, std::initializer_list<uint32_t> aThrough, uint32_t aSeed,
                        uint32_t aOtherSeed, double aReach) {
      if (!aPlane) return;
      // Most seeds of a round lie in a plane fitted already: one fit each.
      for (const TPlane& f : fitted)
        if (std::all_of(aThrough.begin(), aThrough.end(), [&](uint32_t k) { return On(f, k); })) return;
      fitOn.clear();
      window(aSeed);
      if (aOtherSeed != aSeed) window(aOtherSeed);
      fitOn.insert(fitOn.end(), probe.begin(), probe.end());
      if (!Fit(*aPlane, [&](auto aVisit) {
            for (const uint32_t k : fitOn) aVisit(k);
          }))
        return;
      fitted.push_back(*aPlane);
      if (Banned(*aPlane)) return;
      std::size_t items = 0, support = 0;
      for (const uint32_t k : scoreCorners) items += On(*aPlane, k) ? 1 : 0;
      for (const uint32_t k : scoreEdges) items += On(*aPlane, k) && On(*aPlane, Next(k)) ? 1 : 0;
      for (const uint32_t k : probe) support += On(*aPlane, k) ? 1 : 0;
      const std::tuple<std::size_t, std::size_t, double> score{items, support, -aReach};
      if (items > 0 && (!best || score > bestScore)) {
        bestScore = score;
        best = aPlane;
      }
    };
    const std::size_t items = corners.size() + edges.size(), seeds = items <= kAllSeeds ? items : kSeeds;
    for (std::size_t s = 0; s < seeds; ++s) {
      const std::size_t pick = items <= kAllSeeds ? s : Random(items);
      auto turn = [&](uint32_t aCorner, uint32_t aSeed) {
        if (turnSeen[aCorner] == round) return;
        turnSeen[aCorner] = round;
        consider(Turn(aCorner), {Prev(aCorner), aCorner, Next(aCorner)}, aSeed, aSeed, 0);
      };
      if (pick < corners.size()) {
        const uint32_t k = corners[pick];
        turn(Prev(k), k);
        turn(k, k);
        turn(Next(k), k);
        continue;
      }
      const std::size_t at = pick - corners.size();
      const uint32_t k = edges[at], k1 = Next(k);
      turn(k, k);
      turn(k1, k);
      // The nearest edges that are not its neighbours: a band's other side lies across it, while the sides of
      // other bands further on (parallel to it in a strip folded to and fro) make planes of no piece.
      const TVec mid = 0.5 * (FAt[k] + FAt[k1]);
      // The kPartners nearest, kept in order as they come: most edges are further than the last kept.
      partners.clear();
      for (std::size_t i = 0; i < edges.size(); ++i) {
        const uint32_t e = edges[i];
        if (e == k || e == k1 || Next(e) == k) continue;
        const TVec d = middles[i] - mid;
        const std::pair<double, uint32_t> item{Dot(d, d), e};
        if (partners.size() == kPartners && !(item < partners.back())) continue;
        if (partners.size() == kPartners) partners.pop_back();
        partners.insert(std::upper_bound(partners.begin(), partners.end(), item), item);
      }
      const std::size_t keep = partners.size();
      for (std::size_t i = 0; i < keep; ++i) {
        const uint32_t e = partners[i].second, e1 = Next(e);
        const double se = Norm(Cross(FAt[k1] - FAt[k], FAt[e] - FAt[k]));
        const double se1 = Norm(Cross(FAt[k1] - FAt[k], FAt[e1] - FAt[k]));
        consider(Through(k, k1, se >= se1 ? e : e1), {k, k1, e, e1}, k, e, partners[i].first);
      }
    }
    if (!best) return false;
    TPlane plane = *best;
    Fit(plane, [&](auto aVisit) {
      for (uint32_t k = 0; k < FCount; ++k) aVisit(k);
    });
    const TMask bit = static_cast<TMask>(1u << FPlanes.size());
    std::size_t gained = 0;
    for (uint32_t k = 0; k < FCount; ++k)
      if (On(plane, k)) {
        gained += FMask[k] == 0 ? 1 : 0;
        FMask[k] |= bit;
      }
    // The planes left must hold the corners left: one of them at least its share. A face bent smoothly or
    // rough with noise finds a plane of three or four corners a round, and stops here at once.
    if (gained * (kMostPlanes - FPlanes.size()) < corners.size()) return false;
    for (const uint32_t k : edges) gained += (FMask[k] & FMask[Next(k)]) != 0 ? 1 : 0;
    if (gained == 0) return false;
    FPlanes.push_back(plane);
  }
}

// The diagonals along the folds. A fold of planes i and j holds the corners in both, along the line where
// they meet; walking along it, the outline crosses the fold at a corner, or at a stretch of corners along it
// (an edge on the fold), whose neighbours before and after lie on either side, one in i only and one in j
// only, and only touches it where both lie on one side. What lies between a crossing and the next is inside
// the face and outside by turns: each stretch inside, from a corner to one that is not its neighbour, is a
// diagonal (of no length where two notches' tips meet on the fold). A neighbour in neither plane (three pieces
// meeting at a corner), or a corner of the outline amid a stretch of it along the fold: not a face this
// splits.
bool TFoldSplit::FindChords(std::vector<TChord>& aChords) {
  std::vector<uint32_t> shared;
  for (uint32_t k = 0; k < FCount; ++k)
    if (std::popcount(FMask[k]) >= 2) shared.push_back(k);
  std::vector<uint32_t> runOf(FCount);
  std::vector<uint8_t> flips, seen;
  std::vector<std::pair<double, uint32_t>> along;
  const std::size_t planes = FPlanes.size();
  for (std::size_t i = 0; i < planes; ++i)
    for (std::size_t j = i + 1; j < planes; ++j) {
      const TMask bi = static_cast<TMask>(1u << i), bj = static_cast<TMask>(1u << j), both = bi | bj;
      auto on = [&](uint32_t k) { return (FMask[k] & both) == both; };
      along.clear();
      for (const uint32_t k : shared)
        if (on(k)) along.push_back({0, k});
      if (along.empty()) continue;
      const TVec line = Cross(FPlanes[i].Normal, FPlanes[j].Normal);
      const double sine = Norm(line);
      if (!(sine > kParallel) || along.size() >= FCount) return false;
      const TVec dir = (1 / sine) * line;
      // 0: in plane i only, 1: in plane j only, -1: in neither.
      auto side = [&](uint32_t k) { return (FMask[k] & both) == bi ? 0 : (FMask[k] & both) == bj ? 1 : -1; };
      flips.clear();
      std::size_t marked = 0;
      for (const auto& entry : along) {
        const uint32_t k = entry.second;
        if (on(Prev(k))) continue;
        const uint32_t run = static_cast<uint32_t>(flips.size());
        uint32_t last = k;
        runOf[k] = run;
        ++marked;
        while (on(Next(last))) {
          last = Next(last);
          runOf[last] = run;
          if (++marked > along.size()) return false;
        }
        const int before = side(Prev(k)), after = side(Next(last));
        if (before < 0 || after < 0) return false;
        flips.push_back(before != after ? 1 : 0);
      }
      if (marked != along.size()) return false;
      for (auto& [t, k] : along) t = Dot(FAt[k], dir);
      std::sort(along.begin(), along.end());
      seen.assign(flips.size(), 0);
      bool inside = false;
      std::optional<std::pair<double, uint32_t>> lastEnd;
      for (std::size_t a = 0; a < along.size();) {
        const uint32_t run = runOf[along[a].second];
        // A stretch along the fold is one piece of the walk: another corner amid it is the outline
        // touching itself there.
        if (seen[run] != 0) return false;
        seen[run] = 1;
        std::size_t b = a;
        while (b < along.size() && runOf[along[b].second] == run) ++b;
        if (lastEnd) {
          if (inside) aChords.push_back({lastEnd->second, along[a].second});
        }
        inside = inside != (flips[run] != 0);
        lastEnd = along[b - 1];
        a = b;
      }
      if (inside) return false;
    }
  return true;
}

// Cuts the outline along the diagonals into rings. Diagonals that cross none split a ring of corners as
// chords split a circle: each piece's corners come in the face's order, and at a corner its diagonals are
// met in the order of their far ends, counted on from the corner. A piece is followed along half-edges
// (corner k to k + 1, and each diagonal both ways), each taking the next one round its piece.
bool TFoldSplit::Split(std::vector<TChord>& aChords, std::vector<uint32_t>& aPieceCorners,
                       std::vector<uint32_t>& aPieceStarts, double& aArea) {
  const uint32_t n = FCount;
  if (aChords.empty()) return false;
  for (TChord& c : aChords)
    if (c.first > c.second) std::swap(c.first, c.second);
  std::sort(aChords.begin(), aChords.end(), [](const TChord& a, const TChord& b) {
    return a.first != b.first ? a.first < b.first : a.second > b.second;
  });
  {
    std::vector<uint32_t> open;
    for (std::size_t c = 0; c < aChords.size(); ++c) {
      const auto [a, b] = aChords[c];
      if (b - a < 2 || (a == 0 && b == n - 1)) return false;
      if (c > 0 && aChords[c - 1] == aChords[c]) return false;
      while (!open.empty() && open.back() <= a) open.pop_back();
      if (!open.empty() && open.back() < b) return false;  // the two cross
      open.push_back(b);
    }
  }
  const uint32_t d = static_cast<uint32_t>(aChords.size());
  std::vector<uint32_t> first(n + 1, 0);
  for (const auto& [a, b] : aChords) ++first[a + 1], ++first[b + 1];
  for (uint32_t k = 0; k < n; ++k) first[k + 1] += first[k];
  // Per slot (a diagonal seen from one end): its far corner, its diagonal, and its own corner.
  std::vector<uint32_t> far(2 * d), chordOf(2 * d), owner(2 * d), other(2 * d);
  {
    std::vector<uint32_t> fill(first.begin(), first.end() - 1);
    for (uint32_t c = 0; c < d; ++c) {
      const auto [a, b] = aChords[c];
      far[fill[a]] = b, chordOf[fill[a]] = c, owner[fill[a]++] = a;
      far[fill[b]] = a, chordOf[fill[b]] = c, owner[fill[b]++] = b;
    }
  }
  std::vector<std::pair<uint32_t, uint32_t>> order;
  std::vector<uint32_t> slotAtFirst(d);
  for (uint32_t k = 0; k < n; ++k) {
    const uint32_t s0 = first[k], s1 = first[k + 1];
    if (s1 - s0 > 1) {
      order.clear();
      for (uint32_t s = s0; s < s1; ++s) order.push_back({(far[s] + n - k) % n, chordOf[s]});
      std::sort(order.begin(), order.end());
      for (uint32_t s = s0; s < s1; ++s) far[s] = (order[s - s0].first + k) % n, chordOf[s] = order[s - s0].second;
    }
    for (uint32_t s = s0; s < s1; ++s) {
      if (aChords[chordOf[s]].first == k)
        slotAtFirst[chordOf[s]] = s;
      else
        other[s] = slotAtFirst[chordOf[s]];
    }
  }
  for (uint32_t s = 0; s < 2 * d; ++s)
    if (aChords[chordOf[s]].second == owner[s]) other[other[s]] = s;
  // Half-edge h < n runs from corner h to h + 1; n + s along slot s's diagonal from its corner.
  auto tail = [&](uint32_t h) { return h < n ? h : owner[h - n]; };
  auto next = [&](uint32_t h) -> uint32_t {
    if (h < n) {
      const uint32_t y = Next(h);
      return first[y + 1] > first[y] ? n + first[y + 1] - 1 : y;
    }
    const uint32_t back = other[h - n], y = owner[back];
    return back == first[y] ? y : n + back - 1;
  };
  const std::size_t halves = static_cast<std::size_t>(n) + 2 * d;
  std::vector<uint8_t> done(halves, 0);
  aPieceStarts.push_back(0);
  for (uint32_t h0 = 0; h0 < halves; ++h0) {
    if (done[h0] != 0) continue;
    const std::size_t from = aPieceCorners.size();
    uint32_t h = h0;
    do {
      if (done[h] != 0) return false;
      done[h] = 1;
      aPieceCorners.push_back(tail(h));
      h = next(h);
    } while (h != h0);
    std::rotate(aPieceCorners.begin() + static_cast<std::ptrdiff_t>(from),
                std::min_element(aPieceCorners.begin() + static_cast<std::ptrdiff_t>(from), aPieceCorners.end()),
                aPieceCorners.end());
    aPieceStarts.push_back(static_cast<uint32_t>(aPieceCorners.size()));
  }
  if (aPieceStarts.size() != d + 2 || aPieceCorners.size() != halves) return false;
  // Every piece flat, in a plane all its corners lie in, and turning as the others in that plane do: a
  // piece of the wrong way round is a split gone wrong.
  int8_t turn[kMostPlanes] = {};
  aArea = 0;
  for (std::size_t p = 0; p + 1 < aPieceStarts.size(); ++p) {
    const uint32_t* c = aPieceCorners.data() + aPieceStarts[p];
    const uint32_t size = aPieceStarts[p + 1] - aPieceStarts[p];
    if (size < 3) return false;
    TMask common = static_cast<TMask>(~TMask{0});
    for (uint32_t i = 0; i < size; ++i) common &= FMask[c[i]];
    if (common == 0) return false;
    const int plane = std::countr_zero(common);
    TVec newell{0, 0, 0};
    for (uint32_t i = 0; i < size; ++i)
      newell = newell + Cross(FAt[c[i]] - FAt[c[0]], FAt[c[i + 1 == size ? 0 : i + 1]] - FAt[c[0]]);
    const double area2 = Dot(newell, FPlanes[plane].Normal);
    if (!(std::fabs(area2) > FTol * FTol)) return false;
    aArea += std::fabs(area2) / 2;
    const int8_t way = area2 > 0 ? 1 : -1;
    if (turn[plane] != 0 && turn[plane] != way) return false;
    turn[plane] = way;
    // Going round it turns once, its own way: a piece crossing itself (the side of a strip folded to and fro,
    // seen across its folds, crosses the line between its ends) is no piece of a surface.
    const auto axes = AxesAcross(FPlanes[plane].Normal);
    const TVec u = axes.first, v = axes.second;
    auto edge = [&](uint32_t i) {
      const TVec e = FAt[c[i + 1 == size ? 0 : i + 1]] - FAt[c[i]];
      return std::pair<double, double>{Dot(e, u), Dot(e, v)};
    };
    uint32_t from = 0;
    while (from < size && edge(from) == std::pair<double, double>{0, 0}) ++from;
    if (from == size) return false;
    auto [lastU, lastV] = edge(from);
    double turned = 0;
    // Each turn between edges of some length, the one into the first edge last.
    for (uint32_t t = 1; t <= size; ++t) {
      const auto [eu, ev] = edge((from + t) % size);
      if (eu == 0 && ev == 0) continue;
      turned += std::atan2(lastU * ev - lastV * eu, lastU * eu + lastV * ev);
      lastU = eu, lastV = ev;
    }
    if (!(std::fabs(turned - way * 2 * kPi) < 1e-6)) return false;
  }
  return true;
}

bool TFoldSplit::Run(const T3dPoint* aCorners, std::size_t aCount, std::vector<uint32_t>& aPieceCorners,
                     std::vector<uint32_t>& aPieceStarts) {
  if (aCorners == nullptr || aCount < 4 || aCount > kMostCorners) return false;
  FCount = static_cast<uint32_t>(aCount);
  FAt.resize(aCount);
  double extent = 0;
  const T3dPoint& o = aCorners[0];
  for (std::size_t k = 0; k < aCount; ++k) {
    const T3dPoint& c = aCorners[k];
    FAt[k] = {static_cast<double>(c.X) - o.X, static_cast<double>(c.Y) - o.Y, static_cast<double>(c.Z) - o.Z};
    extent = std::max({extent, std::fabs(FAt[k].X), std::fabs(FAt[k].Y), std::fabs(FAt[k].Z)});
  }
  // Not finite (NaN fails the test too), or all at one place.
  if (!(extent > 0) || !std::isfinite(extent)) return false;
  FTol = kOnPlane * extent;
  if (!HasFlatStretch()) return false;
  // Of the ways that split it, the one of least area: a folded sheet's own surface, not the box its outline
  // also bounds.
  std::vector<uint32_t> corners, starts;
  std::vector<TChord> chords;
  double least = std::numeric_limits<double>::infinity();
  for (int way = 0; way < kWays; ++way) {
    FPlanes.clear();
    chords.clear();
    corners.clear();
    starts.clear();
    double area = 0;
    const bool planes = FindPlanes() && FPlanes.size() >= 2;
    const bool split = planes && FindChords(chords) && Split(chords, corners, starts, area);
    if (split && area < least) {
      least = area;
      aPieceCorners.swap(corners);
      aPieceStarts.swap(starts);
    }
    // The next way bans what made this one: where it split into three planes or more, its lone-stretch planes
    // (none, or two planes: no other surface of flat pieces its outline bounds is in reach); where it did not,
    // the plane it chose first, unless it found no planes for all corners and edges before any way split (a
    // face rough with noise, which no ban helps).
    const bool splitBefore = least < std::numeric_limits<double>::infinity();
    if (FPlanes.empty() || (!planes && !splitBefore)) break;
    if (!split)
      FBanned.push_back(FPlanes.front());
    else if (FPlanes.size() < 3 || !BanLoneArcPlanes())
      break;
  }
  return least < std::numeric_limits<double>::infinity();
}

}  // namespace

bool SplitAtFolds(const T3dPoint* aCorners, std::size_t aCount, std::vector<uint32_t>& aPieceCorners,
                  std::vector<uint32_t>& aPieceStarts) {
  aPieceCorners.clear();
  aPieceStarts.clear();
  return TFoldSplit().Run(aCorners, aCount, aPieceCorners, aPieceStarts);
}
