/*
 * Stores caller-defined records in two forms, doubly linked lists threaded through a BaseObject
 * header in each record and TLists of record pointers, and moves data between them. Adding copies
 * dataSize raw bytes into a block from NewRecord, and deleting hands that block to DisposeRecord,
 * so no record constructor or destructor runs. A linked list travels as a head and tail pair that
 * the methods update together, with a null head meaning empty. Convert_TListToLinkList and
 * GatherRecords copy nothing: both containers then refer to the same blocks, which must be freed
 * through only one of them.
 */
#include "utility/UtyDataManage.h"

#include <cstring>
#include <memory>
#include <new>
#include <utility>

#include "math2d/M2dQuery.h"
#include "platform/Errors.h"
#include "platform/List.h"

TUtyDataManager* UtyDataManager = nullptr;

namespace {

// The links are read and written as bytes: the records are the callers' own types (TVecPoint,
// TBzPoint, ...), which only share BaseObject's layout.
pBaseObject Prior(pBaseObject p) {
  // Going through memcpy keeps this legal under the aliasing rules, since the block may really
  // hold a type unrelated to BaseObject.
  pBaseObject v;
  std::memcpy(&v, reinterpret_cast<const char*>(p) + offsetof(BaseObject, prior), sizeof v);
  return v;
}
pBaseObject Next(pBaseObject p) {
  pBaseObject v;
  std::memcpy(&v, reinterpret_cast<const char*>(p) + offsetof(BaseObject, next), sizeof v);
  return v;
}
void SetPrior(pBaseObject p, pBaseObject v) {
  std::memcpy(reinterpret_cast<char*>(p) + offsetof(BaseObject, prior), &v, sizeof v);
}
void SetNext(pBaseObject p, pBaseObject v) {
  std::memcpy(reinterpret_cast<char*>(p) + offsetof(BaseObject, next), &v, sizeof v);
}

// A copy of the record whose links are still to be set. A record shorter than its header only
// happens with a broken dataSize; the block is then at least header-sized so the links fit.
pBaseObject CopyRecord(const void* aRecord, int32_t dataSize) {
  const std::size_t size = static_cast<std::size_t>(dataSize);
  void* block = NewRecord(size < sizeof(BaseObject) ? sizeof(BaseObject) : size);
  // The source's own links come along with the bytes; they are meaningless in the copy, so callers
  // must overwrite both.
  std::memcpy(block, aRecord, size);
  return static_cast<pBaseObject>(block);
}

// Links rec itself, without copying. A non-null head requires a valid tail; with a null head the
// old tail value is ignored and replaced.
void LinkAfterTail(pBaseObject& head, pBaseObject& tail, pBaseObject rec) {
  SetNext(rec, nullptr);
  if (!head) {
    SetPrior(rec, nullptr);
    head = rec;
  } else {
    SetPrior(rec, tail);
    SetNext(tail, rec);
  }
  tail = rec;
}

// Unlike CopyRecord there is no minimum size, because a TList entry needs no room for links.
void* CopyBlock(const void* aRecord, int32_t dataSize) {
  void* block = NewRecord(static_cast<std::size_t>(dataSize));
  std::memcpy(block, aRecord, static_cast<std::size_t>(dataSize));
  return block;
}

// Frees the sort items but not the objects their pObj fields point to.
void ClearItems(TList* aLst) {
  if (!aLst || aLst->Count() == 0) return;
  for (int32_t i = 0; i < aLst->Count(); ++i) DisposeRecord(aLst->Items(i));
  aLst->Clear();
}

// The zero fill gives a defined value to fields the Add methods leave unset, such as RowNo.
template <class TItem>
TItem* NewZeroItem() {
  void* block = NewRecord(sizeof(TItem));
  std::memset(block, 0, sizeof(TItem));
  return static_cast<TItem*>(block);
}

}  // namespace

// Throws std::bad_alloc on failure instead of returning null, so callers use the result unchecked.
// Blocks must go back through DisposeRecord.
void* NewRecord(std::size_t aSize) { return ::operator new(aSize); }

