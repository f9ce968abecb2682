/*
 * Creates a GL context on a pbuffer for each test, reads its pixels back and reports mismatches as
 * test failures. SetUp goes from display to config, context and surface, each step needing the one
 * before, and a failed assertion there ends SetUp and keeps the test body from running. The probes
 * read whatever context and read buffer are current on the calling thread, not the stored handles,
 * so a test that switches contexts calls MakeCurrent before probing the fixture's own picture.
 */
#include "common/GlFixture.h"

#include <GL/gl.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// Outside the per-process sandbox, which is removed when the test ends.
std::string PictureDir() {
  // An empty variable counts as unset, so both cases fall back to the temp folder.
  const char* dir = std::getenv("RV_TEST_PICTURES");
  return dir && *dir ? dir : (fs::temp_directory_path() / "rv-gl-probes").string();
}

const char* GlErrorName(GLenum aError) {
  switch (aError) {
    case GL_INVALID_ENUM: return "GL_INVALID_ENUM";
    case GL_INVALID_VALUE: return "GL_INVALID_VALUE";
    case GL_INVALID_OPERATION: return "GL_INVALID_OPERATION";
    case GL_STACK_OVERFLOW: return "GL_STACK_OVERFLOW";
    case GL_STACK_UNDERFLOW: return "GL_STACK_UNDERFLOW";
    case GL_OUT_OF_MEMORY: return "GL_OUT_OF_MEMORY";
    default: return "GL error";
  }
}

}  // namespace

std::vector<uint8_t> ReadRgbaPixels(int32_t aWidth, int32_t aHeight) {
  std::vector<uint8_t> rgba(static_cast<size_t>(aWidth) * static_cast<size_t>(aHeight) * 4);
  // With an alignment of 8, a row of 3 pixels (12 bytes) would be padded to 16 and overrun the
  // tightly sized buffer.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, aWidth, aHeight, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  return rgba;
}

std::string SavePicture(const std::vector<uint8_t>& aRgba, int32_t aWidth, int32_t aHeight, const std::string& aName) {
  // The error code keeps this call from throwing; a folder that could not be made shows up below
  // as a file that does not open.
  std::error_code ec;
  fs::create_directories(PictureDir(), ec);
  const std::string name = PictureDir() + "/" + aName + ".ppm";
  std::ofstream out(name, std::ios::binary);
  if (!out) return "";
  out << "P6\n" << aWidth << " " << aHeight << "\n255\n";
  // GL's row 0 is the bottom one while PPM starts at the top, so rows go out in reverse, and 3 of
  // each 4 bytes are written because PPM has no alpha.
  for (int32_t y = aHeight - 1; y >= 0; --y) {
    const uint8_t* row = aRgba.data() + static_cast<size_t>(y) * static_cast<size_t>(aWidth) * 4;
    for (int32_t x = 0; x < aWidth; ++x) out.write(reinterpret_cast<const char*>(row + x * 4), 3);
  }
  return out ? name : "";
}

void TGlFixture::SetUp() {
  FDisplay = EglOpenDisplay(TEglPlatform::epSurfaceless);
  ASSERT_NE(FDisplay, nullptr) << "no surfaceless EGL display: " << EglErrorText();
  TEglConfigRequest request;
  request.DepthBits = 24;
  request.Pbuffer = true;
  TEglConfig config = EglChooseConfig(FDisplay, request);
  ASSERT_NE(config, nullptr) << "no 8-bit RGBA pbuffer config";
  FContext = EglCreateContext(FDisplay, config);
  ASSERT_NE(FContext, nullptr) << "no GL context: " << EglErrorText();
  FSurface = EglCreatePbufferSurface(FDisplay, config, kWidth, kHeight);
  ASSERT_NE(FSurface, nullptr) << "no pbuffer: " << EglErrorText();
  ASSERT_TRUE(EglMakeCurrent(FSurface, FContext)) << EglErrorText();
  glViewport(0, 0, kWidth, kHeight);
  // Drops errors left over from the set-up, so that NoGlError reports only what the test caused.
  while (glGetError() != GL_NO_ERROR) {
  }
}

void TGlFixture::TearDown() {
  // Runs even after a failed SetUp, so the handles may still be null. EGL defers destroying
  // whatever is still current, hence the release first.
  EglReleaseCurrent();
  EglDestroySurface(FSurface);
  EglDestroyContext(FContext);
  FSurface = nullptr;
  FContext = nullptr;
}

void TGlFixture::MakeCurrent() { ASSERT_TRUE(EglMakeCurrent(FSurface, FContext)) << EglErrorText(); }

TRgba8 TGlFixture::Pixel(int32_t x, int32_t y) const {
  // The four bytes of TRgba8 lie in the order GL_RGBA delivers them, so GL writes straight into
  // the struct; if the read fails, the zeros remain.
  TRgba8 p{};
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &p);
  return p;
}

testing::AssertionResult TGlFixture::PixelNear(int32_t x, int32_t y, int r, int g, int b, int aTolerance,
                                               int32_t aWidth, int32_t aHeight) const {
  const TRgba8 p = Pixel(x, y);
  // The bounds are inclusive: 128 with tolerance 2 accepts 126 to 130.
  if (std::abs(p.R - r) <= aTolerance && std::abs(p.G - g) <= aTolerance && std::abs(p.B - b) <= aTolerance)
    return testing::AssertionSuccess();
  const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
  std::string name = info ? std::string(info->test_suite_name()) + "." + info->name() : "probe";
  // Parameterised tests have slashes in their names, which would otherwise point into folders that
  // do not exist.
  for (char& c : name)
    if (c == '/') c = '_';
  const std::string file = SavePicture(ReadRgbaPixels(aWidth, aHeight), aWidth, aHeight,
                                       name + "_" + std::to_string(x) + "_" + std::to_string(y));
  return testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is (" << int{p.R} << ", " << int{p.G} << ", "
                                     << int{p.B} << "), expected (" << r << ", " << g << ", " << b << ") +-"
                                     << aTolerance << "; picture saved to " << (file.empty() ? "(failed)" : file);
}

testing::AssertionResult TGlFixture::NoGlError() const {
  std::string errors;
  // Each glGetError call returns and clears one recorded error, so the loop runs until none is
  // left.
  for (GLenum e = glGetError(); e != GL_NO_ERROR; e = glGetError())
    errors += std::string(errors.empty() ? "" : ", ") + GlErrorName(e);
  if (errors.empty()) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "GL reported " << errors;
}

int32_t TGlFixture::CountPixelsNear(int r, int g, int b, int aTolerance, int32_t aWidth, int32_t aHeight) const {
  const std::vector<uint8_t> rgba = ReadRgbaPixels(aWidth, aHeight);
  int32_t n = 0;
  for (size_t i = 0; i + 3 < rgba.size(); i += 4)
    if (std::abs(rgba[i] - r) <= aTolerance && std::abs(rgba[i + 1] - g) <= aTolerance &&
        std::abs(rgba[i + 2] - b) <= aTolerance)
      ++n;
  return n;
}
