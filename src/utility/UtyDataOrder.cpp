// Regular visiting orders of point lists: rings about a centre, and zig-zag rows or columns from a
// corner.
#include <cmath>
#include <cstdint>

#include "math2d/M2dManage.h"
#include "math2d/M2dQuery.h"
#include "platform/List.h"
#include "platform/UiServices.h"
#include "utility/UtyDataManage.h"

// Writes two polar keys into each record of the range, the squared distance from the centre and
// the direction in degrees, then lets the two-key sort order the entries by them. The dummy
// offsets must name fields the caller can spare, distinct from X and Y, because the length is
// still read from X and Y afterwards.
void TUtyDataManager::InOutSpiralByDoubleXY(TList* xyList, int32_t startID, int32_t endID, int32_t MemberOffsetX,
                                            int32_t MemberOffsetY, int32_t MemberOffsetDummy1,
                                            int32_t MemberOffsetDummy2, bool blInOutward, bool rotateCCW,
                                            const TFPoint* pAssignedCXY, double aSplitTol, double* pTotalLength) {
  if (pTotalLength) *pTotalLength = 0;
  if (!IsValidPathRange(xyList, startID, endID)) return;
  TBusyCursor busy;

  TFPoint centre{0, 0};
  if (pAssignedCXY) {
    centre = *pAssignedCXY;
  } else {
    for (int32_t i = startID; i <= endID; ++i) {
      const TFPoint p = RecordXY(xyList->Items(i), MemberOffsetX, MemberOffsetY);
      centre.X += p.X;
      centre.Y += p.Y;
    }
    // The range check above guarantees at least two entries, so n is never zero.
    const double n = static_cast<double>(endID - startID + 1);
    centre.X /= n;
    centre.Y /= n;
  }
  for (int32_t i = startID; i <= endID; ++i) {
    void* rec = xyList->Items(i);
    const double dx = GetRecordFloat(rec, MemberOffsetX) - centre.X;
    const double dy = GetRecordFloat(rec, MemberOffsetY) - centre.Y;
    double degree;
    M2dManager->VectorAngle_Degree(dx, dy, degree);
    // No square root is taken, so a fixed tolerance covers a thinner ring farther out. With
    // aSplitTol 10, distances 4 and 5 (squares 16 and 25) share a ring, while 10 and 10.5 (100 and
    // 110.25) do not.
    SetRecordFloat(rec, MemberOffsetDummy1, dx * dx + dy * dy);
    SetRecordFloat(rec, MemberOffsetDummy2, degree);
  }
  // aSplitTol is a tolerance on squared distances: neighbours closer than it share a ring.
  IncDecSortDataBy2FloatMembers(xyList, MemberOffsetDummy1, MemberOffsetDummy2, blInOutward, rotateCCW, aSplitTol,
                                &startID, &endID, nullptr);
  if (pTotalLength) *pTotalLength = PathLength_XYList(xyList, 0, xyList->Count() - 1, MemberOffsetX, MemberOffsetY);
}

// Orders a working list of the same record pointers and writes it back at the end; the records'
// fields are only read. One sort brings the entries of a line together, then each line is sorted
// along its length in alternating direction.
void TUtyDataManager::ZigZagByDoubleXY(TList* xyList, int32_t startID, int32_t endID, int32_t MemberOffsetX,
                                       int32_t MemberOffsetY, TCorner aStartCorner, bool aHorizontalFirst,
                                       double aSplitTol, double* pTotalLength) {
  if (pTotalLength) *pTotalLength = 0;
  if (!IsValidPathRange(xyList, startID, endID)) return;
  TBusyCursor busy;

  TList lines;
  lines.SetCapacity(endID - startID + 1);
  for (int32_t i = startID; i <= endID; ++i) lines.Add(xyList->Items(i));

  // Rows take their lines from Y and run along X; columns the other way round.
  const int32_t lineOffset = aHorizontalFirst ? MemberOffsetY : MemberOffsetX;
  const int32_t alongOffset = aHorizontalFirst ? MemberOffsetX : MemberOffsetY;
  // The first line's position (top or bottom row, left or right column) and the parity of the lines
  // that run in ascending order.
  bool firstDescending = false;
  // Line numbers start at 0, so parity 0 makes the first line ascend and parity 1 makes it
  // descend. From cnUpperRight by rows, the row with the largest Y comes first and runs from large
  // X to small X, and the next row runs back.
  int32_t ascendingParity = 0;
  switch (aStartCorner) {
    case cnUpperRight:
      firstDescending = true;
      ascendingParity = 1;
      break;
    case cnUpperLeft:
      firstDescending = aHorizontalFirst;
      ascendingParity = aHorizontalFirst ? 0 : 1;
      break;
    case cnLowerLeft: break;
    case cnLowerRight:
      firstDescending = !aHorizontalFirst;
      ascendingParity = aHorizontalFirst ? 1 : 0;
      break;
  }

  // The bounds are indexes into lines, not xyList. They are taken by value so that the sorts can
  // be given their addresses.
  const auto sortRange = [&](int32_t aOffset, bool blAscending, int32_t lo, int32_t hi) {
    if (blAscending)
      IncSortDataByFloatMember(&lines, aOffset, &lo, &hi);
    else
      DecSortDataByFloatMember(&lines, aOffset, &lo, &hi);
  };
  const int32_t last = lines.Count() - 1;
  sortRange(lineOffset, !firstDescending, 0, last);

  int32_t lineNo = 0;
  int32_t lineStart = 0;
  double lineV = GetRecordFloat(lines.Items(0), lineOffset);
  // Sorts the finished line lineStart to hi, so it must run before lineStart moves on. Entries
  // after hi keep their places, which lets the scan below continue undisturbed.
  const auto closeLine = [&](int32_t hi) {
    sortRange(alongOffset, lineNo % 2 == ascendingParity, lineStart, hi);
    ++lineNo;
  };
  // With aSplitTol 1 and ascending values 0, 0.6 and 1.1, the third opens a new line although it
  // is only 0.5 from the second. The equality test keeps equal values together even when aSplitTol
  // is 0.
  for (int32_t i = 1; i <= last; ++i) {
    const double v = GetRecordFloat(lines.Items(i), lineOffset);
    // Measured from the line's first entry, so a line never drifts in small steps.
    if (M2dQueryer->IsEqual_Float(v, lineV) || std::fabs(v - lineV) < aSplitTol) continue;
    closeLine(i - 1);
    lineStart = i;
    lineV = v;
  }
  // The loop closes a line only when another one opens, so the last line, or the only one, is
  // still unsorted here.
  closeLine(last);

  if (pTotalLength) *pTotalLength = PathLength_XYList(&lines, 0, last, MemberOffsetX, MemberOffsetY);
  // Entries outside startID to endID keep their places.
  for (int32_t i = 0; i <= last; ++i) xyList->Put(startID + i, lines.Items(i));
}

