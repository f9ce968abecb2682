#pragma once
// The one-instance service template that every service class of the system uses.
//
// A service class derives from TService<itself, &its module's instance variable>:
//
//   class TStringManager;
//   extern TStringManager* StringManager;
//   class TStringManager : public TService<TStringManager, &StringManager> {
//     RV_SERVICE(TStringManager, StringManager)
//    public:
//     static constexpr const char* UnitName = "StringManage";
//    private:
//     void CreateObjects();   // any of the six steps the class needs; the others default to nothing
//   };
//
// The module's start-up runs `StringManager = TStringManager::Create();`, its shutdown
// `StringManager->Free();`. Holders are counted in a byte: the 256th raises EIntOverflow.
// The construction steps run when the count goes 0 -> 1 and the release steps when it goes
// 1 -> 0, so a second holder never rebuilds or frees objects that the first still uses.
#include <cstdint>
#include <string>

#include "platform/Errors.h"

// Records a module name with the module-name registry (does nothing while the registry is not up).
void RegisterUnitFileName(const std::string& aUnitName);

template <class T, T** Var>
class TService {
 public:
  // The shared instance, created on first use; counts one more holder.
  static T* NewInstance() {
    if (*Var == nullptr) *Var = new T();
    const uint8_t before = FHolderCount;
    FHolderCount = static_cast<uint8_t>(before + 1);
    if (before == 255) throw EIntOverflow();
    return *Var;
  }

  // Counts one holder off; the last holder releases the instance and clears the instance variable.
  void FreeInstance() {
    if (FHolderCount == 0) throw EIntOverflow();
    --FHolderCount;
    if (FHolderCount == 0) {
      T* inst = *Var;
      *Var = nullptr;
      delete inst;
    }
  }

  static int32_t RefCount() { return FHolderCount; }

  // Construction: the shared instance, built by CreateObjects, RegisterUnitName, LoadIniSettings and
  // InitialDefaults when it is the first holder.
  static T* Create() {
    T* inst = NewInstance();
    if (FHolderCount == 1) {
      inst->CreateObjects();
      inst->RegisterUnitName();
      inst->LoadIniSettings();
      inst->InitialDefaults();
    }
    return inst;
  }

  // Release: SaveIniSettings and ReleaseObjects at the last holder, then FreeInstance.
  void Free() {
    T* self = static_cast<T*>(this);
    if (FHolderCount == 1) {
      self->SaveIniSettings();
      self->ReleaseObjects();
    }
    FreeInstance();
  }

  const std::string& UnitFileName() const { return FUnitFileName; }

 protected:
  TService() = default;
  ~TService() = default;
  TService(const TService&) = delete;
  TService& operator=(const TService&) = delete;

  // Default steps; a class hides the ones it needs with its own.
  void CreateObjects() {}
  void RegisterUnitName() {
    FUnitFileName = T::UnitName;
    RegisterUnitFileName(FUnitFileName);
  }
  void LoadIniSettings() {}
  void InitialDefaults() {}
  void SaveIniSettings() {}
  void ReleaseObjects() {}

  std::string FUnitFileName;

 private:
  static inline uint8_t FHolderCount = 0;
};

// Lets the template reach a class's private steps and destructor.
#define RV_SERVICE(Class, Var) friend class TService<Class, &Var>;