// Null is accepted and does nothing. Anything the record itself owns must be released beforehand,
// as only the raw block is freed.
void DisposeRecord(void* aRecord) { ::operator delete(aRecord); }

// Rejects zero and negative sizes before they are cast to size_t, where -1 would become an
// enormous length.
void TUtyDataManager::CheckDataSize(int32_t dataSize, int aLine) {
  if (dataSize < 1) throw EAssertionFailed(FUnitFileName + " dataSize must > 0", "UtyDataManage", aLine);
}

// ---- Linked lists ----

void TUtyDataManager::AddData_LinkList(pBaseObject& head, pBaseObject& tail, const void* dummyPointer,
                                       int32_t dataSize) {
  // A head without a tail is refused because LinkAfterTail would write through the null tail.
  if (!dummyPointer || (head && !tail)) return;
  // A size below 1 would copy nothing into a record that still needs its links.
  CheckDataSize(dataSize, __LINE__);
  LinkAfterTail(head, tail, CopyRecord(dummyPointer, dataSize));
}

// Inserts a copy in front of InsertPointer. In an empty list the copy becomes the only record and
// InsertPointer is ignored.
void TUtyDataManager::InsertData_LinkList(pBaseObject& head, pBaseObject& tail, const void* dummyPointer,
                                          pBaseObject InsertPointer, int32_t dataSize) {
  if (!dummyPointer) return;
  CheckDataSize(dataSize, __LINE__);
  if (!head) {
    AddData_LinkList(head, tail, dummyPointer, dataSize);
    return;
  }
  if (!InsertPointer) return;
  // Stays null unless InsertPointer is found in the list, so a foreign pointer is never
  // dereferenced and nothing is allocated for it.
  pBaseObject before = nullptr;
  if (InsertPointer == head) {
    before = head;
  } else if (head != tail) {
    for (pBaseObject p = Next(head); p; p = Next(p))
      if (p == InsertPointer) {
        before = p;
        break;
      }
  }
  if (!before) return;
  pBaseObject rec = CopyRecord(dummyPointer, dataSize);
  // For A, B with X going before B, prev is A: X gets prior A and next B, then B's prior and A's
  // next become X. A null prev means X is the new head. The tail never moves, since X always has a
  // successor.
  pBaseObject prev = Prior(before);
  SetPrior(rec, prev);
  SetNext(rec, before);
  SetPrior(before, rec);
  if (prev)
    SetNext(prev, rec);
  else
    head = rec;
}

// Returns true only when a record was freed. Without blCheckDelPointerExist, the caller must
// guarantee that delPointer belongs to this list; dataSize is validated but plays no part in
// freeing.
bool TUtyDataManager::DeleteData_LinkList(pBaseObject& head, pBaseObject& tail, pBaseObject delPointer,
                                          int32_t dataSize, bool blCheckDelPointerExist) {
  if (!delPointer || !head || !tail) return false;
  CheckDataSize(dataSize, __LINE__);
  if (head == tail) {
    if (delPointer != head) return false;
    DisposeRecord(head);
    head = tail = nullptr;
    return true;
  }
  if (delPointer == head) {
    // The head moves on first, because the link to the next record lives in the block about to be
    // freed.
    head = Next(head);
    DisposeRecord(delPointer);
    SetPrior(head, nullptr);
    return true;
  }
  if (delPointer == tail) {
    tail = Prior(tail);
    DisposeRecord(delPointer);
    SetNext(tail, nullptr);
    return true;
  }
  if (blCheckDelPointerExist) {
    // The walk compares addresses only, so delPointer is not read until it is known to be a
    // member.
    pBaseObject p = Next(head);
    while (p && p != delPointer) p = Next(p);
    if (!p) return false;
  }
  const pBaseObject prev = Prior(delPointer);
  const pBaseObject next = Next(delPointer);
  if (prev) SetNext(prev, next);
  if (next) SetPrior(next, prev);
  DisposeRecord(delPointer);
  return true;
}