void TUtyDataManager::ZigZagByDoubleXY_LinkList(pBaseObject& head, pBaseObject& tail, int32_t MemberOffsetX,
                                                int32_t MemberOffsetY, TCorner aStartCorner, bool aHorizontalFirst,
                                                double aSplitTol, double* pTotalLength) {
  // A list of one record fails the range check inside the call, so its order stays and the length
  // is 0.
  OrderLinkList(head, tail, [&](TList& records) {
    ZigZagByDoubleXY(&records, 0, records.Count() - 1, MemberOffsetX, MemberOffsetY, aStartCorner, aHorizontalFirst,
                     aSplitTol, pTotalLength);
  });
}

// The dummy offsets and the centre matter only to the two spiral modes; the zig-zag modes leave
// those fields untouched.
void TUtyDataManager::XYSort_TXYSortMode(TList* xyList, int32_t startID, int32_t endID, int32_t MemberOffsetX,
                                         int32_t MemberOffsetY, int32_t MemberOffsetDummy1, int32_t MemberOffsetDummy2,
                                         TXYSortMode xySortMode, const TFPoint* pAssignedCenterXY, double aSplitTol,
                                         double* pTotalLength) {
  if (pTotalLength) *pTotalLength = 0;
  if (!IsValidPathRange(xyList, startID, endID)) return;
  const auto spiral = [&](bool blInOutward) {
    InOutSpiralByDoubleXY(xyList, startID, endID, MemberOffsetX, MemberOffsetY, MemberOffsetDummy1, MemberOffsetDummy2,
                          blInOutward, true, pAssignedCenterXY, aSplitTol, pTotalLength);
  };
  const auto zigZag = [&](TCorner aCorner, bool aRows) {
    ZigZagByDoubleXY(xyList, startID, endID, MemberOffsetX, MemberOffsetY, aCorner, aRows, aSplitTol, pTotalLength);
  };
  // In the zig-zag names the first pair gives the order of the lines and the second the direction
  // of the first line. UpDn_LeftRight therefore visits rows from the top, and LeftRight_UpDn
  // visits columns from the left, both from the upper left corner.
  switch (xySortMode) {
    case xysmInOutward: spiral(true); break;
    case xysmOutInward: spiral(false); break;
    case xysmZigZag_UpDn_LeftRight: zigZag(cnUpperLeft, true); break;
    case xysmZigZag_UpDn_RightLeft: zigZag(cnUpperRight, true); break;
    case xysmZigZag_DnUp_LeftRight: zigZag(cnLowerLeft, true); break;
    case xysmZigZag_DnUp_RightLeft: zigZag(cnLowerRight, true); break;
    case xysmZigZag_LeftRight_UpDn: zigZag(cnUpperLeft, false); break;
    case xysmZigZag_LeftRight_DnUp: zigZag(cnLowerLeft, false); break;
    case xysmZigZag_RightLeft_UpDn: zigZag(cnUpperRight, false); break;
    case xysmZigZag_RightLeft_DnUp: zigZag(cnLowerRight, false); break;
  }
}
