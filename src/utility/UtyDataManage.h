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

// Visiting orders of XYSort_TXYSortMode (UtyDataOrder.cpp).
enum TXYSortMode : uint32_t {
  xysmInOutward,
  xysmOutInward,
  xysmZigZag_UpDn_LeftRight,
  xysmZigZag_UpDn_RightLeft,
  xysmZigZag_DnUp_LeftRight,
  xysmZigZag_DnUp_RightLeft,
  xysmZigZag_LeftRight_UpDn,
  xysmZigZag_LeftRight_DnUp,
  xysmZigZag_RightLeft_UpDn,
  xysmZigZag_RightLeft_DnUp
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
  void ValueSortDataBy2FloatMembers(TList* list, int32_t MemberOffset1, int32_t MemberOffset2, TValueSortMode sortMode1,
                                    TValueSortMode sortMode2, double aTol1, const int32_t* pStartID,
                                    const int32_t* pEndID);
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

  // ---- Spiral and zig-zag orders (UtyDataOrder.cpp) ----
  // Path-family conventions: xyList points to the caller's records, whose X and Y are doubles at
  // the given byte offsets; startID .. endID is used as given, and nothing happens for a nil list,
  // fewer than 2 entries, an index outside the list or endID < startID + 1. pTotalLength, when given,
  // is set to 0 first and then to the length of the new path. The hourglass shows while they run.
  //
  // Rings about the centre (pAssignedCXY, or the mean of the range): key 1 the squared distance
  // (written at MemberOffsetDummy1; neighbours within aSplitTol share a ring), key 2 the direction in
  // degrees (written at MemberOffsetDummy2). The length spans the whole list, not only the range.
  void InOutSpiralByDoubleXY(TList* xyList, int32_t startID, int32_t endID, int32_t MemberOffsetX,
                             int32_t MemberOffsetY, int32_t MemberOffsetDummy1, int32_t MemberOffsetDummy2,
                             bool blInOutward, bool rotateCCW, const TFPoint* pAssignedCXY, double aSplitTol,
                             double* pTotalLength);
  // Boustrophedon by rows (aHorizontalFirst) or columns from aStartCorner; an entry opens a new line
  // when it lies aSplitTol or more from the line's first entry. The length spans the range.
  void ZigZagByDoubleXY(TList* xyList, int32_t startID, int32_t endID, int32_t MemberOffsetX, int32_t MemberOffsetY,
                        TCorner aStartCorner, bool aHorizontalFirst, double aSplitTol, double* pTotalLength);
  // The whole linked list, relinked in the new order; nothing for a nil head.
  void ZigZagByDoubleXY_LinkList(pBaseObject& head, pBaseObject& tail, int32_t MemberOffsetX, int32_t MemberOffsetY,
                                 TCorner aStartCorner, bool aHorizontalFirst, double aSplitTol, double* pTotalLength);
  // One of the orders above by xySortMode (spirals counter-clockwise); any other value does nothing.
  void XYSort_TXYSortMode(TList* xyList, int32_t startID, int32_t endID, int32_t MemberOffsetX, int32_t MemberOffsetY,
                          int32_t MemberOffsetDummy1, int32_t MemberOffsetDummy2, TXYSortMode xySortMode,
                          const TFPoint* pAssignedCenterXY, double aSplitTol, double* pTotalLength);

