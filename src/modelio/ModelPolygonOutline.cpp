// Tests: tests/modelio/ModelPolygonTriangulateTest.cpp tests/modelio/OpglModelLoadPolygonFaceTest.cpp
// The outline of a face in its plane started, its straight corners cut off.
#include "modelio/ModelPolygonOutline.h"

void TStraightCorners::Cut(const std::vector<TPlanePoint>& aPoints, TPlaneOutline& aOutline, uint32_t*& aOut) {
  const uint32_t n = static_cast<uint32_t>(aPoints.size());
  std::vector<uint32_t>&prev = aOutline.Prev, &next = aOutline.Next;
  prev.resize(n);
  next.resize(n);
  FCut.assign(n, 0);
  FStack.resize(n);
  for (uint32_t i = 0; i < n; ++i) {
    prev[i] = i == 0 ? n - 1 : i - 1;
    next[i] = i + 1 == n ? 0 : i + 1;
    FStack[i] = n - 1 - i;
  }
  uint32_t left = n, some = 0;
  while (!FStack.empty() && left > 3) {
    const uint32_t v = FStack.back();
    FStack.pop_back();
    if (FCut[v] != 0) continue;
    const uint32_t p = prev[v], q = next[v];
    some = p;
    if (PlaneTurn(aPoints[p], aPoints[v], aPoints[q]) != 0) continue;
    PutTriangle(aOut, p, v, q);
    next[p] = q;
    prev[q] = p;
    FCut[v] = 1;
    --left;
    // q, and p if at q's place (a spike's far end), may be straight now: q, once cut, brings p back.
    FStack.push_back(q);
  }
  FStack.clear();
  while (FCut[some] != 0) some = next[some];
  aOutline.Start = some;
  aOutline.Left = left;
}
