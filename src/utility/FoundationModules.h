#pragma once
// Registers the start-up and shutdown of every module of the foundation library (see platform/Modules.h).
void RegisterFoundationModules();
