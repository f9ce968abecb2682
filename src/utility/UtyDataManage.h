#pragma once
// The generic container service: doubly linked lists of records that begin with BaseObject, record
// lists (a TList of heap copies), the float, integer and XY sort lists, and the sorts that rank
// records by a key at a byte offset. The service keeps no data: every container is the caller's.
//
// Records are plain blocks of dataSize bytes (header included) allocated here with NewRecord and
// released here with DisposeRecord; they are copied as raw bytes, so a record must hold plain data
// only. The typed wrappers at the end check that at compile time.
//
// Sorting (UtyDataSort.cpp): one middle-pivot Hoare quicksort; equal keys are exchanged like others,
// so their order is that of the algorithm, not the input. Ranges are optional pointers to the first
// and last index (nullptr: first, respectively last); see each member for whether an index is
// clamped into the list or used as given (then a bad index raises the container's index error).
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "math2d/M2dTypeDefine.h"
#include "utility/ServiceTemplate.h"

class TList;

struct BaseObject;
using pBaseObject = BaseObject*;
// The header at the start of every record kept in a linked list.
struct BaseObject {
  pBaseObject prior;
  pBaseObject next;
};

// Items of the sort lists. The sorts address their keys by offsetof, so the fields keep this order.
struct TFloatSortItem {
  double FloatKey;
  uint8_t Reserved[12];
  void* pObj;
};

struct TIntSortItem {
  int32_t IntKey;
  void* pObj;
  int32_t IntKey1;
  uint8_t Reserved[4];
  double FloatKey1;
};

struct TXYSortItem {
  TFPoint XY;
  void* pObj;
  uint8_t Reserved[28];
  // The geometry library keeps a double of its own in this slot of its working items.
  union {
    int32_t RowNo;
    double FloatKey;
  };
  uint8_t Reserved1[8];
};

using PFloatSortItem = TFloatSortItem*;
using PIntSortItem = TIntSortItem*;
using PXYSortItem = TXYSortItem*;

static_assert(std::is_standard_layout_v<TFloatSortItem> && std::is_trivially_copyable_v<TFloatSortItem>);
static_assert(std::is_standard_layout_v<TIntSortItem> && std::is_trivially_copyable_v<TIntSortItem>);
static_assert(std::is_standard_layout_v<TXYSortItem> && std::is_trivially_copyable_v<TXYSortItem>);
static_assert(offsetof(TXYSortItem, XY) == 0 && offsetof(TXYSortItem, RowNo) == offsetof(TXYSortItem, FloatKey));

enum TValueSortMode : uint32_t {
  smIncreasing,
  smDecreasing,
  smMiddleToSide,
  smSideToMiddle,
  smMiddleToSide_RightFirst,
  smMiddleToSide_LeftFirst,
  smSideToMiddle_RightFirst,
  smSideToMiddle_LeftFirst
};

// A block of aSize bytes for a record (aSize >= 1), released with DisposeRecord.
void* NewRecord(std::size_t aSize);
// Releases a block from NewRecord (or a record made with new of the same size); nullptr does nothing.
void DisposeRecord(void* aRecord);

class TUtyDataManager;
extern TUtyDataManager* UtyDataManager;

class TUtyDataManager : public TService<TUtyDataManager, &UtyDataManager> {
  RV_SERVICE(TUtyDataManager, UtyDataManager)

 public:
  static constexpr const char* UnitName = "UtyDataManage";

  // No operation of the class calls these; they are kept for callers that read them back.
  const TRunningProgressProc& OnRunningProgress() const { return FOnRunningProgress; }
  void SetOnRunningProgress(const TRunningProgressProc& aProc) { FOnRunningProgress = aProc; }
  const TOnOutputLogInfoProc& OnOutputLogInfo() const { return FOnOutputLogInfo; }
  void SetOnOutputLogInfo(const TOnOutputLogInfoProc& aProc) { FOnOutputLogInfo = aProc; }

