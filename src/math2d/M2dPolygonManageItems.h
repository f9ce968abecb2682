#pragma once
// Small helpers over outline items (TFLineArc records) and record lists shared by the offset, buffer
// and check parts of the polygon service. Internal to src/math2d.
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>

#include "math2d/M2dTypeDefine.h"
#include "platform/Errors.h"
#include "platform/List.h"
#include "platform/OnExit.h"
#include "utility/UtyDataManage.h"

namespace M2dOutlineItems {

// A heap record (NewRecord) copied from aRecord, appended to aLst once Add has succeeded.
template <class T>
T* AppendRecord(TList* aLst, const T& aRecord) {
  std::unique_ptr<void, void (*)(void*)> block(NewRecord(sizeof(T)), DisposeRecord);
  std::memcpy(block.get(), &aRecord, sizeof(T));
  aLst->Add(block.get());
  return static_cast<T*>(block.release());
}

inline const TFPoint& PtAt(const TList* aLst, int32_t i) { return *static_cast<const TFPoint*>(aLst->Get(i)); }
inline TFLineArc& ItemAt(const TList* aLst, int32_t i) { return *static_cast<TFLineArc*>(aLst->Get(i)); }
inline TFLine& LineAt(const TList* aLst, int32_t i) { return *static_cast<TFLine*>(aLst->Get(i)); }

inline void AppendSegment(TList* aLst, const TFPoint& a, const TFPoint& b) {
  TFLineArc item;
  std::memset(&item, 0, sizeof item);
  item.laType = laPts;
  item.laPtNum = 2;
  item.laPoints[0] = a;
  item.laPoints[1] = b;
  AppendRecord(aLst, item);
}

// First and last point of an item; ERangeError for a point item without 1..3 points.
inline TFPoint ItemStart(const TFLineArc& aItem) {
  if (aItem.laType == laArc) return aItem.laArcSXY;
  if (aItem.laPtNum < 1 || aItem.laPtNum > 3) throw ERangeError();
  return aItem.laPoints[0];
}

inline TFPoint ItemEnd(const TFLineArc& aItem) {
  if (aItem.laType == laArc) return aItem.laArcEXY;
  if (aItem.laPtNum < 1 || aItem.laPtNum > 3) throw ERangeError();
  return aItem.laPoints[aItem.laPtNum - 1];
}

}  // namespace M2dOutlineItems
