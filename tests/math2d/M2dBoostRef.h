#pragma once
// Boost.Geometry as the reference of the math2d tests: its namespace and the plain types over double
// points. Rings and polygons differ in orientation and closure from test to test, so each file names its own.
#include <boost/geometry.hpp>

namespace bg = boost::geometry;
using BPoint = bg::model::d2::point_xy<double>;
using BSegment = bg::model::segment<BPoint>;
using BLine = bg::model::linestring<BPoint>;
using BBox = bg::model::box<BPoint>;
using BMultiPoint = bg::model::multi_point<BPoint>;
