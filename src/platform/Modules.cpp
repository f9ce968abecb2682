/*
 * Keeps modules in one vector whose order is the start-up order, and a separate stack of the names
 * that have started. Registration fills in entries, start-up walks the vector and pushes names,
 * and shutdown pops them. The free functions at the end forward to one shared list.
 */
#include "platform/Modules.h"

#include <algorithm>

#include "platform/Errors.h"

TModuleList::TModuleList(const std::vector<std::string>& aOrder) {
  for (const std::string& name : aOrder) FEntries.push_back({name});
}

// The pointer holds only until the next insertion, which may move the entries.
TModuleList::TEntry* TModuleList::Find(const std::string& aName) {
  auto it = std::find_if(FEntries.begin(), FEntries.end(), [&](const TEntry& e) { return e.Name == aName; });
  return it == FEntries.end() ? nullptr : &*it;
}

void TModuleList::Register(const std::string& aName, TModuleProc aStartup, TModuleProc aShutdown,
                           const std::string& aBefore) {
  TEntry* entry = Find(aName);
  if (!entry) {
    auto at = FEntries.end();
    if (!aBefore.empty()) {
      TEntry* next = Find(aBefore);
      RvAssert(next != nullptr, "module " + aName + " registered before " + aBefore + ", which is not in the list");
      // Turns the pointer into an insert position: with A, C in the list, B before C gives offset
      // 1, so A, B, C.
      at = FEntries.begin() + (next - FEntries.data());
    }
    entry = &*FEntries.insert(at, TEntry{aName});
  }
  // Started stays as it was, so re-registering a running module changes its shutdown but does not
  // start it again.
  entry->StartupProc = aStartup;
  entry->ShutdownProc = aShutdown;
  entry->Registered = true;
}

void TModuleList::Startup() {
  for (size_t i = 0; i < FEntries.size(); ++i) {
    TEntry& e = FEntries[i];
    if (!e.Registered || e.Started) continue;
    if (e.StartupProc) e.StartupProc();
    // Set only after the procedure returns: a module whose start-up throws is not shut down, and
    // the next Startup tries it again.
    e.Started = true;
    FStartedOrder.push_back(e.Name);
  }
}

void TModuleList::Shutdown() {
  while (!FStartedOrder.empty()) {
    TEntry* e = Find(FStartedOrder.back());
    // Taken off before its procedure runs, so if that throws, another Shutdown goes on with the
    // remaining modules.
    FStartedOrder.pop_back();
    e->Started = false;
    if (e->ShutdownProc) e->ShutdownProc();
  }
}

bool TModuleList::Started(const std::string& aName) const {
  for (const TEntry& e : FEntries)
    if (e.Name == aName) return e.Started;
  return false;
}

std::vector<std::string> TModuleList::Names() const {
  std::vector<std::string> names;
  names.reserve(FEntries.size());
  for (const TEntry& e : FEntries) names.push_back(e.Name);
  return names;
}

TModuleList& ProgramModules() {
  static TModuleList list;
  return list;
}

std::vector<std::string> ModuleOrder() { return ProgramModules().Names(); }

void RegisterModule(const std::string& aName, TModuleProc aStartup, TModuleProc aShutdown, const std::string& aBefore) {
  ProgramModules().Register(aName, aStartup, aShutdown, aBefore);
}

void StartupModules() { ProgramModules().Startup(); }

void ShutdownModules() { ProgramModules().Shutdown(); }

bool ModuleStarted(const std::string& aName) { return ProgramModules().Started(aName); }