void TUtyDataManager::ReleaseData_LinkList(pBaseObject& head, pBaseObject& tail, int32_t dataSize) {
  if (!head) return;
  CheckDataSize(dataSize, __LINE__);
  for (pBaseObject p = head; p;) {
    // Must be read before the record is freed.
    const pBaseObject next = Next(p);
    DisposeRecord(p);
    p = next;
  }
  head = tail = nullptr;
}

int32_t TUtyDataManager::GetDataCount_LinkList(pBaseObject head) {
  int32_t n = 0;
  for (pBaseObject p = head; p; p = Next(p)) {
    // Tested before the increment, which would otherwise be signed overflow. Links that form a
    // ring also end here instead of looping forever.
    if (n == INT32_MAX) throw EIntOverflow();
    ++n;
  }
  return n;
}

bool TUtyDataManager::IsEmpty_LinkList(pBaseObject head) { return head == nullptr; }

void TUtyDataManager::ReverseData_LinkList(pBaseObject& head, pBaseObject& tail) {
  if (!head) return;
  // Walking the old prior links while rewriting them: swap each record's two links in place.
  pBaseObject p = head;
  while (p) {
    const pBaseObject next = Next(p);
    SetNext(p, Prior(p));
    SetPrior(p, next);
    p = next;
  }
  std::swap(head, tail);
  // In a well-formed list both ends are already null; these writes also cut off a stale prior link
  // that the old head may have carried.
  SetPrior(head, nullptr);
  SetNext(tail, nullptr);
}

// Exchanges contents, not positions: the saved links go back into the same blocks, so head, tail
// and neighbours stay valid, even for adjacent records. Pointers held elsewhere to pA now see what
// pB contained.
void TUtyDataManager::SwapData_LinkList(pBaseObject pA, pBaseObject pB, int32_t dataSize) {
  if (!pA || !pB || pA == pB) return;
  const pBaseObject aPrior = Prior(pA), aNext = Next(pA);
  const pBaseObject bPrior = Prior(pB), bNext = Next(pB);
  SwapVariable(pA, pB, dataSize);
  SetPrior(pA, aPrior);
  SetNext(pA, aNext);
  SetPrior(pB, bPrior);
  SetNext(pB, bNext);
}

// Walks to the null link, so the source tail is not needed. The target must be a different list,
// or each appended copy would lengthen the walk.
void TUtyDataManager::AppendData_LinkList00(pBaseObject srcHead, pBaseObject, pBaseObject& tarHead,
                                            pBaseObject& tarTail, int32_t dataSize) {
  for (pBaseObject p = srcHead; p; p = Next(p)) AddData_LinkList(tarHead, tarTail, p, dataSize);
}

// Overwrites aHead and aTail without freeing what they held, and skips null entries. Each record
// may appear only once, since a repeated one would be linked to itself or into a ring.
void TUtyDataManager::Convert_TListToLinkList(TList* aLst, pBaseObject& aHead, pBaseObject& aTail) {
  aHead = aTail = nullptr;
  if (!aLst) return;
  for (int32_t i = 0; i < aLst->Count(); ++i)
    if (void* rec = aLst->Items(i)) LinkAfterTail(aHead, aTail, static_cast<pBaseObject>(rec));
}

// ---- Record lists ----

void TUtyDataManager::AddData(TList* list, const void* dummyPointer, int32_t dataSize) {
  if (!dummyPointer || !list) return;
  CheckDataSize(dataSize, __LINE__);
  // The holder frees the copy if Add throws; release then leaves ownership with the list.
  std::unique_ptr<void, void (*)(void*)> copy(CopyBlock(dummyPointer, dataSize), DisposeRecord);
  list->Add(copy.get());
  copy.release();
}

