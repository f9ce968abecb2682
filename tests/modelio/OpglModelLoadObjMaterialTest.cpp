// The materials of an OBJ file: what its MTL files could not give and the names "usemtl" gives that no
// file defines are said once after the read; each name finds the material of exactly that name.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "common/TestEnv.h"
#include "modelio/ModelFileSupport.h"
#include "modelio/ModelTestSupport.h"
#include "modelio/OpglModelLoad.h"

namespace {

using TObjRead = TLoaderRead;

// Writes m.obj and m.mtl into a fresh folder and reads m.obj through the model loader.
TObjRead ReadObj(const std::string& aObj, const std::string& aMtl) {
  const std::string dir = MakeTempDir("objmtl") + "/";
  std::ofstream(dir + "m.mtl", std::ios::binary) << aMtl;
  std::ofstream(dir + "m.obj", std::ios::binary) << aObj;
  return ReadThroughLoader(dir + "m.obj");
}

const std::string kTriangle = "mtllib m.mtl\ng a\nv 0 0 0\nv 1 0 0\nv 0 1 0\n";  // lines 1 to 5

const TGLMaterial& MaterialOfFace(const TObjRead& r, std::size_t aFace) {
  return r.Materials.at(static_cast<std::size_t>(r.Models[0].Faces.at(aFace).MatID));
}

// A damaged line is skipped, not guessed at: the colour stays as it was and the user is told once how
// many lines of which file were damaged and where the first is.
TEST(ObjMaterialFile, DamagedLinesAreCountedAndSaidOnce) {
  const TObjRead r = ReadObj(kTriangle + "usemtl red\nf 1 2 3\nusemtl blue\nf 1 2 3\n",
                             "newmtl red\n"
                             "Kd 1 0 0x\n"      // 2
                             "Ks 0.5 # grey\n"  // 3: read
                             "newmtl blue\n"
                             "Kd 0 0 1\n"
                             "Ns high\n"  // 6
                             "illum\n");  // 7
  ASSERT_TRUE(r.Ok) << r.Error;
  EXPECT_EQ(r.Warning, "its material file m.mtl has 3 damaged lines (the first at line 2)");
  const TGLMaterial& red = MaterialOfFace(r, 0);
  EXPECT_EQ(red.mtName.str(), "red");
  EXPECT_EQ(red.mtDiffuse[0], OpaqueGrayMaterial().mtDiffuse[0]);
  EXPECT_EQ(red.mtSpecular[2], 0.5f);
  EXPECT_EQ(MaterialOfFace(r, 1).mtDiffuse[2], 1.0f);
}

// A "usemtl" naming a material no file defines gives the default material, and that is said once: how
// many faces, the first such name and its line. A name in another case is no such name.
TEST(ObjMaterialFile, NamesNoFileDefinesAreSaidOnce) {
  const TObjRead r = ReadObj(kTriangle +
                                 "usemtl nothing\nf 1 2 3\nf 1 3 2\n"  // 6 to 8
                                 "usemtl RED\nf 1 2 3\n"               // 9, 10
                                 "usemtl gone\nf 1 2 3\n"              // 11, 12
                                 "usemtl unused\n",
                             "newmtl red\nKd 1 0 0\n");
  ASSERT_TRUE(r.Ok) << r.Error;
  ASSERT_EQ(r.Models[0].Faces.size(), 4u);
  EXPECT_EQ(MaterialOfFace(r, 0).mtName.str(), "GrayMaterial");
  EXPECT_EQ(MaterialOfFace(r, 2).mtName.str(), "red");
  EXPECT_EQ(MaterialOfFace(r, 3).mtName.str(), "GrayMaterial");
  EXPECT_EQ(r.Warning,
            "3 faces got the default material, as no material file defines the one they name (the first \"nothing\", "
            "at line 6)");

  const TObjRead one = ReadObj(kTriangle + "f 1 2 3\nusemtl red\nf 1 2 3\nusemtl gone\nf 1 2 3\n", "newmtl red\n");
  ASSERT_TRUE(one.Ok) << one.Error;
  EXPECT_EQ(one.Warning,
            "1 face got the default material, as no material file defines the one it names (\"gone\", at line 9)");
}

// Two materials whose names differ only in case are two materials: each face stays on the one it
// names, and both stay in the list (the model loader gives the second a name of its own).
TEST(ObjMaterialFile, NamesDifferingInCaseKeepTheirOwnMaterials) {
  const TObjRead r = ReadObj(kTriangle + "usemtl Steel\nf 1 2 3\nusemtl steel\nf 1 2 3\nusemtl STEEL\nf 1 2 3\n",
                             "newmtl steel\nKd 0.4 0.45 0.6\nnewmtl Steel\nKd 1 0.5 0\n");
  ASSERT_TRUE(r.Ok) << r.Error;
  EXPECT_EQ(r.Warning, "");
  ASSERT_EQ(r.Materials.size(), 3u);
  const TGLMaterial& orange = MaterialOfFace(r, 0);
  const TGLMaterial& grey = MaterialOfFace(r, 1);
  EXPECT_EQ(orange.mtDiffuse[0], 1.0f);
  EXPECT_EQ(orange.mtDiffuse[1], 0.5f);
  EXPECT_EQ(grey.mtDiffuse[2], 0.6f);
  EXPECT_EQ(grey.mtName.str(), "steel");
  EXPECT_NE(LowerCase(orange.mtName.str()), "steel");
  // No exact name: the first of that name in another case, as older files rely on.
  EXPECT_EQ(r.Models[0].Faces[2].MatID, r.Models[0].Faces[1].MatID);
}

}  // namespace
