// Loads one model file with assimp, as a user of that library would, and prints
//   vertices V faces F materials M ms T
// (T covers ReadFile with triangulation, joining identical vertices and smooth normals) or "failed"
// with exit status 1: the same line as bench_model_file_load, for bench/compare-assimp.sh.
// Usage: bench_assimp_file_load <file>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <assimp/Importer.hpp>

#include <chrono>
#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <model file>\n", argv[0]);
    return 2;
  }
  Assimp::Importer importer;
  const auto start = std::chrono::steady_clock::now();
  const aiScene* scene =
      importer.ReadFile(argv[1], aiProcess_Triangulate | aiProcess_JoinIdenticalVertices | aiProcess_GenSmoothNormals);
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  if (scene == nullptr || scene->mNumMeshes == 0) {
    std::printf("failed\n");
    return 1;
  }
  std::size_t v = 0, f = 0;
  for (unsigned i = 0; i < scene->mNumMeshes; ++i) {
    v += scene->mMeshes[i]->mNumVertices;
    f += scene->mMeshes[i]->mNumFaces;
  }
  std::printf("vertices %zu faces %zu materials %u ms %.1f\n", v, f, scene->mNumMaterials, ms);
  return 0;
}
