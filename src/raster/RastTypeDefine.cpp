// Tests: tests/raster/RastTypesTest.cpp
#include "raster/RastTypeDefine.h"

// Holds the names of the image operations and transforms; ImageProcessModeNames follows the order
// of TImageProcessMode, so ipGray, ordinal 2, finds "Gray Level".
const std::array<std::string, ImageProcessModeCount> ImageProcessModeNames = {
    "None",        "Filter Box", "Gray Level",  "Set RGB",          "Color Level", "BriCtrSat", "Reduce Color",
    "Mx",          "Pixels",     "EroDia",      "Invert",           "Blur",        "SFX",       "Difference",
    "Detect Skin", "Fill Hole",  "PixelFormat", "RGB Segmentation", "Alpha Value"};

const std::array<std::string, 5> ImageTransformNames = {"", "Shft", "Rotate", "MirrorX", "Scale"};
