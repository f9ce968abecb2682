#pragma once
// The program's modules start in one fixed order and shut down in the reverse order. Nothing relies on
// static initialisation: each module folder registers its own modules' start-up and shutdown procedures
// by name (RegisterUtilityModules, RegisterMath2dModules, ...), and the start-up order is the order of
// those registrations. A folder's modules join at the end of the list, or just before a module of a lower
// folder that must start after them, so no folder names the modules above it. The program's main
// registers every library, lowest first; a test main registers the libraries it links.
#include <string>
#include <vector>

using TModuleProc = void (*)();

// An ordered list of module names with their procedures. Start-up runs each registered module once, in
// list order, however often it is entered; shutdown runs the started ones in reverse order of start-up.
class TModuleList {
 public:
  TModuleList() = default;
  // A list whose names are placed up front; each still needs a Register to take part.
  explicit TModuleList(const std::vector<std::string>& aOrder);

  // Records a module's procedures; either procedure may be null. A name already in the list keeps its
  // place (registering it again replaces the procedures). A new name joins at the end, or just before
  // aBefore when that is given; aBefore must already be in the list (else EAssertionFailed).
  void Register(const std::string& aName, TModuleProc aStartup, TModuleProc aShutdown, const std::string& aBefore = {});
  // Runs the start-up of every registered module not yet started, in list order.
  void Startup();
  // Runs the shutdown of every started module, in reverse order of start-up.
  void Shutdown();
  // Whether the named module's start-up has run and its shutdown has not.
  bool Started(const std::string& aName) const;
  // The names in list (start-up) order.
  std::vector<std::string> Names() const;

 private:
  struct TEntry {
    std::string Name;
    TModuleProc StartupProc = nullptr;
    TModuleProc ShutdownProc = nullptr;
    bool Registered = false;
    bool Started = false;
  };
  TEntry* Find(const std::string& aName);
  std::vector<TEntry> FEntries;
  // Names, not positions: a later registration may insert before a module that already runs.
  std::vector<std::string> FStartedOrder;
};

// The program's one list, filled by the folders' registrations.
TModuleList& ProgramModules();
// The names registered in ProgramModules(), in start-up order.
std::vector<std::string> ModuleOrder();

// The same operations on ProgramModules().
void RegisterModule(const std::string& aName, TModuleProc aStartup, TModuleProc aShutdown,
                    const std::string& aBefore = {});
void StartupModules();
void ShutdownModules();
bool ModuleStarted(const std::string& aName);
