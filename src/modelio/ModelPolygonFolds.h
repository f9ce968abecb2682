#pragma once
// A face that is not flat but folded: a sheet bent along straight lines, each part between folds flat, as
// modelling tools write a folded part as one polygon. Seen along its normal such a face is cut into triangles
// that reach across the folds, far larger than the face; split into its flat pieces, each is cut in its own
// plane. Pure arithmetic: no GL, no files.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "scene/OpglTypeDefine.h"

// Splits the face aCorners[0..aCount) (corners in order) into the flat pieces it is folded from. Piece p is
// aPieceCorners[aPieceStarts[p] .. aPieceStarts[p + 1]) (aPieceStarts holds one entry more than there are
// pieces, its last the size of aPieceCorners): corner numbers of the face (0 to aCount - 1), ascending, which
// is the face's own order round the piece, so that a piece turns as the face does. The pieces meet on
// diagonals of the face that lie on its folds, a diagonal's two end corners in both pieces; d diagonals make
// d + 1 pieces of aCount + 2d corners in all, whose triangles number aCount - 2 as the face's would. Every
// corner of a piece lies within a millionth of the face's extent of that piece's plane.
//
// True only for a face of two to sixteen planes whose folds are straight lines with a corner wherever a fold
// meets its outline, and with four corners in a row in one plane somewhere. An outline may bound more than
// one surface of flat pieces (a strip folded twice across its length, whose long sides each lie in a plane,
// also bounds the box of those two planes and the plane of its ends): of those found, the one of least area.
// False, and both lists empty, for any other face: a flat one (one piece: cut it as it is), one bent smoothly
// or twisted, one with a fold that crosses an edge between corners, one whose folds meet at a corner of three
// or more pieces, one folded back on itself, one with corners nearer a fold than a millionth of its extent
// (over the sine of the fold's angle) that are not on it, and one whose float corners stray from its planes by
// more than that (a face small against its distance from the origin).
// Near n log n in the corners, for any size of face.
bool SplitAtFolds(const T3dPoint* aCorners, std::size_t aCount, std::vector<uint32_t>& aPieceCorners,
                  std::vector<uint32_t>& aPieceStarts);
