#pragma once
// A line per step of the window's long work (a stage begun, a frame drawn, a wait for the person, a
// task's end), appended with the wall-clock time to the file RV_STAGE_LOG names, so that a bench driving
// the window from outside can tell each stage's time. Without RV_STAGE_LOG it does nothing.
#include <string>

void LogWork(const char* aWhat, const std::string& aText = {});
