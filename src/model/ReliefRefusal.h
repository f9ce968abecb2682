#pragma once
// Why no relief was made of a picture, as a code with its values rather than as text, so that a window
// words it in its own language; the English reasons of RasterToModel and PictureToRelief are the same
// codes worded with the English of this list.
#include <cstdint>
#include <functional>
#include <string>
#include <utility>

// X(fault, English text): the window's message key is "Relief" and the fault's name.
#define RV_RELIEF_REFUSALS(X)                                                          \
  X(Empty, "the picture is empty")                                                     \
  X(TooThin, "the picture is %d x %d pixels, too thin for a relief")                   \
  X(NotResampled, "the picture could not be resampled")                                \
  X(ResampledTooSmall, "the resampled picture is below 2 x 2 pixels")                  \
  X(ResampledEmpty, "the resampled picture is empty")                                  \
  X(NoHeights, "no pixel of the picture is brighter than black, so it has no heights") \
  X(CropNotCut, "the chosen crop could not be cut from the picture")

enum class TReliefFault : uint8_t {
  None,
#define RV_RELIEF_FAULT_ID(aFault, aEnglish) aFault,
  RV_RELIEF_REFUSALS(RV_RELIEF_FAULT_ID)
#undef RV_RELIEF_FAULT_ID
      NoMemory,  // the memory ran out (std::bad_alloc, std::length_error)
  Failed,        // Text: what was raised, in ErrorReason's words
};

struct TReliefRefusal {
  TReliefRefusal() = default;
  TReliefRefusal(TReliefFault aFault, int64_t aWidth = 0, int64_t aHeight = 0, std::string aText = {})
      : Fault(aFault), Width(aWidth), Height(aHeight), Text(std::move(aText)) {}

  TReliefFault Fault = TReliefFault::None;
  // TooThin: the picture's size in pixels.
  int64_t Width = 0;
  int64_t Height = 0;
  std::string Text;
};

// The text of a fault of the list, with its Format conversions: English, or the window's.
using TReliefWords = std::function<std::string(TReliefFault)>;
// The English text of aFault ("" for None, NoMemory and Failed).
std::string EnglishReliefWord(TReliefFault aFault);
// Why no relief was made, in the words aWords gives, following "no relief was made: "; "" for None.
// NoMemory says ErrorReason's words for std::bad_alloc, Failed its Text.
std::string ReliefRefusalText(const TReliefRefusal& aRefusal, const TReliefWords& aWords);
// The same in English: the reason RasterToModel and PictureToRelief give.
std::string ReliefRefusalText(const TReliefRefusal& aRefusal);

// Why the last RasterToModel or PictureToRelief of this thread made no relief; None after one that
// made it. The library sets it, a window reads it right after the call that returned false.
TReliefRefusal& LastReliefRefusal();
