// The code-page converters (EBCDIC and EIA punched tape into 8-bit codes), the machine's memory from
// /proc/meminfo and web files over HTTP.
#include <fstream>
#include <sstream>

#include "platform/Errors.h"
#include "platform/HttpClient.h"
#include "platform/StringList.h"
#include "platform/SysUtils.h"
#include "utility/CrsFileManage.h"
#include "utility/DevtoolProjectManage.h"

namespace {

// IBM code page 037 onto Latin-1, with the control codes the readers of such files never want
// dropped to 0 (and 0x07 read as 0x10).
constexpr std::array<uint16_t, 256> kEbcdic = {
    0x00, 0x01, 0x02, 0x03, 0x00, 0x09, 0x00, 0x10, 0x00, 0x00, 0x00, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x00, 0x11, 0x12,
    0x13, 0x00, 0x00, 0x08, 0x00, 0x18, 0x19, 0x00, 0x00, 0x1C, 0x1D, 0x1E, 0x1F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x0A,
    0x17, 0x1B, 0x00, 0x00, 0x00, 0x00, 0x00, 0x05, 0x06, 0x07, 0x00, 0x00, 0x16, 0x00, 0x00, 0x00, 0x00, 0x04, 0x00,
    0x00, 0x00, 0x00, 0x14, 0x15, 0x00, 0x1A, 0x20, 0x00, 0xE2, 0xE4, 0xE0, 0xE1, 0xE3, 0xE5, 0xE7, 0xF1, 0xA2, 0x2E,
    0x3C, 0x28, 0x2B, 0x7C, 0x26, 0xE9, 0xEA, 0xEB, 0xE8, 0xED, 0xEE, 0xEF, 0xEC, 0xDF, 0x21, 0x24, 0x2A, 0x29, 0x3B,
    0xAC, 0x2D, 0x2F, 0xC2, 0xC4, 0xC0, 0xC1, 0xC3, 0xC5, 0xC7, 0xD1, 0xA6, 0x2C, 0x25, 0x5F, 0x3E, 0x3F, 0xF8, 0xC9,
    0xCA, 0xCB, 0xC8, 0xCD, 0xCE, 0xCF, 0xCC, 0x60, 0x3A, 0x00, 0x40, 0x27, 0x3D, 0x22, 0xD8, 0x61, 0x62, 0x63, 0x64,
    0x65, 0x66, 0x67, 0x68, 0x69, 0xAB, 0xBB, 0xF0, 0xFD, 0xFE, 0xB1, 0xB0, 0x6A, 0x6B, 0x6C, 0x6D, 0x6E, 0x6F, 0x70,
    0x71, 0x72, 0xAA, 0xBA, 0xE6, 0xB8, 0xC6, 0xA4, 0xB5, 0x7E, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7A, 0xA1,
    0xBF, 0xD0, 0xDD, 0xDE, 0xAE, 0x5E, 0xA3, 0xA5, 0xB7, 0xA9, 0xA7, 0xB6, 0xBC, 0xBD, 0xBE, 0x5B, 0x5D, 0xAF, 0xA8,
    0xB4, 0xD7, 0x7B, 0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x00, 0xF4, 0xF6, 0xF2, 0xF3, 0xF5, 0x7D,
    0x4A, 0x4B, 0x4C, 0x4D, 0x4E, 0x4F, 0x50, 0x51, 0x52, 0xB9, 0xFB, 0xFC, 0xF9, 0xFA, 0xFF, 0x5C, 0xF7, 0x53, 0x54,
    0x55, 0x56, 0x57, 0x58, 0x59, 0x5A, 0xB2, 0xD4, 0xD6, 0xD2, 0xD3, 0xD5, 0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36,
    0x37, 0x38, 0x39, 0xB3, 0xDB, 0xDC, 0xD9, 0xDA, 0x00,
};

// Fills the table at compile time from the code and character pairs below. The array starts as all
// zeros, so a tape code with no pair reads as 0, the same mark the EBCDIC table uses for dropped
// codes.
constexpr std::array<uint16_t, 256> MakeEia() {
  std::array<uint16_t, 256> t{};
  constexpr struct {
    uint8_t Code;
    char Ch;
  } kCodes[] = {{0x01, '1'}, {0x02, '2'}, {0x04, '4'}, {0x07, '7'}, {0x08, '8'}, {0x0B, '%'}, {0x0E, '&'}, {0x13, '3'},
                {0x15, '5'}, {0x16, '6'}, {0x19, '9'}, {0x1A, '('}, {0x20, '0'}, {0x23, 'T'}, {0x25, 'V'}, {0x26, 'W'},
                {0x29, 'Z'}, {0x31, '/'}, {0x32, 'S'}, {0x34, 'U'}, {0x37, 'X'}, {0x38, 'Y'}, {0x3B, '>'}, {0x40, '-'},
                {0x43, 'L'}, {0x45, 'N'}, {0x46, 'O'}, {0x49, 'R'}, {0x4A, ')'}, {0x51, 'J'}, {0x52, 'K'}, {0x54, 'M'},
                {0x57, 'P'}, {0x58, 'Q'}, {0x61, 'A'}, {0x62, 'B'}, {0x64, 'D'}, {0x67, 'G'}, {0x68, 'H'}, {0x6B, '.'},
                {0x6D, '@'}, {0x70, '+'}, {0x73, 'C'}, {0x75, 'E'}, {0x76, 'F'}, {0x79, 'I'}};
  for (const auto& c : kCodes) t[c.Code] = static_cast<uint16_t>(c.Ch);
  return t;
}
constexpr std::array<uint16_t, 256> kEia = MakeEia();

bool gConsoleProgram = true;

// Replaces each element from aFrom to aTo, both ends included, with its table entry. The caller
// must pass a range that is not empty and lies inside aText, since nothing is checked here.
template <class TChars>
void Translate(TChars& aText, size_t aFrom, size_t aTo, const std::array<uint16_t, 256>& aTable) {
  for (size_t i = aFrom; i <= aTo; ++i) {
    // The table has 256 entries, so a larger character has no place in it. The throw comes in
    // mid-run: elements before this one are already translated and stay so.
    if (aText[i] > 255) throw ERangeError();
    aText[i] = aTable[aText[i]];
  }
}

void TranslateString(std::u16string& aText, const std::array<uint16_t, 256>& aTable) {
  // On an empty text size() - 1 would wrap round to the largest size_t and the loop would run far
  // outside the string.
  if (!aText.empty()) Translate(aText, 0, aText.size() - 1, aTable);
}

// Takes the two ends in either order and cuts them to the buffer. With 10 elements, a start of 12
// and an end of 3 give from = 3 and to = 9.
void TranslateBuffer(TConstChars& aBuf, int32_t aStart, int32_t aEnd, const std::array<uint16_t, 256>& aTable) {
  const int32_t from = std::max(std::min(aStart, aEnd), 0);
  const int32_t to = std::min(std::max(aStart, aEnd), static_cast<int32_t>(aBuf.size()) - 1);
  // Compared while both are still signed: an empty buffer gives to = -1, which must not reach the
  // size_t parameters. A range wholly outside the buffer also ends here, without an error.
  if (to >= from) Translate(aBuf, from, to, aTable);
}

// A field of /proc/meminfo ("MemTotal:  16314356 kB") in MiB; 0 when missing.
double MemInfoMegaBytes(const std::string& aKey) {
  std::ifstream in("/proc/meminfo");
  std::string line;
  while (std::getline(in, line)) {
    // The colon is part of the comparison, so a key that merely begins a longer field name does
    // not match.
    if (line.compare(0, aKey.size() + 1, aKey + ":") != 0) continue;
    std::istringstream fields(line.substr(aKey.size() + 1));
    double kib = 0;
    // Extraction skips the padding blanks and stops before the unit, so 16314356 kB comes out as
    // about 15931.99 MiB.
    fields >> kib;
    return kib / 1024.0;
  }
  // Also reached when the file cannot be opened, as the first getline then fails.
  return 0;
}

// Each call builds its own client, so requests share no state. The connection gets 10 seconds and
// the request 60; only the body limit differs between callers.
THttpClient WebClient(uint64_t aMaxBody) {
  THttpOptions options;
  options.UserAgent = ApplicationTitle();
  options.ConnectTimeoutMs = 10000;
  options.TimeoutMs = 60000;
  options.MaxBodyBytes = aMaxBody;
  return THttpClient(options);
}

}  // namespace