void TUtyDataManager::InsertData(TList* list, const void* dummyPointer, int32_t InsertID, int32_t dataSize) {
  if (!dummyPointer || !list || InsertID < 0) return;
  // InsertID must name an existing entry, so with 3 entries 0 to 2 pass and 3, an append, is
  // ignored. An empty list skips this test.
  if (list->Count() > 0 && InsertID > list->Count() - 1) return;
  CheckDataSize(dataSize, __LINE__);
  std::unique_ptr<void, void (*)(void*)> copy(CopyBlock(dummyPointer, dataSize), DisposeRecord);
  list->Insert(InsertID, copy.get());
  copy.release();
}

void TUtyDataManager::DeleteData(TList* list, int32_t delID, int32_t) {
  if (!list || delID < 0 || delID >= list->Count()) return;
  DisposeRecord(list->Items(delID));
  list->Delete(delID);
}

void TUtyDataManager::ReleaseData(TList* list, int32_t /*dataSize*/) {
  if (!list) return;
  for (int32_t i = 0; i < list->Count(); ++i) DisposeRecord(list->Items(i));
  list->Clear();
}

// Forgets the pointers without freeing the records, unlike ReleaseData, so another owner must
// still hold them.
void TUtyDataManager::ClearData(TList* list) {
  if (list) list->Clear();
}

int32_t TUtyDataManager::GetDataCount(TList* list) { return list ? list->Count() : 0; }

bool TUtyDataManager::IsEmpty(TList* list) { return !list || list->Count() < 1; }

void TUtyDataManager::SwapData(TList* list, int32_t iA, int32_t iB) {
  if (list && list->Count() >= 2) list->Exchange(iA, iB);
}

void TUtyDataManager::ReverseData(TList* list) {
  if (!list || list->Count() < 2) return;
  for (int32_t i = 0, j = list->Count() - 1; i < j; ++i, --j) list->Exchange(i, j);
}

// Both bounds are inclusive: 1 and 4 exchange entries 1 with 4 and 2 with 3. They are not checked
// against Count here.
void TUtyDataManager::ReverseData01(TList* list, int32_t stID, int32_t endID) {
  if (!list || list->Count() < 2) return;
  for (; stID < endID; ++stID, --endID) list->Exchange(stID, endID);
}

void TUtyDataManager::AppendData_LinkList(pBaseObject srcHead, pBaseObject, TList* tarList, int32_t dataSize) {
  if (!srcHead || !tarList) return;
  for (pBaseObject p = srcHead; p; p = Next(p)) AddData(tarList, p, dataSize);
}

void TUtyDataManager::CopyData_LinkList(pBaseObject srcHead, pBaseObject srcTail, TList* tarList, int32_t dataSize) {
  if (!srcHead || !tarList) return;
  // Checked before the release, so a bad size throws while the target still has its contents.
  CheckDataSize(dataSize, __LINE__);
  ReleaseData(tarList, dataSize);
  AppendData_LinkList(srcHead, srcTail, tarList, dataSize);
}

void TUtyDataManager::AppendData(TList* srcList, pBaseObject& tarHead, pBaseObject& tarTail, int32_t dataSize) {
  if (IsEmpty(srcList)) return;
  for (int32_t i = 0; i < srcList->Count(); ++i) AddData_LinkList(tarHead, tarTail, srcList->Items(i), dataSize);
}

// An empty source leaves the target untouched rather than emptying it. The source entries must not
// be the target's own records, which are freed before copying.
void TUtyDataManager::CopyData(TList* srcList, pBaseObject& tarHead, pBaseObject& tarTail, int32_t dataSize) {
  if (IsEmpty(srcList)) return;
  ReleaseData_LinkList(tarHead, tarTail, dataSize);
  AppendData(srcList, tarHead, tarTail, dataSize);
}

// ---- Sort lists ----

void TUtyDataManager::Add_TFloatSortList(TList* aFloatSortLst, double aFloat, void* pObj) {
  if (!aFloatSortLst) return;
  std::unique_ptr<TFloatSortItem, void (*)(void*)> item(NewZeroItem<TFloatSortItem>(), DisposeRecord);
  item->FloatKey = aFloat;
  item->pObj = pObj;
  aFloatSortLst->Add(item.get());
  item.release();
}