  // ---- Linked lists (head, tail of the caller; empty list: both nullptr) ----
  // Appends a copy of the dataSize bytes at dummyPointer. Nothing for nullptr, or when head is set but
  // tail is not.
  void AddData_LinkList(pBaseObject& head, pBaseObject& tail, const void* dummyPointer, int32_t dataSize);
  // Inserts a copy before InsertPointer; nothing when InsertPointer is not in the list.
  void InsertData_LinkList(pBaseObject& head, pBaseObject& tail, const void* dummyPointer, pBaseObject InsertPointer,
                           int32_t dataSize);
  // Unlinks and releases delPointer. With blCheckDelPointerExist false a record other than head and
  // tail is taken to be in the list. True when a record was removed.
  bool DeleteData_LinkList(pBaseObject& head, pBaseObject& tail, pBaseObject delPointer, int32_t dataSize,
                           bool blCheckDelPointerExist);
  void ReleaseData_LinkList(pBaseObject& head, pBaseObject& tail, int32_t dataSize);
  int32_t GetDataCount_LinkList(pBaseObject head);
  bool IsEmpty_LinkList(pBaseObject head);
  // Relinks the records in reverse order; no record moves in memory.
  void ReverseData_LinkList(pBaseObject& head, pBaseObject& tail);
  // Exchanges the payloads of two records; each keeps its links.
  void SwapData_LinkList(pBaseObject pA, pBaseObject pB, int32_t dataSize);
  // Appends a copy of every record from srcHead along next (srcTail is not read).
  void AppendData_LinkList00(pBaseObject srcHead, pBaseObject srcTail, pBaseObject& tarHead, pBaseObject& tarTail,
                             int32_t dataSize);
  // Links the records the entries point to, in entry order, without copying them (nullptr entries are
  // skipped); the records then belong to the linked list.
  void Convert_TListToLinkList(TList* aLst, pBaseObject& aHead, pBaseObject& aTail);

  // ---- Record lists (a TList of heap copies) ----
  void AddData(TList* list, const void* dummyPointer, int32_t dataSize);
  // Nothing for a negative InsertID or one above the last index of a list with entries.
  void InsertData(TList* list, const void* dummyPointer, int32_t InsertID, int32_t dataSize);
  void DeleteData(TList* list, int32_t delID, int32_t dataSize);
  // Releases every block and empties the list; the TList stays.
  void ReleaseData(TList* list, int32_t dataSize);
  // Empties the list without releasing the blocks.
  void ClearData(TList* list);
  int32_t GetDataCount(TList* list);
  bool IsEmpty(TList* list);
  void SwapData(TList* list, int32_t iA, int32_t iB);
  void ReverseData(TList* list);
  void ReverseData01(TList* list, int32_t stID, int32_t endID);
  void AppendData_LinkList(pBaseObject srcHead, pBaseObject srcTail, TList* tarList, int32_t dataSize);
  // Releases the target's blocks first.
  void CopyData_LinkList(pBaseObject srcHead, pBaseObject srcTail, TList* tarList, int32_t dataSize);
  void AppendData(TList* srcList, pBaseObject& tarHead, pBaseObject& tarTail, int32_t dataSize);
  // Releases the target chain first.
  void CopyData(TList* srcList, pBaseObject& tarHead, pBaseObject& tarTail, int32_t dataSize);

  // ---- Sort lists ----
  void Add_TFloatSortList(TList* aFloatSortLst, double aFloat, void* pObj);
  void Add_TIntSortList(TList* aIntSortLst, int32_t aInt, void* pObj);
  void Add_TXYSortList(TList* aXYSortLst, const TFPoint& aXY, void* pObj);
  void Clear_TFloatSortList(TList* aFloatSortLst);
  void Clear_TIntSortList(TList* aIntSortLst);
  void Clear_TXYSortList(TList* aXYSortLst);
  // Releases the items whose XY lies in delMinMax (y-up, borders included).
  void Delete_TXYSortList(TList* aXYSortLst, const TFRect& delMinMax);
  // Releases the items whose RowNo is delXsInt.
  void Delete_TXYSortList1(TList* aXYSortLst, int32_t delXsInt);

  // ---- Raw memory: exchange Size bytes (nothing for Size <= 0) ----
  void SwapVariable(void* Source, void* Dest, int32_t Size);
  void SwapVariable_ASM(void* Source, void* Dest, int32_t Size);

