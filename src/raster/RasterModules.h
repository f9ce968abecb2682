#pragma once
// Registers the start-up and shutdown of every module of the raster library (see platform/Modules.h).
void RegisterRasterModules();
