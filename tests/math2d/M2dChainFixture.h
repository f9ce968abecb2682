/*
 * Builds point chains through M2dManager and TLists of heap records from brace lists of TFPoint,
 * and gives both back as plain coordinate pairs in list order. The destructors hand the memory
 * back to M2dManager. Copying is deleted because two copies would release the same nodes.
 */
#pragma once
// Point chains and point lists built from points for the 2D tests, released at the end of the test.
#include <utility>
#include <vector>

#include "math2d/M2dManage.h"
#include "platform/List.h"

struct TChain {
  PVecPoint Head = nullptr, Tail = nullptr;
  explicit TChain(const std::vector<TFPoint>& aPoints = {}) {
    for (const TFPoint& p : aPoints) M2dManager->Add_VecPointList(Head, Tail, p.X, p.Y);
  }
  // Head and Tail are public, so a test may pass them to calls that change the chain; whatever
  // they hold at the end is released.
  ~TChain() { M2dManager->Release_VecPointList(Head, Tail); }
  TChain(const TChain&) = delete;
  TChain& operator=(const TChain&) = delete;
  std::vector<std::pair<double, double>> Points() const {
    std::vector<std::pair<double, double>> v;
    for (PVecPoint p = Head; p; p = p->next) v.emplace_back(p->XY.X, p->XY.Y);
    return v;
  }
};

// A TList owning new TFPoint records.
struct TFPointListOf {
  TList List;
  explicit TFPointListOf(const std::vector<TFPoint>& aPoints = {}) {
    for (const TFPoint& p : aPoints) List.Add(new TFPoint(p));
  }
  ~TFPointListOf() { M2dManager->Clear_TFPointList(&List, true); }
  TFPointListOf(const TFPointListOf&) = delete;
  TFPointListOf& operator=(const TFPointListOf&) = delete;
  std::vector<std::pair<double, double>> Points() const {
    std::vector<std::pair<double, double>> v;
    for (int32_t i = 0; i < List.Count(); ++i) {
      const auto* p = static_cast<const TFPoint*>(List.Get(i));
      v.emplace_back(p->X, p->Y);
    }
    return v;
  }
};
