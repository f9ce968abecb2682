/*
 * Fixed tables of English names, each looked up with the number of a type or mode as its index.
 * The position of a string is its meaning: an entry inserted in the middle shifts the names after
 * it, so the order has to stay in step with the numbers used as indices. Each array states its
 * size; a string too many does not compile, while a missing one leaves a null pointer at the end.
 */
#pragma once
// Names used by fabrication (CAM) data: probe types, path and map edit modes, mark types and the shape
// types of the shape decoder. Indexed from 0.

inline constexpr const char* ProbeTypeNames[4] = {"Hole Probe", "SMD Probe", "Guid Pin", "Support"};
// Runs in the same order as ProbeTypeNames, so one index fits both tables: 1 gives "SMD Probe"
// there and "SMD" here. A change to one table needs the same change in the other.
inline constexpr const char* ProbeTypeShortNames[4] = {"Hole", "SMD", "GdPn", "Sprt"};
// Valid indices are 0 to 6, and 0 stands for no edit mode.
inline constexpr const char* PathEditModeNames[7] = {
    "None",        "Poly Line Buffer", "Convert To Closed Polygon", "Polygon Buffer", "View Along Path",
    "ZigZag Path", "Fillet PolyLines"};
// Valid indices are 0 to 21. "Invalid" is entry 7 and "Valid" entry 11, so neither can be reached
// from the other by a step of one.
inline constexpr const char* MapEditModeNames[22] = {"None",
                                                     "Ouptut MinMax",
                                                     "Piece MinMax",
                                                     "Zig-Zag Map MinMax",
                                                     "Reset Map MinMax",
                                                     "Test Map",
                                                     "Middle Map",
                                                     "Invalid",
                                                     "4-Wire Rotate",
                                                     "4-Wire Pitch",
                                                     "Delete",
                                                     "Valid",
                                                     "Revise",
                                                     "Move",
                                                     "Map Edit",
                                                     "Add",
                                                     "Select",
                                                     "UnSelect",
                                                     "NcEdit",
                                                     "Set 2w Pin",
                                                     "Clear Mark",
                                                     "Split"};
// Valid indices are 0 to 5, with 0 for no mark.
inline constexpr const char* MarkTypeNames[6] = {"None",         "Fiducial Mark", "Piece Datumn", "Step&Repat Datumn",
                                                 "Comment Text", "R2V Point"};
// Has no entry for none: index 0 is already a real choice, as it is in the tables that follow up
// to PolarityNames.
inline constexpr const char* AddModeNames[2] = {"Add Object", "Add Profile"};
inline constexpr const char* NoteTypeNames[2] = {"Comment", "Warning"};
inline constexpr const char* FourWireMapModeNames[2] = {"4Wire in One Map", "4Wire in Two Maps"};
// The entry for no hole net is 1, not 0, so a value left at zero reads as "3D Hole Net".
inline constexpr const char* HoleNetModeNames[3] = {"3D Hole Net", "No Hole Net", "Independent Net"};
// Index 0 is the positive polarity, so a zeroed value reads as "Positive".
inline constexpr const char* PolarityNames[2] = {"Positive", "Negative"};

// 0: none; 1-36 the basic and composite shapes; 37-51 reserved; 52-80 the pads of the ODB++ symbol set.
// Kept by hand: the lines follow the ranges above.
// clang-format off
inline constexpr const char* ShapeTypeNames[81] = {
    "",
    "Text", "Point", "SqrLine", "ExtendSqrLine", "RndLine", "RectLine", "Arc", "NSidePolygon", "NSideStar",
    "Diamond", "Rect", "RndRect", "SqrDonut", "RndDonut", "Ellipse", "Oval", "FreeHand", "Points", "PolyLine",
    "Polygon", "BSpline", "BSPolyline", "BSPolygon", "BzCurve", "BezierPolyLine", "BezierPolygon", "MixPolyLine",
    "MixPolygon", "IslandHoleSurface", "SymbolGroup", "Segments", "OutSymbolLayer", "BarCode", "NurbPolyLine",
    "NurbPolygon", "Bitmap",
    "Reserved06", "Reserved07", "Reserved08", "Reserved09", "Reserved10", "Reserved11", "Reserved12", "Reserved13",
    "Reserved14", "Reserved15", "Reserved16", "Reserved17", "Reserved18", "Reserved19", "Reserved20",
    "OdbRndRect", "OdbChamfRect", "OdbOctagon", "OdbHHexagon", "OdbVHexagon", "OdbButterfly", "OdbSqrButterfly",
    "OdbTriangle", "OdbHalfOval", "OdbRndThermalRnd", "OdbRndThermalSqr", "OdbSqrThermal", "OdbSqrThermalOpen",
    "OdbSqrRndThermal", "OdbRectThermal", "OdbRectThermalOpen", "OdbMoire", "OdbDrillHole", "stOdbSqrRndDonut",
    "stOdbRndSqrDonut", "stOdbRectDonut", "stOdbRndRectDonut", "stOdbOvalDonut", "stOdbRndSqrThermal",
    "stOdbRndSqrThermalOpen", "stOdbRndRectThermal", "stOdbRndRectThermalOpen", "stOdbOvalThermal",
    "stOdbOvalThermalOpen"};
// clang-format on
