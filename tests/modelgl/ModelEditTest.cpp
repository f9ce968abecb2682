// Every public operation that takes a model or a material to change, run on a scene drawn once from the
// painter's buffers: a model whose arrays it changed must have moved its revision (EditModel), and the next
// frame from buffers shows the walk's pixels and depths, in checking mode.
//
// The table cannot fall behind the code: the model folder's headers and the material service's are read
// here, and every public function taking a model, a model list or a material that is not const (T3DModel&,
// T3dModels&, P3dModels, TGLMaterial&, TGLMaterials&, pGLMaterials and their pointers) must have a row,
// spelled as EditingOperations gives it. A new operation fails EveryEditingOperationHasARow until it is
// run here.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "common/ReliefImportCases.h"
#include "model/OpglModelBuffer.h"
#include "model/OpglModelCreate.h"
#include "model/OpglModelManage.h"
#include "model/OpglModelPaint.h"
#include "model/OpglModelReliefImport.h"
#include "model/OpglModelTextureMap.h"
#include "modelgl/ModelBufferFixture.h"
#include "platform/Bitmap.h"
#include "scene/OpglMaterialManage.h"

namespace {

// ---- the editing operations the headers declare ----

bool IsWord(const std::string& t) {
  // The first character is enough to judge by, because Tokens yields either a run of word
  // characters or pure punctuation. The cast matters: isalnum is undefined for a negative char,
  // which a non-ASCII byte can be. An empty token is no word.
  return !t.empty() && (std::isalnum(static_cast<unsigned char>(t[0])) || t[0] == '_');
}

// The text without comments, string contents, preprocessor lines and lone macro calls (RV_SERVICE(...)).
std::string CleanHeader(const std::string& aText) {
  // Comments and literals go first, in one pass over the characters, and whole lines second. The
  // order matters: a macro call with a trailing comment ends in its bracket only after the comment
  // has gone, and the pattern below needs that.
  std::string out;
  for (size_t i = 0; i < aText.size();) {
    if (aText.compare(i, 2, "//") == 0) {
      while (i < aText.size() && aText[i] != '\n') ++i;
    } else if (aText.compare(i, 2, "/*") == 0) {
      const size_t end = aText.find("*/", i + 2);
      // A block comment without an end swallows the rest of the text, so the loop still finishes.
      i = end == std::string::npos ? aText.size() : end + 2;
      // The space keeps the words on either side of the comment apart, which would otherwise fuse
      // into one token.
      out += ' ';
    } else if (aText[i] == '"' || aText[i] == '\'') {
      // The quote that opened the literal is the one that closes it, so an apostrophe inside a
      // string does not end it. A backslash takes the next character with it, so \" does not end
      // it either.
      const char quote = aText[i++];
      while (i < aText.size() && aText[i] != quote) i += aText[i] == '\\' ? 2 : 1;
      // Steps over the closing quote. In an unterminated literal the index may end beyond the
      // text, which the loop condition catches.
      ++i;
      // An empty pair of quotes stays behind, so a default value remains a value but brings no
      // comma, bracket or declaration of its own. "Made(T3DModel&)" in the test below becomes ""
      // and finds nothing.
      out += quote;
      out += quote;
    } else {
      out += aText[i++];
    }
  }
  // Matches a whole line made of an upper-case name and a bracketed list with no semicolon. Left
  // in, such a call would run into the declaration after it, whose first bracket would then be the
  // macro's, and the macro would be recorded in place of the function.
  static const std::regex macro(R"(^\s*[A-Z][A-Z0-9_]*\(.*\)\s*$)");
  std::istringstream in(out);
  std::string line, kept;
  while (std::getline(in, line)) {
    const size_t first = line.find_first_not_of(" \t");
    // A line is dropped whole, so a directive is recognised by its first visible character even
    // when indented.
    if ((first != std::string::npos && line[first] == '#') || std::regex_match(line, macro)) continue;
    kept += line + '\n';
  }
  return kept;
}

// Splits into words, "::" and single characters. A closing ">>" therefore gives two ">" tokens,
// and Nesting can count each template level by itself.
std::vector<std::string> Tokens(const std::string& aText) {
  std::vector<std::string> tokens;
  for (size_t i = 0; i < aText.size();) {
    const unsigned char c = static_cast<unsigned char>(aText[i]);
    if (std::isspace(c)) {
      ++i;
    } else if (std::isalnum(c) || c == '_') {
      const size_t from = i;
      while (i < aText.size() && (std::isalnum(static_cast<unsigned char>(aText[i])) || aText[i] == '_')) ++i;
      tokens.push_back(aText.substr(from, i - from));
    } else if (aText.compare(i, 2, "::") == 0) {
      // Kept as one token so that a lone ":" stays distinguishable: the access labels in
      // EditingOperationsIn are recognised by the ":" that follows them.
      tokens.emplace_back("::");
      i += 2;
    } else {
      tokens.emplace_back(1, aText[i++]);
    }
  }
  return tokens;
}

// Words apart, punctuation close, a space after a comma: "const std::string&".
std::string JoinTokens(const std::vector<std::string>& aTokens) {
  std::string out;
  for (const std::string& t : aTokens) {
    // Only two neighbouring words need a space: const, T3DModel, & gives "const T3DModel&", while
    // std, ::, string stays "std::string". After a comma the last character is already a space, so
    // no second one is added.
    if (!out.empty() && IsWord(t) && IsWord(std::string(1, out.back()))) out += ' ';
    out += t;
    if (t == ",") out += ' ';
  }
  return out;
}

// Angle brackets count like the others, so the comma in std::function<void(int, int)> lies two
// levels deep and separates no parameters.
int Nesting(const std::string& t) {
  if (t == "(" || t == "<" || t == "{" || t == "[") return 1;
  if (t == ")" || t == ">" || t == "}" || t == "]") return -1;
  return 0;
}

// The parameter types of a declaration's parameter tokens: defaults and names left out.
std::vector<std::string> ParameterTypes(const std::vector<std::string>& aTokens) {
  // Starts with one empty parameter for the tokens to go into. For an empty list "()" it stays
  // empty and is dropped at the end, giving no types.
  std::vector<std::vector<std::string>> params(1);
  int depth = 0;
  for (const std::string& t : aTokens) {
    // Only a comma outside every bracket separates parameters. In "TPoint aAt = TPoint{0, 0}" the
    // comma is at depth 1 and stays inside the default value.
    if (t == "," && depth == 0) {
      params.emplace_back();
      continue;
    }
    depth += Nesting(t);
    params.back().push_back(t);
  }
  std::vector<std::string> types;
  // Each parameter is trimmed from its end in a fixed order: default value, array bounds, name.
  // Every step looks at the last tokens, so it relies on the earlier ones having removed what
  // followed.
  for (std::vector<std::string>& p : params) {
    depth = 0;
    for (size_t k = 0; k < p.size(); ++k) {
      // Cuts from the "=" onwards, which turns "float aFactor = 1" into "float aFactor". The depth
      // test leaves an "=" inside template arguments or brackets alone.
      if (p[k] == "=" && depth == 0) {
        p.resize(k);
        break;
      }
      depth += Nesting(p[k]);
    }
    // "float aWeights[4]" loses "]" and "4" here and "[" on the next step, so that the name is
    // last and can be removed too. What remains is "float", which is how a row has to spell an
    // array parameter.
    if (!p.empty() && p.back() == "]")
      while (!p.empty() && p.back() != "[") p.pop_back();
    if (!p.empty() && p.back() == "[") p.pop_back();
    // The last word is a name only if something that can end a type stands before it. A single
    // word such as "TMirrors" is the type itself, and in an unnamed "std::string" the token before
    // is "::", so both are kept.
    if (p.size() >= 2 && IsWord(p.back())) {
      const std::string& before = p[p.size() - 2];
      if (IsWord(before) || before == "&" || before == "*" || before == ">") p.pop_back();
    }
    if (!p.empty()) types.push_back(JoinTokens(p));
  }
  return types;
}

// A parameter through which a model, a model list or a material can be changed.
bool EditsModelsOrMaterials(const std::string& aType) {
  // The first half takes references and pointers to the plain types; with const in front, as in
  // "const T3DModel&", the match fails at the start. The second half takes the pointer aliases
  // with or without const, because const there fixes the pointer and not the models or materials
  // it points to.
  static const std::regex editing(
      R"(^(T3DModel|T3dModels|TGLMaterial|TGLMaterials)(&|\*|\*const)$|^(const )?(P3dModels|pGLMaterial|pGLMaterials)$)");
  return std::regex_match(aType, editing);
}

// "Class::Name(types)" of every public function in aText taking a model or material to change.
std::set<std::string> EditingOperationsIn(const std::string& aText) {
  struct TScope {
    // Empty for an unnamed namespace or class, which then adds nothing to a qualified name.
    std::string Name;
    bool IsClass;
    // The access in force at the current token: it starts as false in a class and true in a
    // struct, union or namespace, and the labels switch it.
    bool Public;
  };
  const std::vector<std::string> tokens = Tokens(CleanHeader(aText));
  // The enclosing namespaces and classes, innermost last.
  std::vector<TScope> scopes;
  // The tokens since the last ";", brace or access label, which is the declaration being read.
  std::vector<std::string> decl;
  std::set<std::string> found;
  // Above zero while the reader is inside a parameter list. There a "{" or ";" belongs to a
  // default value, so it must not end the declaration.
  const auto parenDepth = [&] {
    int d = 0;
    for (const std::string& t : decl) d += t == "(" ? 1 : t == ")" ? -1 : 0;
    return d;
  };
  // Judges the collected declaration and stores it if it is a public function with an editing
  // parameter. It leaves decl alone; the callers clear it.
  const auto record = [&] {
    // A stray ";" after a class or enum body arrives here with nothing collected, so the emptiness
    // test has to precede the look at the first token.
    if (decl.empty() || decl[0] == "using" || decl[0] == "typedef" || decl[0] == "static_assert") return;
    // This also leaves out a friend declared in a private section, as Befriended in the test
    // below.
    if (!scopes.empty() && scopes.back().IsClass && !scopes.back().Public) return;
    // Looks for the bracket that opens the parameter list, passing over those inside template
    // arguments: a member of type std::function<void(int)> has none outside its angle brackets and
    // so is no function.
    size_t open = 0;
    int angle = 0;
    for (; open < decl.size(); ++open) {
      if (decl[open] == "=" && angle == 0) return;  // a variable's initializer
      if (decl[open] == "(" && angle == 0) break;
      angle += decl[open] == "<" ? 1 : decl[open] == ">" ? -1 : 0;
    }
    // Covers a declaration without a parameter list, where the search ran to the end, and one
    // whose bracket does not follow a name.
    if (open == 0 || open >= decl.size() || !IsWord(decl[open - 1])) return;
    // Finds the partner of the opening bracket by counting, since a parameter may hold brackets of
    // its own. What follows it, such as const or a constructor's initializers, is not read as
    // parameters.
    size_t close = open;
    for (int d = 0; close < decl.size(); ++close) {
      d += decl[close] == "(" ? 1 : decl[close] == ")" ? -1 : 0;
      if (d == 0) break;
    }
    const std::vector<std::string> types = ParameterTypes(
        std::vector<std::string>(decl.begin() + static_cast<long>(open) + 1, decl.begin() + static_cast<long>(close)));
    bool editing = false;
    for (const std::string& t : types) editing = editing || EditsModelsOrMaterials(t);
    if (!editing) return;
    std::string name;
    // A friend is not a member of the class it is declared in, so it goes without the scopes'
    // names.
    if (decl[0] != "friend")
      for (const TScope& s : scopes)
        if (!s.Name.empty()) name += s.Name + "::";
    name += decl[open - 1] + "(";
    for (size_t k = 0; k < types.size(); ++k) name += (k == 0 ? "" : ", ") + types[k];
    // Overloads differ in their types and stay apart. A function met twice with the same spelling
    // counts once.
    found.insert(name + ")");
  };
  for (size_t i = 0; i < tokens.size(); ++i) {
    const std::string& t = tokens[i];
    // Must come before the brace and semicolon cases, which would otherwise cut the declaration
    // inside its parameter list.
    if (parenDepth() > 0) {
      decl.push_back(t);
      continue;
    }
    if (t == "{") {
      // Tells a class definition from a function whose return type is written with struct or
      // class, since the latter has a parameter list before its brace.
      const bool hasParen = std::find(decl.begin(), decl.end(), "(") != decl.end();
      if (!decl.empty() && decl[0] == "namespace") {
        scopes.push_back({decl.size() > 1 ? decl[1] : "", false, true});
      } else if (!decl.empty() && (decl[0] == "class" || decl[0] == "struct" || decl[0] == "union") && !hasParen) {
        // The name is the word right after the keyword; a base list further on is ignored. Without
        // a word there the scope has no name.
        scopes.push_back({decl.size() > 1 && IsWord(decl[1]) ? decl[1] : "", true, decl[0] != "class"});
      } else {
        // A function defined in place has no ";" to end it, so it is recorded at its opening
        // brace. An enum or a braced initializer has no bracket and is only skipped.
        if (hasParen) record();
        // Runs to the matching closing brace and stops on it, so statements in a body are never
        // taken for declarations. For "{ return aModel; }" the depth goes from 1 to 0 at the final
        // token, and the outer loop moves on from there.
        for (int depth = 1; depth > 0 && i + 1 < tokens.size();) {
          ++i;
          depth += tokens[i] == "{" ? 1 : tokens[i] == "}" ? -1 : 0;
        }
      }
      decl.clear();
    } else if (t == "}") {
      // Bodies and initializers consume their own closing brace above, so one that arrives here
      // ends a namespace or class.
      if (!scopes.empty()) scopes.pop_back();
      decl.clear();
    } else if (t == ";") {
      record();
      decl.clear();
    } else if ((t == "public" || t == "private" || t == "protected") && i + 1 < tokens.size() && tokens[i + 1] == ":" &&
               !scopes.empty() && scopes.back().IsClass) {
      // A base list's "public" is followed by a type and not by ":", so it does not get this far.
      // The index skips the ":" and the next declaration starts empty.
      scopes.back().Public = t == "public";
      ++i;
      decl.clear();
    } else {
      decl.push_back(t);
    }
  }
  return found;
}

// The model folder's headers and the material service's.
std::set<std::string> EditingOperations() {
  // Built from the fixture folder, so the result does not depend on the directory the tests are
  // started in.
  const std::filesystem::path src = std::filesystem::path(FixtureRoot()) / ".." / ".." / "src";
  std::vector<std::filesystem::path> headers = {src / "scene" / "OpglMaterialManage.h"};
  // A header added directly to the model folder is picked up without a change here. Subfolders are
  // not entered.
  for (const auto& entry : std::filesystem::directory_iterator(src / "model"))
    if (entry.path().extension() == ".h") headers.push_back(entry.path());
  std::set<std::string> all;
  for (const std::filesystem::path& h : headers) {
    std::ifstream in(h);
    // An unreadable header is reported by path and the others are still read.
    EXPECT_TRUE(in.good()) << h;
    std::stringstream text;
    text << in.rdbuf();
    all.merge(EditingOperationsIn(text.str()));
  }
  return all;
}

// ---- the table ----

// Every corner its own vertex, normal and texture coordinate, as STL files bring them.
void Unshare(T3DModel& m) {
  // New arrays are filled beside the old ones, because the faces still index the old ones while
  // they are walked.
  T3DPoints vertices, normals;
  TTextureSTs coords;
  for (TTriangle& f : m.Faces)
    for (int j = 0; j < 3; ++j) {
      vertices.push_back(m.Vertices[f.VertexIDs[j]]);
      normals.push_back(m.Normals[f.NormalIDs[j]]);
      coords.push_back(m.TextureCoords[f.TextureIDs[j]]);
      // One index serves all three arrays, since they grow in step: the first face gets 0, 1, 2
      // and the second 3, 4, 5. The arrays come out equal in length, three entries to a face.
      f.VertexIDs[j] = f.NormalIDs[j] = f.TextureIDs[j] = static_cast<uint32_t>(vertices.size() - 1);
    }
  m.Vertices = vertices;
  m.Normals = normals;
  m.TextureCoords = coords;
  // The counts are separate fields and have to follow the arrays by hand.
  m.VerticeNum = m.NormalNum = m.TextureCoordNum = static_cast<uint32_t>(vertices.size());
}

// The grid's first faces again at the end, in another material.
void RepeatFaces(T3DModel& m) {
  // Needs a model with at least 120 faces. Each face is copied out before the push, so changing
  // its material leaves the original as it was and a reallocation cannot disturb it.
  for (size_t f = 0; f < 120; ++f) {
    TTriangle again = m.Faces[f];
    again.MatID = 2;
    m.Faces.push_back(again);
  }
  m.FaceNum = static_cast<uint32_t>(m.Faces.size());
}

// Gives every normal the same slanted direction, about 0.996 long, so that an operation computing
// real normals has something to change.
void FlatNormals(T3DModel& m) {
  for (T3dPoint& n : m.Normals) n = Make3dPoint4(0, 0.3f, 0.95f, 1);
}

T3dPoint Point(float x, float y, float z) { return Make3dPoint4(x, y, z, 1); }

// A small grey picture whose brightness rises by 8 per pixel to the right and per row. The inner
// loop runs over bytes, so x / 3 is the pixel and its three channels are equal. The cast keeps the
// low 8 bits: where column plus row is 26 the value is 248, and at 27 it starts again from 0.
void PaintSlope(TBitmap& bmp) {
  bmp.SetPixelFormat(pf24bit);
  bmp.SetSize(24, 16);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 24 * 3; ++x) bmp.ScanLine(y)[x] = static_cast<uint8_t>(40 + 8 * (x / 3 + y));
}

