#pragma once
// Registers the start-up and shutdown of every module of the scene library (see platform/Modules.h).
void RegisterSceneModules();
