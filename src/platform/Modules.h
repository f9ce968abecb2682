#pragma once
// The program's modules start in one fixed order and shut down in the reverse order. Nothing relies on
// static initialisation: each library registers its modules' start-up and shutdown procedures by name
// (RegisterFoundationModules, ...), and StartupModules runs the registered ones in the order of
// ModuleOrder(). The program's main registers every library; a test main registers the libraries it links.
#include <string>
#include <vector>

using TModuleProc = void (*)();

// An ordered list of module names with their procedures. Start-up runs each registered module once, in
// list order, however often it is entered; shutdown runs the started ones in reverse order of start-up.
class TModuleList {
 public:
  explicit TModuleList(const std::vector<std::string>& aOrder);

  // Records a module's procedures. The name must be in the list (else EAssertionFailed); registering a
  // name twice replaces the earlier procedures. Either procedure may be null.
  void Register(const std::string& aName, TModuleProc aStartup, TModuleProc aShutdown);
  // Runs the start-up of every registered module not yet started, in list order.
  void Startup();
  // Runs the shutdown of every started module, in reverse order of start-up.
  void Shutdown();
  // Whether the named module's start-up has run and its shutdown has not.
  bool Started(const std::string& aName) const;

 private:
  struct TEntry {
    std::string Name;
    TModuleProc StartupProc = nullptr;
    TModuleProc ShutdownProc = nullptr;
    bool Registered = false;
    bool Started = false;
  };
  std::vector<TEntry> FEntries;
  std::vector<size_t> FStartedOrder;
};

// The module names in start-up order (the names of the modules that declare services or globals).
const std::vector<std::string>& ModuleOrder();
// The program's one list, in the order of ModuleOrder().
TModuleList& ProgramModules();

// The same operations on ProgramModules().
void RegisterModule(const std::string& aName, TModuleProc aStartup, TModuleProc aShutdown);
void StartupModules();
void ShutdownModules();
bool ModuleStarted(const std::string& aName);
