#pragma once
// The gui's own dialogs whose texts the language files hold, each in the section of its class's name
// keyed as the window's controls are (gui/MscLanguageTranslate.h): the translator's generator makes
// each one as it stands before it is shown and writes its section into English.Default after the
// window's, as it writes the gui's messages after the window's. A dialog takes its section's texts as
// it is made (TMscLanguageTranslater::TranslateForm).
#include <functional>
#include <memory>
#include <vector>

class QWidget;

using TFormMaker = std::function<std::unique_ptr<QWidget>()>;

// The image-process dialog, the material dialog and the raster reality view, each made bare.
const std::vector<TFormMaker>& GuiForms();