using TEdit = std::function<void(TScene& aScene, TScene& aAside)>;

// One row serves both uses of the table: Operation is compared with the headers, and Edit runs as
// a test of its own. Edit gets the scene under test and a second drawn scene, which AppendModels
// needs as its source.
struct TEditRow {
  // Also the name of the generated test, so it must be unique and made of letters, digits and
  // underscores.
  const char* Name;
  // The declaration it runs, as EditingOperations spells it; nullptr for a material changed field by field.
  const char* Operation;
  TEdit Edit;
  std::function<void(TScene&)> Prepare = nullptr;  // before the first frame
  // Set where the edit leaves nothing to show, as when all models are released or marked deleted;
  // it is handed to SameAsWalk.
  bool MayBeBlank = false;
};

// These shorthands are called inside the row functions, so the global pointers are read when an
// edit runs and not when the table is built.
TOpglModelManager& mm() { return *OpglModelManager; }
TOpglModelTextureMapper& tm() { return *OpglModelTextureMapper; }
TOpglModelCreator& mc() { return *OpglModelCreator; }
TOpglMaterialManager& mat() { return *OpglMaterialManager; }

const std::vector<TEditRow>& EditRows() {
  // Built on first use and kept, so the coverage test and the generated tests see the same rows,
  // whatever order the program's statics are set up in.
  static const std::vector<TEditRow> rows = {
      // ---- the helper itself ----
      {"EditModel", "EditModel(T3DModel&)", [](TScene& s, TScene&) { EditModel(s.Models[0]).Vertices[30].Z += 0.5f; }},
      {"EditModels", "EditModels(T3dModels&)",
       [](TScene& s, TScene&) {
         for (T3DModel& m : EditModels(s.Models))
           for (T3dPoint& v : m.Vertices) v.Z *= 0.5f;
       }},
      // ---- building and releasing ----
      {"InitialModel", "TOpglModelManager::InitialModel(T3DModel&, uint32_t, uint32_t, uint32_t, uint32_t)",
       [](TScene& s, TScene&) {
         // The reference comes straight from the list and not through EditModel, so the revision
         // move that the test demands has to come from InitialModel.
         T3DModel& m = s.Models[0];
         // With a normal: a model without takes GL's current normal, which the frame before left.
         mm().InitialModel(m, 3, 1, 0, 1);
         m.Vertices = {Point(-1, -1, 0.2f), Point(1, -1, 0.2f), Point(0, 1, 0.2f)};
         m.Normals[0] = Point(0, 0.6f, 0.8f);
         m.Faces[0].V2 = 1;
         m.Faces[0].V3 = 2;
       }},
      {"ReleaseModel", "TOpglModelManager::ReleaseModel(T3DModel&)",
       [](TScene& s, TScene&) { mm().ReleaseModel(s.Models[0]); }},
      {"ReleaseModels", "TOpglModelManager::ReleaseModels(T3dModels&)",
       [](TScene& s, TScene&) { mm().ReleaseModels(s.Models); }, nullptr, true},
      {"NewOneModel", "TOpglModelManager::NewOneModel(T3dModels&, const std::string&)",
       [](TScene& s, TScene&) { mm().NewOneModel(s.Models, "New"); }},
      {"Copy", "TOpglModelManager::Copy(const T3DModel&, T3DModel&)",
       [](TScene& s, TScene&) { mm().Copy(s.Models[1], s.Models[0]); }},
      {"IsEmptyList", "TOpglModelManager::IsEmpty(const P3dModels)",
       [](TScene& s, TScene&) { EXPECT_FALSE(mm().IsEmpty(&s.Models)); }},
      // ---- joining lists ----
      {"AppendModels", "TOpglModelManager::AppendModels(T3dModels&, TGLMaterials&, T3dModels&, TGLMaterials&)",
       [](TScene& s, TScene& aside) { mm().AppendModels(s.Models, s.Materials, aside.Models, aside.Materials); }},
      {"RenameDuplicateName", "TOpglModelManager::RenameDuplicateName(T3dModels&)",
       [](TScene& s, TScene&) {
         // Makes the clash the call is there to resolve; it is part of the edit, after the first
         // frame.
         s.Models[1].Name = s.Models[0].Name;
         mm().RenameDuplicateName(s.Models);
       }},
      // ---- state marks ----
      {"SetModelStates", "TOpglModelManager::SetModelStates(T3DModel&, TObjStates)",
       [](TScene& s, TScene&) { mm().SetModelStates(s.Models[0], TObjStates{osSelected}); }},
      {"AddModelStates", "TOpglModelManager::AddModelStates(T3DModel&, TObjStates)",
       [](TScene& s, TScene&) { mm().AddModelStates(s.Models[1], TObjStates{osHide}); }},
      {"DelModelStates", "TOpglModelManager::DelModelStates(T3DModel&, TObjStates)",
       [](TScene& s, TScene&) { mm().DelModelStates(s.Models[0], TObjStates{osHide}); },
       [](TScene& s) { s.Models[0].ModelStates = TObjStates{osHide}; }},
      {"SetModelsStates", "TOpglModelManager::SetModelsStates(T3dModels&, TObjStates)",
       [](TScene& s, TScene&) { mm().SetModelsStates(s.Models, TObjStates{osSelected}); }},
      {"AddModelsStates", "TOpglModelManager::AddModelsStates(T3dModels&, TObjStates)",
       [](TScene& s, TScene&) { mm().AddModelsStates(s.Models, TObjStates{osDeleted}); }, nullptr, true},
      {"DelModelsStates", "TOpglModelManager::DelModelsStates(T3dModels&, TObjStates)",
       [](TScene& s, TScene&) { mm().DelModelsStates(s.Models, TObjStates{osHide}); },
       [](TScene& s) { s.Models[0].ModelStates = TObjStates{osHide}; }},
      // ---- placement and transforms ----
      {"TranslateModel", "TOpglModelManager::TranslateModel(T3DModel&, float, float, float)",
       [](TScene& s, TScene&) { mm().TranslateModel(s.Models[0], 0.2f, -0.1f, 0.3f); }},
      {"RotateModelXYZ", "TOpglModelManager::RotateModelXYZ(T3DModel&, float, float, float)",
       [](TScene& s, TScene&) { mm().RotateModelXYZ(s.Models[0], 10, 20, 30); }},
      {"RotateModelZYX", "TOpglModelManager::RotateModelZYX(T3DModel&, float, float, float)",
       [](TScene& s, TScene&) { mm().RotateModelZYX(s.Models[0], 30, -20, 15); }},
      {"ScaleModel", "TOpglModelManager::ScaleModel(T3DModel&, float, float, float)",
       [](TScene& s, TScene&) { mm().ScaleModel(s.Models[0], 0.7f, 1.2f, 2); }},
      {"MirrorModel", "TOpglModelManager::MirrorModel(T3DModel&, TMirrors)",
       [](TScene& s, TScene&) {
         mm().MirrorModel(s.Models[0], TMirrors{mmMirrorX, mmMirrorZ});
       }},
      {"LocalToWorldSystem", "TOpglModelManager::LocalToWorldSystem(T3DModel&)",
       [](TScene& s, TScene&) { mm().LocalToWorldSystem(s.Models[0]); },
       [](TScene& s) {
         // With no rotation and no offset the local and world systems would coincide and the
         // conversion would have nothing to do.
         s.Models[0].CoordSystem = csLocal;
         s.Models[0].RotZ = 30;
         s.Models[0].Position = Point(0.2f, 0, 0.1f);
       }},
      {"WorldToLocalSystem", "TOpglModelManager::WorldToLocalSystem(T3DModel&)",
       [](TScene& s, TScene&) { mm().WorldToLocalSystem(s.Models[0]); },
       [](TScene& s) {
         s.Models[0].RotX = 20;
         s.Models[0].Position = Point(0.2f, 0, 0.1f);
       }},
      // ---- normals ----
      {"ComputeNormalsOfAList", "TOpglModelManager::ComputeNormals(T3dModels&)",
       [](TScene& s, TScene&) { mm().ComputeNormals(s.Models); }, [](TScene& s) { FlatNormals(s.Models[0]); }},
      {"ComputeNormals_ForSameVertices", "TOpglModelManager::ComputeNormals_ForSameVertices(T3DModel&)",
       [](TScene& s, TScene&) { mm().ComputeNormals_ForSameVertices(s.Models[0]); },
       [](TScene& s) { FlatNormals(s.Models[0]); }},
      {"ComputeNormals", "TOpglModelManager::ComputeNormals(T3DModel&)",
       [](TScene& s, TScene&) { mm().ComputeNormals(s.Models[0]); }, [](TScene& s) { FlatNormals(s.Models[0]); }},
      {"ComputeNormals_NoShared", "TOpglModelManager::ComputeNormals_NoShared(T3DModel&)",
       [](TScene& s, TScene&) { mm().ComputeNormals_NoShared(s.Models[0]); }},
      {"ComputeNormalsOfAFaceRange", "TOpglModelManager::ComputeNormals(T3DModel&, int32_t, int32_t)",
       [](TScene& s, TScene&) { mm().ComputeNormals(s.Models[0], 0, 200); },
       [](TScene& s) { FlatNormals(s.Models[0]); }},
      {"EqualPointNum", "TOpglModelManager::EqualPointNum(T3DModel&)",
       [](TScene& s, TScene&) { mm().EqualPointNum(s.Models[0]); },
       [](TScene& s) {
         // Every face's first corner on a normal of its own.
         T3DModel& m = s.Models[0];
         m.Normals.push_back(Point(0, 0.6f, 0.8f));
         m.NormalNum = static_cast<uint32_t>(m.Normals.size());
         // The index is the count less one, which is the normal just appended. All faces share
         // that one entry, so normals and vertices no longer correspond one to one.
         for (TTriangle& f : m.Faces) f.N1 = m.NormalNum - 1;
       }},
      // ---- relief ----
      {"RasterToModel",
       "TOpglModelManager::RasterToModel(TBitmap*, T3dModels&, TGLMaterials&, TBitmap*, float, float, float, int32_t, "
       "bool, std::string*)",
       [](TScene& s, TScene&) {
         TBitmap bmp;
         PaintSlope(bmp);
         // A failed ASSERT returns from this function only. The test that called it goes on to its
         // revision and frame checks.
         ASSERT_TRUE(mm().RasterToModel(&bmp, s.Models, s.Materials, nullptr, 0.05f, 0.3f, 0.05f, 0, false));
       }},
      {"PictureToRelief",
       "PictureToRelief(TBitmap&, const TReliefImportSettings&, T3dModels&, TGLMaterials&, const TStageNotify&, "
       "std::string*)",
       [](TScene& s, TScene&) {
         TBitmap picture;
         MakeReliefImportPicture(picture, false);
         TReliefImportSettings settings = ReliefImportSettingsOf(kReliefImportCases[0], &picture);
         // The case supplies the other settings. These sizes replace its own to keep the relief on
         // the scale of the other shapes here, which are about one or two units across.
         settings.WidthMm = 1.6f;
         settings.HeightMm = 0.3f;
         settings.BaseMm = 0.05f;
         ASSERT_TRUE(PictureToRelief(picture, settings, s.Models, s.Materials));
       }},
      // ---- clean-up, merging and splitting ----
      {"AssignMaterialID", "TOpglModelManager::AssignMaterialID(T3DModel&, int32_t)",
       [](TScene& s, TScene&) { mm().AssignMaterialID(s.Models[0], 2); }},
      {"DeleteUnUsedMaterial", "TOpglModelManager::DeleteUnUsedMaterial(T3dModels&, TGLMaterials&)",
       [](TScene& s, TScene&) { mm().DeleteUnUsedMaterial(s.Models, s.Materials); },
       [](TScene& s) {
         // An unused material in front: every face's material moves down one.
         s.Materials.insert(s.Materials.begin(), LitMaterial(1, 1, 0, 1));
         // Keeps each face on the material it had: one that used index 0 now finds the same
         // material at 1. Without this the faces would change colour and the inserted material
         // would be in use.
         for (T3DModel& m : s.Models)
           for (TTriangle& f : m.Faces) ++f.MatID;
       }},
      {"ApplyFaceDeleted", "TOpglModelManager::ApplyFaceDeleted(T3DModel&)",
       [](TScene& s, TScene&) { mm().ApplyFaceDeleted(s.Models[0]); },
       [](TScene& s) {
         // Marks faces 0, 3, 6 and so on. They are marked before the first frame, so the edit
         // itself is only their removal.
         for (size_t f = 0; f < s.Models[0].Faces.size(); f += 3) s.Models[0].Faces[f].mStates.Include(osDeleted);
       }},
      {"DeleteDuplicateVertices", "TOpglModelManager::DeleteDuplicateVertices(T3DModel&)",
       [](TScene& s, TScene&) { mm().DeleteDuplicateVertices(s.Models[0]); }, [](TScene& s) { Unshare(s.Models[0]); }},
      {"DeleteDuplicateFaces", "TOpglModelManager::DeleteDuplicateFaces(T3DModel&)",
       [](TScene& s, TScene&) { mm().DeleteDuplicateFaces(s.Models[0]); }, [](TScene& s) { RepeatFaces(s.Models[0]); }},
      {"DeleteDuplicateOnes", "TOpglModelManager::DeleteDuplicateOnes(T3DModel&)",
       [](TScene& s, TScene&) { mm().DeleteDuplicateOnes(s.Models[0]); },
       [](TScene& s) {
         // Repeating comes first so that the copies get corners of their own as well. A repeated
         // face then shares no index with its original, and the two match only by the values their
         // corners refer to.
         RepeatFaces(s.Models[0]);
         Unshare(s.Models[0]);
       }},
      {"DeleteUnUsedOnes", "TOpglModelManager::DeleteUnUsedOnes(T3DModel&)",
       [](TScene& s, TScene&) { mm().DeleteUnUsedOnes(s.Models[0]); },
       [](TScene& s) {
         T3DModel& m = s.Models[0];
         // Takes away faces but none of the vertices, normals or coordinates, which leaves behind
         // entries that no face refers to. The model must have at least 100 faces.
         m.Faces.erase(m.Faces.begin(), m.Faces.begin() + 100);
         m.FaceNum = static_cast<uint32_t>(m.Faces.size());
       }},
      {"MergeModels", "TOpglModelManager::MergeModels(T3DModel&, T3DModel&)",
       [](TScene& s, TScene&) { mm().MergeModels(s.Models[1], s.Models[0]); }},
      {"SplitModel", "TOpglModelManager::SplitModel(T3dModels&, T3DModel&, int32_t, bool)",
       [](TScene& s, TScene&) { EXPECT_TRUE(mm().SplitModel(s.Models, s.Models[0], 300, true)); }},
      {"PackModels", "TOpglModelManager::PackModels(T3dModels&)", [](TScene& s, TScene&) { mm().PackModels(s.Models); },
       [](TScene& s) { s.Models.insert(s.Models.begin() + 1, T3DModel{}); }},
      // ---- texture coordinates ----
      {"ComputeTextureCoordinates",
       "TOpglModelTextureMapper::ComputeTextureCoordinates(T3DModel&, const TGLMaterials&, TTextureMappingMode)",
       [](TScene& s, TScene&) { tm().ComputeTextureCoordinates(s.Models[0], s.Materials, tmCylindrical); }},
      {"ComputeTextureCoordinatesOfAList",
       "TOpglModelTextureMapper::ComputeTextureCoordinates(T3dModels&, const TGLMaterials&, TTextureMappingMode)",
       [](TScene& s, TScene&) { tm().ComputeTextureCoordinates(s.Models, s.Materials, tmSpherical); }},
      {"ComputeTextureCoordinates_Planar",
       "TOpglModelTextureMapper::ComputeTextureCoordinates_Planar(T3DModel&, const TGLMaterials&)",
       [](TScene& s, TScene&) { tm().ComputeTextureCoordinates_Planar(s.Models[0], s.Materials); },
       [](TScene& s) {
         // Moves the coordinates off their original values before the first frame, so that mapping
         // them anew has a difference to make.
         for (TTextureST& st : s.Models[0].TextureCoords) st.tS *= 3;
       }},
      {"ComputeTextureCoordinates_Spherical",
       "TOpglModelTextureMapper::ComputeTextureCoordinates_Spherical(T3DModel&, const TGLMaterials&, bool)",
       [](TScene& s, TScene&) { tm().ComputeTextureCoordinates_Spherical(s.Models[0], s.Materials, true); }},
      {"ComputeTextureCoordinates_Cylindrical",
       "TOpglModelTextureMapper::ComputeTextureCoordinates_Cylindrical(T3DModel&, const TGLMaterials&, bool)",
       [](TScene& s, TScene&) { tm().ComputeTextureCoordinates_Cylindrical(s.Models[0], s.Materials, false); }},
      {"TextureCoordinatesScale", "TOpglModelTextureMapper::TextureCoordinatesScale(T3DModel&, float, float)",
       [](TScene& s, TScene&) { tm().TextureCoordinatesScale(s.Models[0], 3, 2); }},
      {"TextureCoordinatesOffset", "TOpglModelTextureMapper::TextureCoordinatesOffset(T3DModel&, float, float)",
       [](TScene& s, TScene&) { tm().TextureCoordinatesOffset(s.Models[0], 0.3f, 0.2f); }},
      {"TextureCoordinatesMirror", "TOpglModelTextureMapper::TextureCoordinatesMirror(T3DModel&, TMirrors)",
       [](TScene& s, TScene&) { tm().TextureCoordinatesMirror(s.Models[0], TMirrors{mmMirrorX}); }},
      // ---- primitives in place of a model ----
      {"CreateSphere", "TOpglModelCreator::CreateSphere(T3DModel&, const T3dPoint&, float, int32_t, int32_t)",
       [](TScene& s, TScene&) { mc().CreateSphere(s.Models[0], Point(0, 0, 0), 0.8f, 16, 10); }},
      {"CreateCubeByCorners", "TOpglModelCreator::CreateCube(T3DModel&, float, float, float, float, float, float)",
       [](TScene& s, TScene&) { mc().CreateCube(s.Models[0], -0.5f, -0.5f, -0.2f, 0.5f, 0.5f, 0.3f); }},
      {"CreateCubeBySize", "TOpglModelCreator::CreateCube(T3DModel&, const T3dPoint&, float, float, float)",
       [](TScene& s, TScene&) { mc().CreateCube(s.Models[0], Point(0, 0, 0), 1, 0.8f, 0.5f); }},
      {"CreateCubeSegmented",
       "TOpglModelCreator::CreateCube(T3DModel&, float, float, float, float, float, float, int32_t)",
       [](TScene& s, TScene&) { mc().CreateCube(s.Models[0], -0.5f, -0.5f, -0.2f, 0.5f, 0.5f, 0.3f, 3); }},
      {"CreateCubeSegmentedBySize", "TOpglModelCreator::CreateCube(T3DModel&, const T3dPoint&, float, int32_t)",
       [](TScene& s, TScene&) { mc().CreateCube(s.Models[0], Point(0, 0, 0), 0.9f, 4); }},
      {"CreateCylinder",
       "TOpglModelCreator::CreateCylinder(T3DModel&, const T3dPoint&, float, float, int32_t, int32_t)",
       [](TScene& s, TScene&) { mc().CreateCylinder(s.Models[0], Point(0, 0, 0), 0.6f, 1, 12, 3); }},
      {"CreateBox",
       "TOpglModelCreator::CreateBox(T3DModel&, const T3dPoint&, float, float, float, int32_t, int32_t, int32_t)",
       [](TScene& s, TScene&) { mc().CreateBox(s.Models[0], Point(0, 0, 0), 1.2f, 0.6f, 0.4f, 2, 3, 1); }},
      // ---- materials ----
      {"BytesToMaterial", "BytesToMaterial(const uint8_t*, TGLMaterial&)",
       [](TScene& s, TScene&) {
         // The record is written by MaterialToBytes and read back over a material in use, so the
         // bytes have the layout that BytesToMaterial expects.
         uint8_t bytes[sizeof(TGLMaterial)];
         MaterialToBytes(LitMaterial(0.9f, 0.9f, 0.2f, 0.4f), bytes);
         BytesToMaterial(bytes, s.Materials[0]);
       }},
      {"InitialGLMaterial", "TOpglMaterialManager::InitialGLMaterial(TGLMaterial&)",
       [](TScene& s, TScene&) { mat().InitialGLMaterial(s.Materials[1]); }},
      {"InitialGLMaterials", "TOpglMaterialManager::InitialGLMaterials(TGLMaterials&, int32_t)",
       [](TScene& s, TScene&) { mat().InitialGLMaterials(s.Materials, static_cast<int32_t>(s.Materials.size())); }},
      {"AddMaterial", "TOpglMaterialManager::Add(TGLMaterials&, const TGLMaterial&)",
       [](TScene& s, TScene&) {
         mat().Add(s.Materials, LitMaterial(0.9f, 0.9f, 0.9f, 1));
         // Appending changes no existing material, so the new one is also copied over the first to
         // let it reach the frame.
         s.Materials[0] = s.Materials.back();
       }},
      {"IsEmptyMaterials", "TOpglMaterialManager::IsEmpty(const pGLMaterials)",
       [](TScene& s, TScene&) { EXPECT_FALSE(mat().IsEmpty(&s.Materials)); }},
      {"RenameDuplicateMaterialName", "TOpglMaterialManager::RenameDuplicateName(TGLMaterials&)",
       [](TScene& s, TScene&) { mat().RenameDuplicateName(s.Materials); }},
      {"ReleaseMaterials", "TOpglMaterialManager::ReleaseMaterials(TGLMaterials&, bool)",
       [](TScene& s, TScene&) {
         // Read before the release, so that as many materials can be made again and the faces'
         // material indices stay in range.
         const size_t n = s.Materials.size();
         mat().ReleaseMaterials(s.Materials, false);
         // Made again, the opaque ones transparent and the transparent one opaque.
         for (size_t i = 0; i < n; ++i) s.Materials.push_back(LitMaterial(0.3f, 0.8f, 0.6f, i == 1 ? 1 : 0.6f));
       }},
      // Materials changed field by field, as the material dialog's result is stored.
      {"MaterialAlphaAboveOne", nullptr, [](TScene& s, TScene&) { s.Materials[0].mtAlpha = 1.5f; }},
      {"MaterialAlphaNotANumber", nullptr,
       [](TScene& s, TScene&) { s.Materials[2].mtAlpha = std::numeric_limits<float>::quiet_NaN(); }},
      {"MaterialTurnsOpaque", nullptr, [](TScene& s, TScene&) { s.Materials[1].mtAlpha = 1; }},
      {"MaterialTexture", nullptr, [](TScene& s, TScene&) { s.Materials[0].mtTexture = s.Materials[2].mtTexture; }},
      {"MaterialRecordAssigned", nullptr,
       [](TScene& s, TScene&) { s.Materials[1] = LitMaterial(0.9f, 0.8f, 0.1f, 1); }},
  };
  return rows;
}

