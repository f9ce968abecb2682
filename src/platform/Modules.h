#pragma once
// The program's modules start in one fixed order and shut down in the reverse order. Nothing relies on
// static initialisation: each library registers its modules' start-up and shutdown procedures by name
// (RegisterFoundationModules, ...), and StartupModules runs the registered ones in the order of
// ModuleOrder(). The program's main registers every library; a test main registers the libraries it links.
#include <string>
#include <vector>

using TModuleProc = void (*)();

// The module names in start-up order (the names of the modules that declare services or globals).
const std::vector<std::string>& ModuleOrder();

// Records a module's procedures. The name must be one of ModuleOrder(); registering a name twice
// replaces the earlier procedures. Either procedure may be null.
void RegisterModule(const std::string& aName, TModuleProc aStartup, TModuleProc aShutdown);

// Runs the start-up of every registered module not yet started, in list order.
void StartupModules();
// Runs the shutdown of every started module, in reverse order of start-up.
void ShutdownModules();
// Whether the named module's start-up has run and its shutdown has not.
bool ModuleStarted(const std::string& aName);