void TUtyDataManager::Add_TIntSortList(TList* aIntSortLst, int32_t aInt, void* pObj) {
  if (!aIntSortLst) return;
  std::unique_ptr<TIntSortItem, void (*)(void*)> item(NewZeroItem<TIntSortItem>(), DisposeRecord);
  item->IntKey = aInt;
  item->pObj = pObj;
  aIntSortLst->Add(item.get());
  item.release();
}

void TUtyDataManager::Add_TXYSortList(TList* aXYSortLst, const TFPoint& aXY, void* pObj) {
  if (!aXYSortLst) return;
  std::unique_ptr<TXYSortItem, void (*)(void*)> item(NewZeroItem<TXYSortItem>(), DisposeRecord);
  item->XY = aXY;
  item->pObj = pObj;
  aXYSortLst->Add(item.get());
  item.release();
}

void TUtyDataManager::Clear_TFloatSortList(TList* aFloatSortLst) { ClearItems(aFloatSortLst); }

void TUtyDataManager::Clear_TIntSortList(TList* aIntSortLst) { ClearItems(aIntSortLst); }

void TUtyDataManager::Clear_TXYSortList(TList* aXYSortLst) { ClearItems(aXYSortLst); }

void TUtyDataManager::Delete_TXYSortList(TList* aXYSortLst, const TFRect& delMinMax) {
  if (!aXYSortLst) return;
  for (int32_t i = 0; i < aXYSortLst->Count();) {
    auto* item = static_cast<PXYSortItem>(aXYSortLst->Items(i));
    if (M2dQueryer->InSideTFRect(item->XY, delMinMax)) {
      DisposeRecord(item);
      // The following item slides into index i, so i advances only when nothing was deleted.
      aXYSortLst->Delete(i);
    } else {
      ++i;
    }
  }
}

void TUtyDataManager::Delete_TXYSortList1(TList* aXYSortLst, int32_t delXsInt) {
  if (!aXYSortLst) return;
  for (int32_t i = 0; i < aXYSortLst->Count();) {
    auto* item = static_cast<PXYSortItem>(aXYSortLst->Items(i));
    // Items whose RowNo was never set still hold 0 from NewZeroItem, so delXsInt 0 removes them
    // too.
    if (item->RowNo == delXsInt) {
      DisposeRecord(item);
      aXYSortLst->Delete(i);
    } else {
      ++i;
    }
  }
}

// ---- Raw memory ----

void TUtyDataManager::SwapVariable(void* Source, void* Dest, int32_t Size) {
  if (Size <= 0 || Source == Dest) return;
  // Allocated before either block changes, so a failed allocation leaves both intact.
  std::unique_ptr<char[]> temp(new char[static_cast<std::size_t>(Size)]);
  std::memcpy(temp.get(), Source, static_cast<std::size_t>(Size));
  std::memmove(Source, Dest, static_cast<std::size_t>(Size));
  std::memcpy(Dest, temp.get(), static_cast<std::size_t>(Size));
}

// Swaps in place without a buffer; unlike SwapVariable it cannot fail on allocation.
void TUtyDataManager::SwapVariable_ASM(void* Source, void* Dest, int32_t Size) {
  auto* a = static_cast<unsigned char*>(Source);
  auto* b = static_cast<unsigned char*>(Dest);
  for (int32_t i = 0; i < Size; ++i) std::swap(a[i], b[i]);
}

void TUtyDataManager::GatherRecords(pBaseObject head, TList& aLst) {
  // Counting first costs a second walk but lets the list grow once; the size covers only these
  // records, which suits an empty aLst.
  aLst.SetCapacity(GetDataCount_LinkList(head));
  for (pBaseObject p = head; p; p = Next(p)) aLst.Add(p);
}

void UtyDataManageStartup() { UtyDataManager = TUtyDataManager::Create(); }

void UtyDataManageShutdown() { UtyDataManager->Free(); }