// ---- the tests ----

// The parser finds what a declaration may look like and leaves out what cannot edit or is not public.
TEST(ModelEditTable, HeaderReadingFindsEveryFormOfDeclaration) {
  // The h in the raw string's delimiter is needed, because the text itself contains a bracket
  // followed by a quote, which would end a plain raw string.
  const char* const header = R"h(#pragma once
// Fake(T3DModel& aModel);
#include "model/OpglModelManage.h"
#include "common/FixtureRoot.h"
class TMadeUp : public TService<TMadeUp, &MadeUp> {
  RV_SERVICE(TMadeUp, MadeUp)

 public:
  static constexpr const char* UnitName = "Made(T3DModel&)";
  void Reads(const T3DModel& aModel) const;
  void Edits(T3DModel &aModel,
             float aFactor = 1) const;
  bool Inline(T3dModels& aModels) const { return aModels.empty(); }
  void List(const P3dModels pModels, TPoint aAt = TPoint{0, 0});
  void Done(TGLMaterials& aMaterials, std::function<void(int, int)> aDone) const;
  void Pointer(T3DModel *aModel, const TGLMaterial* aRead);
  struct TInner {
    void Nested(TGLMaterial& aMaterial);
  };
  TProgressEvent FOnProgress;

 private:
  void Hidden(T3DModel& aModel) const;
  friend T3DModel& Befriended(T3DModel& aModel);

 protected:
  void Kept(T3DModel& aModel) const;

 public:
  void Material(TGLMaterial& aMaterial, float aWeights[4]);
  /* void Commented(T3DModel& aModel); */
};
enum TMode : uint8_t { mmA, mmB };
namespace helper {
void Free(TBitmap& aBmp, T3dModels& aModels, const TGLMaterials& aMaterials);
inline T3DModel& Touch(T3DModel& aModel) { return aModel; }
}  // namespace helper
)h";
  // Absent on purpose are the names in comments and in the string, the function reading a const
  // model, and the private and protected ones. The default of aFactor, the array bound of aWeights
  // and the const after a parameter list leave no trace in the spelling.
  const std::set<std::string> expected = {"TMadeUp::Edits(T3DModel&, float)",
                                          "TMadeUp::Inline(T3dModels&)",
                                          "TMadeUp::List(const P3dModels, TPoint)",
                                          "TMadeUp::Done(TGLMaterials&, std::function<void(int, int)>)",
                                          "TMadeUp::Pointer(T3DModel*, const TGLMaterial*)",
                                          "TMadeUp::TInner::Nested(TGLMaterial&)",
                                          "TMadeUp::Material(TGLMaterial&, float)",
                                          "helper::Free(TBitmap&, T3dModels&, const TGLMaterials&)",
                                          "helper::Touch(T3DModel&)"};
  // Comparing whole sets catches a declaration found wrongly as well as one missed.
  EXPECT_EQ(EditingOperationsIn(header), expected);
}

