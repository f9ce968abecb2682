// Tests: tests/app/MainFormLanguageTest.cpp tests/app/MainFormSpellingTest.cpp tests/app/MainFormUntranslatedTest.cpp
#include "app/MainFormMessages.h"

// Holds the message table and the look-ups on it. The table is built once, at the first call, from
// the same lists in the same order as TMsg, so an id is also a row number. Msg passes the row's
// key and English to the translator, or returns the English when there is no translator, and the
// other two look-ups build on it.
const std::vector<TMessageText>& MainFormMessages() {
  static const std::vector<TMessageText> messages = {
#define RV_MESSAGE_ROW(aKey, aEnglish) {#aKey, aEnglish},
#define RV_RELIEF_MESSAGE_ROW(aFault, aEnglish) {"Relief" #aFault, aEnglish},
      RV_MAIN_FORM_MESSAGES(RV_MESSAGE_ROW) RV_MODEL_SAVE_WORDS(RV_MESSAGE_ROW)
          RV_RELIEF_REFUSALS(RV_RELIEF_MESSAGE_ROW)
#undef RV_RELIEF_MESSAGE_ROW
#undef RV_MESSAGE_ROW
  };
  return messages;
}

// Compares texts, so a translation spelled exactly like the English counts as none.
bool Translated(TMsg aId) { return Msg(aId) != MainFormMessages().at(static_cast<size_t>(aId)).English; }

// at() throws for a number past the last row instead of reading beyond the table.
std::string Msg(TMsg aId) {
  const TMessageText& m = MainFormMessages().at(static_cast<size_t>(aId));
  return MscLanguageTranslater != nullptr ? MscLanguageTranslater->MessageText(m.Key, m.English) : m.English;
}

// The match is exact, including case, and the first id that fits wins. "GIF Image" with
// PictureKindGif among aIds gives that message; an unlisted name comes back unchanged.
std::string MsgOfEnglish(const std::string& aEnglish, std::initializer_list<TMsg> aIds) {
  for (TMsg id : aIds)
    if (aEnglish == MainFormMessages().at(static_cast<size_t>(id)).English) return Msg(id);
  return aEnglish;
}