  // ---- Path linking and uncrossing (UtyDataPath.cpp) ----
  // Records hold X and Y as doubles at the byte offsets; the orders move list entries, never records.
  // Nothing happens for a nil list, fewer than 2 entries, an index outside the list or endID <=
  // startID; pTotalLength, when given, is 0 first, then the new path's length. Hourglass meanwhile.
  //
  // Greedy nearest-neighbour chain over the range: each next entry is the nearest remaining one (the
  // first of equals in scan order). pNearStartXY first brings the entry nearest to it to startID. A
  // link no longer than *pLimitLinkDistance is taken without scanning further (0 changes nothing).
  void LinkPathByDoubleXY(TList* xyList, int32_t startID, int32_t endID, int32_t MemberOffsetX, int32_t MemberOffsetY,
                          double* pTotalLength, const double* pLimitLinkDistance, const TFPoint* pNearStartXY);
  // The whole linked list (with aRemainTail the last record stays last), relinked in the new order.
  void LinkPathByDoubleXY_LinkList(pBaseObject& head, pBaseObject& tail, int32_t MemberOffsetX, int32_t MemberOffsetY,
                                   bool aRemainTail, double* pTotalLength, const double* pMinLinkDistance);
  // One pass: for each link A, every later non-adjacent link B that meets A (touching included)
  // reverses the entries between them; A stays as read before the pass over B. Needs 4 entries.
  void UncrossPathByDoubleXY(TList* xyList, int32_t startID, int32_t endID, int32_t MemberOffsetX,
                             int32_t MemberOffsetY, bool& blHasCrossedLine, double* pTotalLength);
  void UncrossPathByDoubleXY_LinkList(pBaseObject& head, pBaseObject& tail, int32_t MemberOffsetX,
                                      int32_t MemberOffsetY, bool& blHasCrossedLine, double* pTotalLength);
  // Linking, then up to aUnCrossCount uncrossing passes until one finds no crossing.
  void SortPathByDoubleXY(TList* xyList, int32_t startID, int32_t endID, int32_t MemberOffsetX, int32_t MemberOffsetY,
                          double* pTotalLength, const double* pMinLinkDistance, const TFPoint* pNearStartXY,
                          uint8_t aUnCrossCount);
  // The whole linked list: linking and one uncrossing pass.
  void SortPathByDoubleXY_LinkList(pBaseObject& head, pBaseObject& tail, int32_t MemberOffsetX, int32_t MemberOffsetY,
                                   double* pTotalLength, const double* pMinLinkDistance);
  // For large lists: the points filed in a quad tree (leaves of DefaultMaxNodeObjCount), the leaves
  // ordered as a path, each leaf's entries linked; an entry in several leaves comes once. The int32
  // at MemberOffsetMark is overwritten (1 at the end). Entries in no leaf follow in list order. The
  // length stays 0 and the limit is not used.
  void LinkPathByDoubleXY_QuadTree(TList* xyList, int32_t MemberOffsetX, int32_t MemberOffsetY,
                                   int32_t MemberOffsetMark, double* pTotalLength, const double* pLimitLinkDistance);
  void LinkPathByDoubleXY_LinkList_QuadTree0(pBaseObject& head, pBaseObject& tail, int32_t MemberOffsetX,
                                             int32_t MemberOffsetY, int32_t IntMarkOffset, double* pTotalLength,
                                             const double* pMinLinkDistance);
  // The extent of startId .. endId; false with zeros for startId >= endId or a range outside the list.
  // Minima start at 2147483647 and maxima at -2147483648, so values beyond them are not reflected; no
  // X that moves them (all NaN, say) gives zeros.
  bool GetMinMax_XYList(TList* xyList, int32_t startId, int32_t endId, int32_t MemberOffsetX, int32_t MemberOffsetY,
                        double& aMinX, double& aMinY, double& aMaxX, double& aMaxY);
  // Has no effect.
  void Split_ByDistance(TList* objLst, int32_t MemberOffsetX, int32_t MemberOffsetY, TList* splitObjLst,
                        const TFRect* pValidMinMax);
  // Helpers the path orders share. Fields are read and written as bytes at the record's address plus
  // the offset; an offset that overflows the address raises EIntOverflow.
  static void* RecordMember(const void* aRecord, int32_t aOffset);
  static double GetRecordFloat(const void* aRecord, int32_t aOffset);
  static void SetRecordFloat(void* aRecord, int32_t aOffset, double aValue);
  static int32_t GetRecordInt(const void* aRecord, int32_t aOffset);
  static void SetRecordInt(void* aRecord, int32_t aOffset, int32_t aValue);
  static TFPoint RecordXY(const void* aRecord, int32_t MemberOffsetX, int32_t MemberOffsetY);
  // The family's range rule: 2 or more entries, startID and endID inside the list, endID > startID.
  static bool IsValidPathRange(const TList* xyList, int32_t startID, int32_t endID);
  // The sum of the distances between consecutive entries startID .. endID (0 for fewer than two).
  static double PathLength_XYList(const TList* xyList, int32_t startID, int32_t endID, int32_t MemberOffsetX,
                                  int32_t MemberOffsetY);
  // Gathers the records from head into a list, lets aOrder reorder it and relinks them in its order.
  void OrderLinkList(pBaseObject& head, pBaseObject& tail, const std::function<void(TList&)>& aOrder);

  // ---- Proximity grouping and line chaining (UtyDataGroup.cpp) ----
  // Groups the points of startID .. endID (startID == endID: the whole list) that lie near each other
  // (|dx| and |dy| both below aGroupDist, compared within one quad-tree leaf), the points near none in
  // one rest group, which also takes every group of fewer than aGroupMinObjCount members. The groups
  // are ordered as a path and numbered 1 .. aGroupNum along it; the int32 at MemberGroupId receives
  // the number (-1 for the entries outside the range) and the range is rewritten group by group, each
  // along its own path. aGrpMinMaxLst, when given, is cleared (Clear_PFRectList) and receives each
  // group's box grown by aGroupDist / 2. Nothing happens (aGroupNum untouched) for an empty list,
  // startID > endID or a range that lists a record twice; a range outside the list raises EListError
  // before anything changes. Points that cannot be filed (NaN) keep -1 and follow the groups.
  void GroupingAndPathOptimize_TList(TList* xyList, int32_t MemberOffsetX, int32_t MemberOffsetY, int32_t MemberGroupId,
                                     int32_t& aGroupNum, double aGroupDist, int32_t aGroupMinObjCount,
                                     TList* aGrpMinMaxLst, int32_t startID, int32_t endID);
  // The same over the linked list's records (startID and endID index them), relinked in the new order.
  void GroupingAndPathOptimize_LinkList(pBaseObject& head, pBaseObject& tail, int32_t MemberOffsetX,
                                        int32_t MemberOffsetY, int32_t MemberGroupId, int32_t& aGroupNum,
                                        double aGroupDist, int32_t aGroupMinObjCount, TList* aGrpMinMaxLst,
                                        int32_t startID, int32_t endID);
  // Chains segments (start and end points as doubles at the four offsets) whose ends meet within
  // aEpsion in x and in y, turning a segment round (start and end exchanged, the int32 at MemberSwapId
  // toggled between 0 and 1) where needed so that each ends where the next starts, and moves every
  // meeting pair of ends onto its midpoint. Chains are numbered 1 .. aGroupNum in the int32 at
  // MemberGroupId and the whole list is rewritten chain by chain. Nothing (aGroupNum 0) for fewer than
  // 2 entries, startID or endID outside the list, or a list that holds a record twice.
  void LinkAndGroupContinueLines_ByDoubleSEXYs(TList* xyList, int32_t MemberOffsetSX, int32_t MemberOffsetSY,
                                               int32_t MemberOffsetEX, int32_t MemberOffsetEY, int32_t MemberGroupId,
                                               int32_t MemberSwapId, int32_t& aGroupNum, double aEpsion,
                                               int32_t startID, int32_t endID);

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
