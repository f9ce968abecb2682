#pragma once
// Facts about the running process.
#include <string>

// The program's full file name (/proc/self/exe), or the name set by SetExecutableFileName.
std::string ExecutableFileName();
// Makes ExecutableFileName report aFileName (tests put the "program" into a sandbox folder).
void SetExecutableFileName(const std::string& aFileName);
// Whether a debugger is attached (a non-zero TracerPid).
bool DebuggerAttached();
