#pragma once
// The keys and mouse buttons held during an input event, and the mouse buttons, as the toolkit
// reports them; the shell translates its toolkit's modifiers and buttons into these.
#include <cstdint>

#include "platform/EnumSet.h"

enum TShiftStateItem : uint8_t { ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble };
using TShiftState = TEnumSet<TShiftStateItem>;

enum TMouseButton : uint8_t { mbLeft, mbRight, mbMiddle };
