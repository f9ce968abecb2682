#pragma once
// The text service: cuts lines of model, list and settings files into fields, scans numbers and
// words out of mixed text, trims and normalises blanks.
//
// Positions are 1-based byte positions. All character classes are ASCII:
//   blank            ' ' (and the tab where a routine says so)
//   number character '+', '-', '.', '0'..'9' (the "_e" forms also the small letter 'e')
//   letter           'A'..'Z', 'a'..'z'
// A startID below 1 on a non-empty text raises ERangeError; empty texts never raise.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/OpenArray.h"
#include "utility/ServiceTemplate.h"

class TStringList;

using T256Strings = std::array<std::string, 256>;
using TStringArray = std::vector<std::string>;

class TAbstractStringManager {};

// Module start-up and shutdown: create and free StringManager.
void StringManageStartup();
void StringManageShutdown();

class TStringManager;
extern TStringManager* StringManager;

class TStringManager : public TAbstractStringManager, public TService<TStringManager, &StringManager> {
  RV_SERVICE(TStringManager, StringManager)

 public:
  static constexpr const char* UnitName = "StringManage";

  // The next field of sMix from startID; fields are separated by any character of sDivide, runs of
  // dividers are skipped. startID ends on the divider after the field (or length + 1); with
  // JumpToNextFieldStart it moves on to the next field's first character when there is one.
  // True when sField is not empty.
  bool GetNextField(const std::string& sMix, const std::string& sDivide, int32_t& startID, std::string& sField,
                    bool JumpToNextFieldStart);

  // The number at startID: an optional sign at startID itself, then digits and points. startID ends
  // after the number (JumpToNextStartID) or on its last character; JumpToNextNumberStart moves it on
  // to the next number character. True when sNumber is not empty.
  bool GetNextNumber(const std::string& sMix, int32_t& startID, std::string& sNumber, bool JumpToNextNumberStart,
                     bool JumpToNextStartID);
  // As GetNextNumber, but a lone sign is joined to the number after it ("- 12" gives "-12"). A lone
  // sign with no number after it gives false and an empty sNumber.
  bool GetNextNumber01(const std::string& sMix, int32_t& startID, std::string& sNumber, bool JumpToNextNumberStart,
                       bool JumpToNextStartID);

  // The word at startID: characters up to a digit, a '.' or a sign directly followed by a digit.
  bool GetNextAlphabet(const std::string& sMix, int32_t& startID, std::string& sAlphabet, bool JumpToNextAlphabetStart,
                       bool JumpToNextStartID);
  // The run of letters at startID.
  bool GetNextAlphabet_A2Z(const std::string& sMix, int32_t& startID, std::string& sAlphabet,
                           bool JumpToNextAlphabetStart, bool JumpToNextStartID);
  // As GetNextAlphabet, skipping numbers and the characters of sExtraDiv before the word; the word
  // also ends at a character of sExtraDiv, and at a '.' only when a digit follows.
  bool GetNextAlphabet01(const std::string& sMix, int32_t& startID, std::string& sAlphabet,
                         const std::string& sExtraDiv, bool JumpToNextAlphabetStart, bool JumpToNextStartID);

  // True when str is not empty and holds number characters only (in any order).
  bool IsNumber(const std::string& str);

  // Empties aStrs and stores the fields of mixStr (separated by any character of sDiv, no empty
  // fields) from entry 0, at most 256. With addDivStr every field after the first, and the first
  // when mixStr begins with sDiv, gets sDiv in front. True when incNum > 0.
  bool GetT256Strings(const std::string& mixStr, const std::string& sDiv, int32_t& incNum, T256Strings& aStrs,
                      bool addDivStr);
  // Removes later duplicates (ASCII case ignored) among the first strNum entries, keeping the order;
  // strNum becomes the number of survivors. A strNum above 256 raises ERangeError.
  void Delete_DuplicateT256Strings(T256Strings& a256s, int32_t& strNum);

  // Cuts Str at divStr; a run of a one-character divider counts as one. The last piece loses blanks
  // and tabs at both ends (it may be empty); a text without the divider is one element, unchanged.
  void DivideString(const std::string& divStr, const std::string& Str, TStringArray& Strs);
  // As DivideString into a caller's list (nothing when nil), but an empty last piece is left out.
  void DivideString01(const std::string& divStr, const std::string& Str, TStringList* aStrs);
  // Every field of GetNextField (any character of sDivideChars divides) as a line.
  void DivideString02(const std::string& sDivideChars, const std::string& Str, TStringList* aStrs);