// Every public function taking a model or material to change has a row, and every row names one.
TEST(ModelEditTable, EveryEditingOperationHasARow) {
  const std::set<std::string> declared = EditingOperations();
  // A parser or path that finds next to nothing is named here as the cause, ahead of the long list
  // of rows that would then lack a declaration.
  EXPECT_GT(declared.size(), 50u) << "the headers were not read";
  std::set<std::string> rows;
  for (const TEditRow& r : EditRows())
    if (r.Operation != nullptr) {
      // The insertion reports false if the spelling is already there, so a copied row that kept
      // its old Operation is noticed.
      EXPECT_TRUE(rows.insert(r.Operation).second) << "two rows for " << r.Operation;
    }
  // The comparison goes both ways. Changing a parameter type of a listed function fails twice: the
  // new spelling has no row, and the old row has no declaration.
  for (const std::string& op : declared)
    EXPECT_TRUE(rows.count(op) != 0) << op
                                     << " takes a model or material to change and has no row in EditRows: add one "
                                        "that runs it on a drawn scene (and take the model through EditModel)";
  for (const std::string& op : rows) EXPECT_TRUE(declared.count(op) != 0) << "no public declaration " << op;
}

// Joins the drawing fixture with a table row as the parameter, so each row runs as a separate test
// on a scene of its own.
class ModelEdits : public ModelBufferGl, public testing::WithParamInterface<TEditRow> {};