  // ---- Sorting by key offset (UtyDataSort.cpp) ----
  // Start and end clamped into the array.
  void IncSortData_IntegerArray(TDynIntegers& aArray, const int32_t* pStartID, const int32_t* pEndID);
  // Start clamped, end as given.
  void DecSortData_IntegerArray(TDynIntegers& aArray, const int32_t* pStartID, const int32_t* pEndID);
  void IncSortData_TFloatArray(TDynFloats& aArray, const int32_t* pStartID, const int32_t* pEndID);
  void DecSortData_TFloatArray(TDynFloats& aArray, const int32_t* pStartID, const int32_t* pEndID);
  // The entries' pointer values compared as signed integers; start clamped, end as given.
  void IncSortTListPointer(TList* list, const int32_t* pStartID, const int32_t* pEndID);
  void DecSortTListPointer(TList* list, const int32_t* pStartID, const int32_t* pEndID);
  // The int32 at MemberOffset of each entry's record; start clamped, end as given.
  void IncSortDataByIntMember(TList* list, int32_t MemberOffset, const int32_t* pStartID, const int32_t* pEndID);
  void DecSortDataByIntMember(TList* list, int32_t MemberOffset, const int32_t* pStartID, const int32_t* pEndID);
  // The double at MemberOffset; ascending clamps both ends, descending uses the end as given.
  void IncSortDataByFloatMember(TList* list, int32_t MemberOffset, const int32_t* pStartID, const int32_t* pEndID);
  void DecSortDataByFloatMember(TList* list, int32_t MemberOffset, const int32_t* pStartID, const int32_t* pEndID);

  void IncSort_TFloatSortList(TList* aLst, const int32_t* pStartID, const int32_t* pEndID);
  void DecSort_TFloatSortList(TList* aLst, const int32_t* pStartID, const int32_t* pEndID);
  void IncSort_TIntSortList_isInt(TList* aLst, const int32_t* pStartID, const int32_t* pEndID);
  void DecSort_TIntSortList_isInt(TList* aLst, const int32_t* pStartID, const int32_t* pEndID);
  void IncSort_TIntSortList_isInt1(TList* aLst, const int32_t* pStartID, const int32_t* pEndID);
  void DecSort_TIntSortList_isInt1(TList* aLst, const int32_t* pStartID, const int32_t* pEndID);
  void IncSort_TIntSortList_isFloat1(TList* aLst, const int32_t* pStartID, const int32_t* pEndID);
  void DecSort_TIntSortList_isFloat1(TList* aLst, const int32_t* pStartID, const int32_t* pEndID);
  // Integers stored as the entries themselves.
  void IncSort_TIntList(TList* aLst, const int32_t* pStartID, const int32_t* pEndID);
  void DecSort_TIntList(TList* aLst, const int32_t* pStartID, const int32_t* pEndID);

  // The whole linked list, relinked once in key order.
  void IncSortDataByIntMember_LinkList(pBaseObject& head, pBaseObject& tail, int32_t MemberOffset);
  void DecSortDataByIntMember_LinkList(pBaseObject& head, pBaseObject& tail, int32_t MemberOffset);
  void IncSortDataByFloatMember_LinkList(pBaseObject& head, pBaseObject& tail, int32_t MemberOffset);
  void DecSortDataByFloatMember_LinkList(pBaseObject& head, pBaseObject& tail, int32_t MemberOffset);

  // Sorts the range by key 1, then each run of neighbours whose key 1 differ by at most aTol1 by key
  // 2. When xyLstLst is given, the lists of an earlier call are freed and one new TList per group (its
  // entries in their new order) is appended; the caller frees them. A range outside the list raises
  // EListError before anything is sorted.
  void IncDecSortDataBy2FloatMembers(TList* list, int32_t MemberOffset1, int32_t MemberOffset2, bool blIncreasing1,
                                     bool blIncreasing2, double aTol1, const int32_t* pStartID, const int32_t* pEndID,
                                     TList* xyLstLst);
  void IncSortDataBy2FloatMembers(TList* list, int32_t MemberOffset1, int32_t MemberOffset2, double aTol1,
                                  const int32_t* pStartID, const int32_t* pEndID);
  void DecSortDataBy2FloatMembers(TList* list, int32_t MemberOffset1, int32_t MemberOffset2, double aTol1,
                                  const int32_t* pStartID, const int32_t* pEndID);
  // Increasing or decreasing per key as above. A middle or side mode for key 1 arranges the groups by
  // their first key 1, one for key 2 arranges each group (MiddleSortDataByFloatMember); the arranged
  // order is written back over the range.
  void ValueSortDataBy2FloatMembers(TList* list, int32_t MemberOffset1, int32_t MemberOffset2,
                                    TValueSortMode sortMode1, TValueSortMode sortMode2, double aTol1,
                                    const int32_t* pStartID, const int32_t* pEndID);
  void ValueSort_TFloat(TList* list, int32_t MemberOffset, TValueSortMode sortMode, const int32_t* pStartID,
                        const int32_t* pEndID);
  // Ascending, then rearranged about the middle of the key range (whole list).
  void MiddleSortDataByFloatMember(TList* list, int32_t MemberOffset, TValueSortMode midSideSortMode);
  // Ascending by Y, rows of items within aTol of the row's first Y, each row ascending by X, RowNo
  // 1, 2, ... (whole list; the range is not used).
  void IncSort_TXYSortList_IncY_IncX(TList* aXYSortLst, double aTol, const int32_t* pStartID, const int32_t* pEndID);

