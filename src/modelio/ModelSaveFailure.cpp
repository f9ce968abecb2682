// Tests: tests/modelio/OpglModelSaveFailTest.cpp tests/app/MainFormLanguageTest.cpp
#include "modelio/ModelSaveFailure.h"

#include <vector>

#include "platform/Format.h"

// Turns a save fault and its values into a sentence, taking the wording from a callback so that
// one switch serves every language. The fault picks a word, the callback gives that word's text,
// and Format fills in the numbers and names. A 3DS object over its limits takes a longer path,
// which first joins the exceeded counts into a list. The English overload runs the same switch
// with the built-in table as its callback.
std::string EnglishModelSaveWord(TModelSaveWord aWord) {
  // Expanded from the same list as the enum, so entry k is the text of enumerator k whatever is
  // added or moved there.
  static const char* const kEnglish[] = {
#define RV_MODEL_SAVE_WORD_TEXT(aKey, aEnglish) aEnglish,
      RV_MODEL_SAVE_WORDS(RV_MODEL_SAVE_WORD_TEXT)
#undef RV_MODEL_SAVE_WORD_TEXT
  };
  // The index is not checked: aWord must be one of the enumerators.
  return kEnglish[static_cast<size_t>(aWord)];
}

namespace {

using W = TModelSaveWord;

// "70000 faces and 70000 vertices", "65535 of each" and the rest of a 3DS refusal.
std::string ObjectTooLarge(const TModelSaveFailure& f, const TModelSaveWords& aWords) {
  const int64_t faces = f.N[0], verts = f.N[1], coords = f.N[2], shared = f.N[3];
  std::vector<std::string> over;
  W single = W::Save3dsMostFaces;
  // Keeps only counts above the limit: 65535 passes, 65536 is listed. The first one kept also sets
  // the limit's wording, which is used when no other joins it.
  const auto add = [&](int64_t aCount, W aWord, W aMost) {
    if (aCount <= kMost3dsObjectCount) return;
    if (over.empty()) single = aMost;
    over.push_back(Format(aWords(aWord), {aCount}));
  };
  add(faces, W::Save3dsFaces, W::Save3dsMostFaces);
  add(verts, W::Save3dsVertices, W::Save3dsMostVertices);
  add(coords, W::Save3dsTextureCoords, W::Save3dsMostTextureCoords);
  // "a, b and c": the last two joined by "and", the rest by commas.
  std::string counts = over.empty() ? std::string() : over.back();
  // Builds from the back. With three entries, k = 2 gives "b and c", then k = 1 puts "a, " before
  // it; with one or none the body never runs.
  for (size_t k = over.size(); k-- > 1;)
    counts = Format(aWords(k + 1 == over.size() ? W::Save3dsListAnd : W::Save3dsListComma), {over[k - 1], counts});
  const std::string most = over.size() > 1 ? aWords(W::Save3dsMostOfEach) : aWords(single);
  // Vertices written can outnumber the model's own: 40000 written as 70000 takes this sentence,
  // which also names the 40000. If only the faces are over, the plain one is used.
  if (verts > kMost3dsObjectCount && verts > shared)
    return Format(aWords(W::Save3dsObjectTooLargeSplit), {f.Model, counts, shared, most});
  return Format(aWords(W::Save3dsObjectTooLarge), {f.Model, counts, most});
}

}  // namespace

std::string ModelSaveFailureText(const TModelSaveFailure& f, const TModelSaveWords& aWords) {
  // There is no default, so a compiler can warn when a new fault has no case. Arguments stand in
  // the order of the text's placeholders.
  switch (f.Fault) {
    case TModelSaveFault::None: return {};
    case TModelSaveFault::NoModel: return aWords(W::SaveNoModel);
    case TModelSaveFault::NoSuchModel: return Format(aWords(W::SaveNoSuchModel), {f.N[0], f.N[1]});
    case TModelSaveFault::FaceVertexMissing:
      return Format(aWords(W::SaveFaceVertexMissing), {f.Model, f.N[0], f.N[1], f.N[2]});
    case TModelSaveFault::VertexNotFinite: return Format(aWords(W::SaveVertexNotFinite), {f.Model, f.N[0]});
    case TModelSaveFault::NormalNotFinite: return Format(aWords(W::SaveNormalNotFinite), {f.Model, f.N[0]});
    case TModelSaveFault::TextureCoordNotFinite: return Format(aWords(W::SaveTextureCoordNotFinite), {f.Model, f.N[0]});
    case TModelSaveFault::FaceMaterialMissing:
      return Format(aWords(W::SaveFaceMaterialMissing), {f.Model, f.N[0], f.N[1], f.N[2]});
    case TModelSaveFault::NoSuchMaterial: return Format(aWords(W::SaveNoSuchMaterial), {f.N[0], f.N[1]});
    case TModelSaveFault::NoFirstMaterial: return aWords(W::SaveNoFirstMaterial);
    case TModelSaveFault::NoFolder: return aWords(W::SaveNoFolder);
    case TModelSaveFault::MtlIsTheFile: return aWords(W::SaveMtlIsTheFile);
    case TModelSaveFault::SideFileIsTheFile: return aWords(W::SaveSideFileIsTheFile);
    case TModelSaveFault::ObjectTooLarge3ds: return ObjectTooLarge(f, aWords);
    case TModelSaveFault::FileTooLarge3ds: return Format(aWords(W::Save3dsTooLarge), {f.N[0]});
    case TModelSaveFault::Md2FaceCoordMissing: return Format(aWords(W::SaveMd2FaceCoordMissing), {f.Model});
    case TModelSaveFault::Md2TooMany: return Format(aWords(W::SaveMd2TooMany), {f.N[0], f.N[1]});
    case TModelSaveFault::Md2TooLarge: return Format(aWords(W::SaveMd2TooLarge), {f.N[0]});
    case TModelSaveFault::Md2CoordOutside: return aWords(W::SaveMd2CoordOutside);
    case TModelSaveFault::StlTooMany: return Format(aWords(W::SaveStlTooMany), {f.N[0]});
    case TModelSaveFault::NoExtension: return aWords(W::SaveNoExtension);
    case TModelSaveFault::NotWritten: return Format(aWords(W::SaveNotWritten), {f.Text});
    case TModelSaveFault::NotWrittenAs: return Format(aWords(W::SaveNotWrittenAs), {f.Text});
    case TModelSaveFault::NoMemory: return aWords(W::SaveNoMemory);
    case TModelSaveFault::Failed: return f.Text;
  }
  // Reached only by a value that is no enumerator, as each case returns.
  return f.Text;
}

std::string ModelSaveFailureText(const TModelSaveFailure& aFailure) {
  return ModelSaveFailureText(aFailure, EnglishModelSaveWord);
}
