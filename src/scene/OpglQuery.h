#pragma once
// Questions about the current GL context: the driver's strings, the EGL extension string (in place of
// the window-system extension string), pixel-buffer support, buffer sizes, stack depths, limits and the
// current matrices. Every answer is asked afresh of the context current at the call; without one the
// strings are empty and the numbers 0.
#include <cstdint>
#include <string>

#include "scene/OpglTypeDefine.h"
#include "utility/ServiceTemplate.h"

class TOpglQueryer;
extern TOpglQueryer* OpglQueryer;

class TOpglQueryer : public TService<TOpglQueryer, &OpglQueryer> {
  RV_SERVICE(TOpglQueryer, OpglQueryer)

 public:
  static constexpr const char* UnitName = "OpglQuery";

  std::string Vendor() const;
  std::string Render() const;
  std::string Version() const;
  std::string GLExtensions() const;
  // The extension string of the current EGL display.
  std::string WGLExtensions() const;
  // Whether the current EGL display has a config that draws to pbuffers.
  bool SupportPBuffer() const;
  // Integer limits; a query the driver does not know gives 0 (its GL error is cleared).
  int32_t ProjectionStackMatrixNum() const;
  int32_t ModelViewStackMatrixNum() const;
  int32_t ColorStackMatrixNum() const;
  int32_t TextureStackMatrixNum() const;
  int32_t MaxNestedListLevel() const;
  int32_t MaxViewPortWidth() const;
  int32_t MaxViewPortHeight() const;

  void GetColorBufferInfo(int32_t& Rbits, int32_t& Gbits, int32_t& Bbits, int32_t& Abits, int32_t& IndexBits,
                          int32_t& auxBufferNum, bool& SupportStereo, bool& HasDoubleBuffer) const;
  void GetDepthBufferInfo(int32_t& DepthBits) const;
  void GetStencilBufferInfo(int32_t& StencilBits) const;
  void GetAccumulationBufferInfo(int32_t& Rbits, int32_t& Gbits, int32_t& Bbits, int32_t& Abits) const;
  void GetModelViewMatrix(T16GLFloats& mvMatrix) const;
  void GetProjectionMatrix(T16GLFloats& pjMatrix) const;
  void GetTextureMatrix(T16GLFloats& txMatrix) const;
  // X, then Y, then Z (and W when blCompareW) equal within 1e-8 after widening to double.
  bool IsEqual_T3dPoint(const T3dPoint& pt1, const T3dPoint& pt2, bool blCompareW) const;

 private:
  TOpglQueryer() = default;
  ~TOpglQueryer() = default;
};

void OpglQueryStartup();
void OpglQueryShutdown();