  // Binary search of a pointer list ascending by pointer value (sorted first unless
  // aListAlreadySorted); findID the index found or -1.
  bool QuickFindAtIncSortedList(TList* list, const void* findPtr, int32_t& findID, bool aListAlreadySorted);
  // errId: the first index out of order, or -1.
  bool IsDataSortedIncByIntMember(TList* list, int32_t MemberOffset, int32_t& errId);
  bool IsDataSortedDecByIntMember(TList* list, int32_t MemberOffset, int32_t& errId);
  bool IsDataSortedIncByIntMember_LinkList(pBaseObject& head, int32_t MemberOffset, int32_t& errId);
  bool IsDataSortedDecByIntMember_LinkList(pBaseObject& head, int32_t MemberOffset, int32_t& errId);

  // ---- Typed wrappers over the raw linked-list calls ----
  // T is a plain record whose first two fields are its prior and next pointers.
  template <class T>
  void AddRecord_LinkList(T*& head, T*& tail, const T& aRecord) {
    TChainRef<T> c(head, tail);
    AddData_LinkList(c.H, c.Tl, &aRecord, sizeof(T));
  }
  template <class T>
  void InsertRecord_LinkList(T*& head, T*& tail, const T& aRecord, T* pInsert) {
    TChainRef<T> c(head, tail);
    InsertData_LinkList(c.H, c.Tl, &aRecord, reinterpret_cast<pBaseObject>(pInsert), sizeof(T));
  }
  template <class T>
  bool DeleteRecord_LinkList(T*& head, T*& tail, T* pDelete, bool blCheckExist) {
    TChainRef<T> c(head, tail);
    return DeleteData_LinkList(c.H, c.Tl, reinterpret_cast<pBaseObject>(pDelete), sizeof(T), blCheckExist);
  }
  template <class T>
  void ReleaseRecords_LinkList(T*& head, T*& tail) {
    TChainRef<T> c(head, tail);
    ReleaseData_LinkList(c.H, c.Tl, sizeof(T));
  }

 private:
  TUtyDataManager() = default;
  ~TUtyDataManager() = default;

  template <class T>
  struct TChainRef {
    static_assert(std::is_standard_layout_v<T> && std::is_trivially_copyable_v<T>, "records are copied as bytes");
    static_assert(sizeof(T) >= sizeof(BaseObject));
    TChainRef(T*& aHead, T*& aTail)
        : Head(aHead), Tail(aTail), H(reinterpret_cast<pBaseObject>(aHead)), Tl(reinterpret_cast<pBaseObject>(aTail)) {}
    ~TChainRef() {
      Head = reinterpret_cast<T*>(H);
      Tail = reinterpret_cast<T*>(Tl);
    }
    TChainRef(const TChainRef&) = delete;
    TChainRef& operator=(const TChainRef&) = delete;
    T*& Head;
    T*& Tail;
    pBaseObject H;
    pBaseObject Tl;
  };

  void CheckDataSize(int32_t dataSize, int aLine);
  // The records from head along next, in list order (relinked with Convert_TListToLinkList).
  void GatherRecords(pBaseObject head, TList& aLst);
  // The whole linked list gathered, sorted by aSort and relinked.
  using TMemberSort = void (TUtyDataManager::*)(TList*, int32_t, const int32_t*, const int32_t*);
  void SortLinkList(pBaseObject& head, pBaseObject& tail, int32_t MemberOffset, TMemberSort aSort);
  // The quicksort over one TList member's key (UtyDataSort.cpp).
  template <class TKey>
  void SortByMember(TList* list, int32_t MemberOffset, bool blIncreasing, bool blClampEnd, const int32_t* pStartID,
                    const int32_t* pEndID);
  template <class TKey>
  bool IsSortedByMember(TList* list, int32_t MemberOffset, bool blIncreasing, int32_t& errId);

  TRunningProgressProc FOnRunningProgress;
  TOnOutputLogInfoProc FOnOutputLogInfo;
};

void UtyDataManageStartup();
void UtyDataManageShutdown();