const std::array<uint16_t, 256>& EbcdicToAsciiTable() { return kEbcdic; }
const std::array<uint16_t, 256>& EiaToAsciiTable() { return kEia; }
bool IsConsoleProgram() { return gConsoleProgram; }
void SetConsoleProgram(bool aValue) { gConsoleProgram = aValue; }

void TCrsFileManager::String_EBCDIC_CP037_To_Ascii(std::u16string& str) { TranslateString(str, kEbcdic); }
void TCrsFileManager::String_EBCDIC_CP500_To_Ascii(std::u16string& str) { TranslateString(str, kEbcdic); }
void TCrsFileManager::String_EIA_CP037_To_Ascii(std::u16string& str) { TranslateString(str, kEia); }
// Leaves the text as it is, and unlike the other converters lets characters above 255 through
// without ERangeError.
void TCrsFileManager::String_Ascii_To_Ascii(std::u16string&) {}

void TCrsFileManager::CharBuffer_EBCDIC_CP037_To_Ascii(TConstChars& buf, int32_t startID, int32_t endID) {
  TranslateBuffer(buf, startID, endID, kEbcdic);
}
void TCrsFileManager::CharBuffer_EBCDIC_CP500_To_Ascii(TConstChars& buf, int32_t startID, int32_t endID) {
  TranslateBuffer(buf, startID, endID, kEbcdic);
}
void TCrsFileManager::CharBuffer_EIA_CP037_To_Ascii(TConstChars& buf, int32_t startID, int32_t endID) {
  TranslateBuffer(buf, startID, endID, kEia);
}
void TCrsFileManager::CharBuffer_Ascii_To_Ascii(TConstChars&, int32_t, int32_t) {}

