#pragma once
// Boost.Geometry as the reference of the math2d tests: its namespace and the plain types over double
// points. Rings and polygons differ in orientation and closure from test to test, so each file names its own.
#if !defined(__clang__)
#pragma GCC diagnostic push
// Boost.Geometry's envelope and rescale code, inlined here, sets off GCC 12's false -Wmaybe-uninitialized.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
// Boost.Geometry still includes headers that Boost itself deprecated; the note each prints, once per test
// file, would bury a real warning in the build log.
#ifndef BOOST_ALLOW_DEPRECATED_HEADERS
#define BOOST_ALLOW_DEPRECATED_HEADERS
#endif
#include <boost/geometry.hpp>
#if !defined(__clang__)
#pragma GCC diagnostic pop
#endif

namespace bg = boost::geometry;
using BPoint = bg::model::d2::point_xy<double>;
using BSegment = bg::model::segment<BPoint>;
using BLine = bg::model::linestring<BPoint>;
using BBox = bg::model::box<BPoint>;
using BMultiPoint = bg::model::multi_point<BPoint>;