// What the buffers were built from, by model id.
std::map<uint64_t, std::pair<uint64_t, uint64_t>> Revisions(const T3dModels& aModels) {
  std::map<uint64_t, std::pair<uint64_t, uint64_t>> seen;
  // Keyed by the revision's id and not by list position, because edits insert, remove and move
  // models. The pair holds the revision count and a digest of the arrays, in that order.
  for (const T3DModel& m : aModels) seen[m.Revision.Id()] = {m.Revision.Count(), ModelDrawDigest(m)};
  return seen;
}

// Drawn from buffers, edited, then every model whose arrays changed has moved its revision and the next
// frame from buffers is the walk's.
TEST_P(ModelEdits, ChangesMoveTheRevisionAndShowInTheNextFrame) {
  const TEditRow& row = GetParam();
  TScene s = GridAndObj();
  TScene aside;
  // Drawn beside the scene so that the models AppendModels takes over already have a recorded
  // state of their own.
  aside.Models = {Grid("Aside", 6)};
  OpglModelManager->TranslateModel(aside.Models[0], 0.6f, 0.6f, 0.4f);
  aside.Materials = {LitMaterial(0.9f, 0.9f, 0.1f, 1), LitMaterial(0.9f, 0.1f, 0.9f, 0.4f),
                     LitMaterial(0.1f, 0.9f, 0.9f, 1)};
  // Runs before the frames and the recording, so what it sets up counts as the starting state and
  // not as a change to be explained by a moved revision.
  if (row.Prepare) row.Prepare(s);
  SetUpView(s);
  Frame(aside, kAll, true);
  Frame(s, kAll, true);
  // Taken after both frames and before the edit, so the counts belong to the arrays that were just
  // drawn.
  std::map<uint64_t, std::pair<uint64_t, uint64_t>> before = Revisions(s.Models);
  before.merge(Revisions(aside.Models));

  row.Edit(s, aside);
  // The second scene is checked too, since an operation may change the models it takes from.
  for (const T3dModels* models : {&s.Models, &aside.Models})
    for (const T3DModel& m : *models) {
      // A model with an id not seen before is passed over: it was not in the first frames, so
      // there is no earlier count to compare with.
      const auto was = before.find(m.Revision.Id());
      // Equal digests end the check, so a revision that moves without a change is accepted. Only
      // changed arrays under an unchanged count fail.
      if (was == before.end() || ModelDrawDigest(m) == was->second.second) continue;
      // Not fatal, so the remaining models and the frame are still checked and one run shows both
      // kinds of failure.
      EXPECT_NE(m.Revision.Count(), was->second.first)
          << row.Name << " changed the arrays of \"" << m.Name << "\" without moving its revision";
    }
  // Applies to every row, including those that change only materials, about which the revision
  // check above says nothing.
  EXPECT_TRUE(SameAsWalk(s, kAll, false, row.Name, row.MayBeBlank));
}

// Names each test after its row, so a failure shows the operation and not just a number.
INSTANTIATE_TEST_SUITE_P(Operations, ModelEdits, testing::ValuesIn(EditRows()),
                         [](const testing::TestParamInfo<TEditRow>& i) { return std::string(i.param.Name); });

}  // namespace