  // Cuts the normalised text (RegularString) into runs of number characters and of other
  // characters. The first run takes its class from str's first character before normalising, so
  // " 12" gives "", "12". The list form clears Strs, or creates it (the caller owns it) when nil.
  // The array forms leave Strs alone for an empty str.
  void DivideStringNum(const std::string& str, TStringList*& Strs);
  void DivideStringNum(const std::string& str, TStringArray& Strs);
  // As DivideStringNum with the small letter 'e' also a number character.
  void DivideStringNum_e(const std::string& str, TStringArray& Strs);

  // Removes spaces at both ends and shortens inner runs of spaces to one (tabs stay); a text of
  // spaces only becomes one space.
  void RegularString(std::string& str);
  // Removes spaces and tabs at both ends.
  void TrimLeadTailBlank(std::string& str);
  // Removes tabs and characters equal to delCh at both ends.
  void TrimLeadTailChar(std::string& str, const std::string& delCh);
  // Removes every space (not tabs).
  void DeleteAllBlank(std::string& str);
  // Removes every character equal to delCh.
  void DeleteCharacter(std::string& str, const std::string& delCh);

  // Position of subStr within str's window frId..toId (toId is lowered to str's length), counted
  // from the window's first character; 0 when absent, -1 when the window is empty.
  int32_t PosEx(const std::string& subStr, const std::string& str, int32_t frId, int32_t toId);
  // Searches subStr in str between *pSttId (1 when nil) and *pEndId (str's length when nil).
  // subSTrL := subStr's length, atId := the position in str (0 when absent, -1 for an empty window,
  // one ending beyond the text, or an empty text). True when atId > 0.
  bool GetSubString(const std::string& subStr, const std::string& str, int32_t& subSTrL, int32_t& atId,
                    const int32_t* pSttId, const int32_t* pEndId);

  // ---- Conversions (StringManageConvert.cpp). Texts are UTF-8; byte buffers are open arrays.
  // Decimal values, each followed by a comma: 1, 2, 3 give "1,2,3,".
  void ByteArrayToByteValueString(TOpenArray<const uint8_t> byteAry, std::string& str);
  // Upper-case hex pairs of the first byteAryLength bytes (all when 0 or less); ERangeError when
  // byteAryLength passes the buffer.
  void ByteArrayToHexString(TOpenArray<const uint8_t> byteAry, std::string& str, int32_t byteAryLength);
  // The bytes as UTF-8 (invalid sequences become U+FFFD).
  void ByteArrayToString(TOpenArray<const uint8_t> byteAry, std::string& str);
  // Each byte as the character of that code; 0, 10, 13 and codes Windows-1252 cannot hold as such
  // (0x80..0x9F) become "?".
  void ByteArrayToString_IncludeNonVisibleChar(TOpenArray<const uint8_t> byteAry, std::string& str);
  // Zero the buffer, then copy the first bytes of str's UTF-8 (no terminating zero when it fills the
  // buffer). An empty text or buffer leaves the zeroed buffer.
  void StringToByteArray(const std::string& str, TOpenArray<uint8_t> byteAry);
  void StringToAnsiCharArray(const std::string& str, TOpenArray<char> AnsiCharAry);
  // The buffer's bytes as UTF-8, cut before the first zero.
  void AnsiCharArrayToString(TOpenArray<const char> ansiCharAry, std::string& str);
  // sVal as a floating-point number; EConvertError when it is not one. M and N are not used.
  void StringToDecimal_Decimal(const std::string& sVal, int32_t M, int32_t N, double& fVal);
  // A text with '.' as above; otherwise the 32-bit integer / 10^N. An invalid text leaves fVal.
  void StringToDecimal_LeadZeroOmitted(const std::string& sVal, int32_t M, int32_t N, double& fVal);
  // Trailing zeros put back until M + N digits, then / 10^N. An invalid or empty text leaves fVal.
  void StringToDecimal_TailZeroOmitted(const std::string& sVal, int32_t M, int32_t N, double& fVal);
  // Bytes of code page CodePage (936, 950, 1252, 65001, 37, ...; 0 is Windows-1252) to UTF-16, cut
  // at the first zero; unreadable bytes become U+FFFD. ERangeError for a negative code page; empty
  // for a code page iconv does not know.
  std::u16string UnicodeEncode(const std::string& Str, int32_t CodePage);
  // UTF-16 to bytes of CodePage; characters it cannot hold become "?".
  std::string UnicodeDecode(const std::u16string& Str, int32_t CodePage);
  // Simplified to traditional Chinese (OpenCC s2t) within what Big5 (code page 950) holds, and the
  // reverse within GB (936); both take and give UTF-8. Characters the target code page lacks are "?".
  std::string Gb2Big5(const std::string& Str);
  std::string Big52Gb(const std::string& Str);
  // UTF-16 to UTF-8; empty for an empty text or a broken surrogate pair.
  std::string Utf8Encode(const std::u16string& WS);

 private:
  TStringManager() = default;
  ~TStringManager() = default;
};
