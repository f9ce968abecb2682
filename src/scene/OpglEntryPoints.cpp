/*
 * Fills one table of GL function addresses by expanding the header's entry list into lookups, so
 * an entry added to that list is found here without further edits.
 */
#include "scene/OpglEntryPoints.h"

#include "platform/EglContext.h"

namespace {

template <class T>
void Find(T& aFn, TGLLookup aLookup, void* aData, const char* aName, const char* aExtensionName) {
  aFn = reinterpret_cast<T>(aLookup(aName, aData));
  if (aFn == nullptr && aExtensionName != nullptr) aFn = reinterpret_cast<T>(aLookup(aExtensionName, aData));
}

}  // namespace

TGLEntryPoints LookUpGLEntryPoints(TGLLookup aLookup, void* aData) {
  TGLEntryPoints p;
#define RV_GL_ENTRY_FIND(type, member, name, extension, groups) Find(p.member, aLookup, aData, name, extension);
  RV_GL_ENTRY_POINTS(RV_GL_ENTRY_FIND)
#undef RV_GL_ENTRY_FIND
  return p;
}

const TGLEntryPoints& GLEntryPoints() {
  // Initialised once, even when threads race to the first call.
  static const TGLEntryPoints table =
      LookUpGLEntryPoints([](const char* aName, void* /*aData*/) { return EglGetProcAddress(aName); }, nullptr);
  return table;
}