double TCrsFileManager::TotalsystemMemoryMegaBytes() { return MemInfoMegaBytes("MemTotal"); }
// MemAvailable is the kernel's estimate of what new programs can use without swapping, so it
// counts reclaimable cache and usually exceeds the plain free memory.
double TCrsFileManager::AvailableSystemMemoryMegaBytes() { return MemInfoMegaBytes("MemAvailable"); }

bool TCrsFileManager::Exists_Web(const std::string& sWeb) {
  try {
    // A GET as a browser would send (some servers refuse HEAD); the answer's code is all that counts,
    // so a body over the small cap is no failure.
    const THttpResponse r = WebClient(1 << 16).Get(sWeb);
    // 401 counts as existing, because the server answered for the address and merely wants a
    // login. Other codes, such as 403 or 404, give false.
    return (r.Error.empty() || r.TooLarge) && (r.StatusCode == 200 || r.StatusCode == 401);
  } catch (...) {
    // An exception reads the same as a missing page, so false does not prove that the address is
    // absent.
    return false;
  }
}

// True means that text arrived: a successful answer with an empty body gives false too. The body
// limit here is 64 MiB, and on failure sContent is left empty, never with its earlier text.
bool TCrsFileManager::Get_UrlFileContent(const std::string& sWebFile, std::string& sContent) {
  sContent.clear();
  try {
    THttpResponse r = WebClient(uint64_t{64} << 20).Get(sWebFile);
    // An error page is not the file.
    if (r.Error.empty() && r.StatusCode >= 200 && r.StatusCode < 300) sContent = std::move(r.Body);
  } catch (...) {
    sContent.clear();
  }
  return !sContent.empty();
}

bool TCrsFileManager::Get_UrlFileContent1(const std::string& sWebFile, TStringList* sContents) {
  // This refusal comes before Clear, so the list keeps its lines; a download that fails later
  // leaves it empty.
  if (!IsConsoleProgram() || !sContents) return false;
  sContents->Clear();
  std::string text;
  if (!Get_UrlFileContent(sWebFile, text)) return false;
  size_t start = 0;
  // Cuts at line feeds only, so a carriage return before one stays at the end of its line.
  for (size_t lf; (lf = text.find('\n', start)) != std::string::npos; start = lf + 1)
    sContents->Add(text.substr(start, lf - start));
  // The rest after the last line feed is added even when empty: "a\nb\n" gives three entries, "a",
  // "b" and "".
  sContents->Add(text.substr(start));
  return true;
}
