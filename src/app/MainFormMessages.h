/*
 * Keeps each text of the window in one row, a key with its English, and generates from the rows
 * both the TMsg ids here and the table that MainFormMessages returns. Code names a message by its
 * id, Msg finds the row by that number, and the translator finds the translation by the row's key.
 * A new text therefore needs only a new row. The conversions in a text are a contract with the
 * code that fills them in: NeedsAbout takes a text and then a whole number, so changing their kind
 * or order means changing the callers too.
 */
#pragma once
// The texts the window's commands show a person (boxes, questions, prompts, dialog captions and the
// window's own reasons, the status bar's stages and results), each with its key in the language files' "Messages"
// section and its English text. Msg gives a text in the language the window was switched to: the interface translator's
// text of its key where the language file has one with the same Format conversions, else the English.
// make_english_default writes the list into English.Default, and from there into every translation.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "gui/MscLanguageTranslate.h"
#include "model/ReliefRefusal.h"
#include "modelio/ModelSaveFailure.h"

// X(key, English text)
#define RV_MAIN_FORM_MESSAGES(X)                                                                                      \
  X(Confirm, "Confirm")                                                                                               \
  X(ReleaseModels, "Do you want to release current [ %d ] Models?")                                                   \
  X(OpenModelTitle, "Open 3D Model File")                                                                             \
  X(SaveModelTitle, "Save 3D Model File")                                                                             \
  X(OpenPictureTitle, "Open Raster File")                                                                             \
  X(SavePictureTitle, "Save Raster File")                                                                             \
  X(NotOpened, "File [%s] not Opened: %s")                                                                            \
  X(FullStop, ".")                                                                                                    \
  X(OpenedBut, "File [%s] opened, but %s.")                                                                           \
  X(DoesNotExist, "it does not exist")                                                                                \
  X(IsEmpty, "it is empty")                                                                                           \
  X(NotAPicture, "it is not a picture this program reads")                                                            \
  X(NotAPictureWhy, "it is not a picture this program reads (%s)")                                                    \
  X(CutShort, "it is cut short or damaged")                                                                           \
  X(CutShortWhy, "it is cut short or damaged (%s)")                                                                   \
  X(NotInFormat, "it is cut short, damaged or not in the %s format")                                                  \
  X(OpenNoReader, "its extension names no model file type this program reads")                                        \
  X(OpenNotRegular, "it is not a regular file")                                                                       \
  X(OpenPicture, "it is a %s picture, not a model file")                                                              \
  X(OpenArchive, "it is a %s archive, not a model file")                                                              \
  X(OpenDocument, "it is a %s document, not a model file")                                                            \
  X(OpenNoFaces, "no faces were found in it")                                                                         \
  X(NoMemoryToOpen, "there is not enough memory to open it")                                                          \
  X(NoMemoryToMake, "there is not enough memory to make it")                                                          \
  X(NeedsAbout, "%s: it needs about %d MB")                                                                           \
  X(ModelSaved, "File [%s] saved.")                                                                                   \
  X(NoRelief, "File [%s]: no relief was made: %s.")                                                                   \
  X(UnexpectedError, "it stopped on an unexpected error")                                                             \
  X(WidthTitle, "Set Model Width")                                                                                    \
  X(WidthPrompt, "Model Width(CM)")                                                                                   \
  X(HeightTitle, "Set Model Height")                                                                                  \
  X(HeightPrompt, "Model Height(CM)")                                                                                 \
  X(BaseTitle, "Set Model Base Thickness")                                                                            \
  X(BasePrompt, "Base Thickness(CM)")                                                                                 \
  X(SmoothnessTitle, "Set Smoothness")                                                                                \
  X(SmoothnessPrompt, "Model Smoothness (Recommended: 5)")                                                            \
  X(NotASize, "[%s] is not a size: please type a number above 0.")                                                    \
  X(NotASmoothness, "[%s] is not a smoothness: please type a whole number, 0 or more.")                               \
  X(IsThisAFace, "Is this a face?")                                                                                   \
  X(ViewSavedFile, "Do you want to view the saved file [ %s ]?")                                                      \
  X(ReplaceFile, "File [%s] already exists. Do you want to replace it?")                                              \
  X(NoExportBuffer, "Could not create p-buffer!")                                                                     \
  X(ExportContextNotCurrent, "Could not make the p-buffer's context current!")                                        \
  X(ExportBufferLost, "The p-buffer was lost!")                                                                       \
  X(WindowContextNotCurrent, "Could not make the window's context current!")                                          \
  X(ViewNotDrawn, "the view could not be drawn off-screen")                                                           \
  X(PictureNone, "there is no picture to write")                                                                      \
  X(PictureNoExtension, "its name has no extension to tell the picture format")                                       \
  X(PictureNoFormat, "no picture format is written for %s files")                                                     \
  X(PictureNoWriter, "the %s writer is not available")                                                                \
  X(PictureTooLarge, "a %s picture holds at most %d pixels a side")                                                   \
  X(PictureNoMemory, "there is not enough memory to write it")                                                        \
  X(PictureWriterFailed, "the %s writer stopped on an error")                                                         \
  X(TexturesFolder, "Select a folder for the textures")                                                               \
  X(TexturesFormat, "Save files in%s*.JPG --> Yes%s*.BMP --> No.")                                                    \
  X(FilesSaved, "%d files saved.")                                                                                    \
  X(FolderTakesNoFile, "Nothing can be saved in [%s]: %s.")                                                           \
  X(FilesSavedOpen, "%d files saved.%s Do you want to open %s%s [ %s ]?")                                             \
  X(TextureNotRead, "The texture of material [%s] could not be read back, so it was not saved.")                      \
  X(TexturesNotRead, "The textures of %d materials, the first [%s], could not be read back, so they were not saved.") \
  X(GridCellWidth, "Cell width in pixels")                                                                            \
  X(GridCells, "Cells on each side")                                                                                  \
  X(GridTooLarge, "A grid of %d x %d pixels cannot be made.")                                                         \
  X(UnwrapFolder, "Select a folder for the unwrap pictures")                                                          \
  X(OpenFileQuestion, "Open %s?")                                                                                     \
  X(NoOpenGl, "OpenGL could not be started on this display.")                                                         \
  X(NoMultiTexture, "MultiTexture Functions not loaded")                                                              \
  X(BackgroundNotRead, "File [%s] could not be read as a picture.")                                                   \
  X(NoNewerRelease, "No newer release was found: this is version %s.")                                                \
  X(UpdateCheckFailed, "The check for a newer release could not be made: %s.")                                        \
  X(UpdateCheckFailedAt, "The check for a newer release could not be made: %s (%s).")                                 \
  X(UpdateNoAnswer, "the server gave no answer")                                                                      \
  X(UpdateRefused, "the server refused the connection")                                                               \
  X(UpdateUnknownHost, "the server's name could not be found")                                                        \
  X(UpdateSecure, "the secure connection could not be made")                                                          \
  X(UpdateRedirects, "the server redirected the request too many times")                                              \
  X(UpdateTooLarge, "the answer is too large for an update file")                                                     \
  X(UpdateNotWebAddress, "it is not a web address")                                                                   \
  X(UpdateStatus, "the server answered %d instead of the file")                                                       \
  X(UpdateNotStored, "the answer could not be stored on this computer")                                               \
  X(UpdateCancelled, "the check was stopped")                                                                         \
  X(UpdateExchangeFailed, "the exchange with the server failed")                                                      \
  X(UpdateInfoSaved, "File [%s] saved successfully.")                                                                 \
  X(NewVersion, "There is a new version.")                                                                            \
  X(DownloadNewVersion, "Download new version \"%s\"?")                                                               \
  X(StageDrawing, "Drawing %d x %d")                                                                                  \
  X(StageWriting, "Writing %s")                                                                                       \
  X(StageWritingTextures, "Writing the textures (%d of %d)")                                                          \
  X(StageDrawingGrid, "Drawing the grid")                                                                             \
  X(StageUnwrappingSide, "Unwrapping the %s side")                                                                    \
  X(StageUnwrappingModel, "Unwrapping the model")                                                                     \
  X(UnwrapSideLeft, "Left")                                                                                           \
  X(UnwrapSideRight, "Right")                                                                                         \
  X(UnwrapSideFront, "Front")                                                                                         \
  X(UnwrapSideBack, "Back")                                                                                           \
  X(UnwrapSideBottom, "Bottom")                                                                                       \
  X(UnwrapSideTop, "Top")                                                                                             \
  X(StageReleasing, "Releasing %d models")                                                                            \
  X(StageReading, "Reading %s")                                                                                       \
  X(StageCropping, "Cropping the picture")                                                                            \
  X(StageFraming, "Framing the picture")                                                                              \
  X(StageInverting, "Inverting the picture")                                                                          \
  X(StageBlurring, "Blurring the picture")                                                                            \
  X(StageReducing, "Reducing the colours")                                                                            \
  X(StageCroppingTexture, "Cropping the texture")                                                                     \
  X(StageBuildingRelief, "Building the relief")                                                                       \
  X(DoneExport, "Export %s")                                                                                          \
  X(FailedExport, "Export %s failed")                                                                                 \
  X(DoneExportTextures, "Export %d textures")                                                                         \
  X(CancelledExportGrid, "Export grid cancelled")                                                                     \
  X(FailedExportGrid, "Export grid failed")                                                                           \
  X(DoneExportUnwrap, "Export %d unwrap pictures")                                                                    \
  X(DoneLoad, "Load %s")                                                                                              \
  X(FailedLoad, "Load %s failed")                                                                                     \
  X(DoneSave, "Save %s")                                                                                              \
  X(FailedSave, "Save %s failed")                                                                                     \
  X(DoneRelief, "Relief of %s")                                                                                       \
  X(FailedRelief, "Relief of %s failed")                                                                              \
  X(StageDrawingView, "Drawing the view")                                                                             \
  X(ModelFilesType, "Supported Model Files")                                                                          \
  X(PictureFilesType, "All supported pictures")                                                                       \
  X(RasterFilesType, "All Raster File")                                                                               \
  X(AllFilesType, "All files (*.*)")                                                                                  \
  X(AllType, "All(*.*)")                                                                                              \
  X(SmfFileType, "SMF File(*.SMF)")                                                                                   \
  X(BinaryStlType, "Binary STL (*.STL)")                                                                              \
  X(AsciiStlType, "ASCII STL (*.STL)")                                                                                \
  X(PictureKindBitmaps, "Bitmaps")                                                                                    \
  X(PictureKindIcons, "Icons")                                                                                        \
  X(PictureKindCursors, "Cursors")                                                                                    \
  X(PictureKindJpeg, "JPEG Image File")                                                                               \
  X(PictureKindPng, "Portable Network Graphics")                                                                      \
  X(PictureKindTiff, "TIFF Image")                                                                                    \
  X(PictureKindTarga, "Truevision Targa")                                                                             \
  X(PictureKindPcx, "ZSoft Paintbrush")                                                                               \
  X(PictureKindPnm, "Portable Any Map")                                                                               \
  X(PictureKindPbm, "Portable Bitmap")                                                                                \
  X(PictureKindPgm, "Portable Graymap")                                                                               \
  X(PictureKindPpm, "Portable Pixmap")                                                                                \
  X(PictureKindSgi, "SGI Image")                                                                                      \
  X(PictureKindPsd, "Photoshop Image")                                                                                \
  X(PictureKindPcd, "Kodak Photo CD")                                                                                 \
  X(PictureKindRla, "Wavefront RLA")                                                                                  \
  X(PictureKindCut, "Dr. Halo CUT")                                                                                   \
  X(PictureKindCel, "Autodesk Animator")                                                                              \
  X(PictureKindPsp, "Paint Shop Pro")                                                                                 \
  X(PictureKindEps, "Encapsulated PostScript")                                                                        \
  X(PictureKindWmf, "Metafiles")                                                                                      \
  X(PictureKindEmf, "Enhanced Metafiles")                                                                             \
  X(PictureKindGif, "GIF Image")                                                                                      \
  X(PictureKindRle, "Run-length text pictures")                                                                       \
  X(PictureKindRlex, "Run-length pictures")                                                                           \
  X(PictureKindMvi, "MVI run-length pictures")                                                                        \
  X(PictureSaveBmp, "Windows Bitmap(*.bmp)")                                                                          \
  X(PictureSaveJpg, "JPEG(*.jpg)")                                                                                    \
  X(PictureSaveGif, "GIF(*.gif)")                                                                                     \
  X(PictureSavePng, "PNG(*.png)")                                                                                     \
  X(CursorPointUnknown, "WorldToCanvas() error")                                                                      \
  X(AxisNameTitle, "Set Axis Name")                                                                                   \
  X(AxisXPrompt, "Axis X")                                                                                            \
  X(AxisYPrompt, "Axis Y")                                                                                            \
  X(AxisZPrompt, "Axis Z")                                                                                            \
  X(PageNotFound, "File [%s] not found.")                                                                             \
  X(AboutWhat, "Shows 3D models and turns pictures into relief models.")                                              \
  X(AboutCopyright, "Copyright (C) %s, 2008-%d")                                                                      \
  X(AboutMail, "E-mail: %s")                                                                                          \
  X(AboutWeb, "Web: %s")                                                                                              \
  X(AboutNotSet, "(not set)")                                                                                         \
  X(UsageTitle, "How to use it:")                                                                                     \
  X(UsageView,                                                                                                        \
    "Drag with the left mouse button to turn the view, with the right one to slide it, and turn the wheel to "        \
    "move in and out; choose a pick mode on the settings panel to pick models and faces.")                            \
  X(UsageFiles,                                                                                                       \
    "File > Open reads 3DS, OBJ, MD2, SMF, STL, CSV and C-source models, or a picture, which becomes a relief. "      \
    "File > Import > Raster Image takes a photo through the Image Process dialog (crop, blur, invert, black and "     \
    "white, grey levels or colours) and asks the relief's width, height and base in centimetres. Save writes the "    \
    "scene in any of the model formats; File > Export writes the view or every texture as pictures.")                 \
  X(UsageKeys, "Help > Shortcut List shows the keys.")                                                                \
  X(MailNoXdgEmail,                                                                                                   \
    "No mail program could be started: xdg-email, which hands a mail to the mail program, is not installed (it "      \
    "comes with the package xdg-utils).")                                                                             \
  X(MailNoMailProgram,                                                                                                \
    "No mail program could be started: xdg-email found no mail program to hand the mail to, or could not start "      \
    "it.")                                                                                                            \
  X(MailWriteTo, "Please write to %s.")                                                                               \
  X(MailWriteToAttach, "Please write to %s and attach the settings file %s.")                                         \
  X(ShortcutsTitle, "Keys and mouse of the view:")                                                                    \
  X(KeyEsc, "Esc")                                                                                                    \
  X(KeyEscDoes, "Leave the pick mode, drop the picked model and face, leave developer mode")                          \
  X(KeySpace, "Space")                                                                                                \
  X(KeySpaceDoes, "Start or stop turning the view")                                                                   \
  X(KeyLeft, "Left")                                                                                                  \
  X(KeyLeftDoes, "Move the view left")                                                                                \
  X(KeyRight, "Right")                                                                                                \
  X(KeyRightDoes, "Move the view right")                                                                              \
  X(KeyUp, "Up")                                                                                                      \
  X(KeyUpDoes, "Move the eye in")                                                                                     \
  X(KeyDown, "Down")                                                                                                  \
  X(KeyDownDoes, "Move the eye out")                                                                                  \
  X(KeyPageUp, "Page Up")                                                                                             \
  X(KeyPageUpDoes, "Move the view up")                                                                                \
  X(KeyPageDown, "Page Down")                                                                                         \
  X(KeyPageDownDoes, "Move the view down")                                                                            \
  X(MouseLeftDrag, "Left drag")                                                                                       \
  X(MouseLeftDragDoes, "Turn the view (with Shift up and down only, with Ctrl sideways only)")                        \
  X(MouseRightDrag, "Right drag")                                                                                     \
  X(MouseRightDragDoes,                                                                                               \
    "Slide the view over the ground (with Shift up and down, with Alt across the X-Y plane, with Ctrl across the "    \
    "Y-Z plane)")                                                                                                     \
  X(MouseMiddleDrag, "Middle drag, wheel")                                                                            \
  X(MouseMiddleDragDoes, "Move the eye in and out")                                                                   \
  X(MouseLeftClick, "Left click")                                                                                     \
  X(MouseLeftClickDoes, "Pick a model or a face (choose the pick mode on the left)")                                  \
  X(UpdateUrl, "Url : \"%s\"")                                                                                        \
  X(UpdateLocal, "Local : \"%s\"")                                                                                    \
  X(UpdateUrlVersion, "Url Version = %s")                                                                             \
  X(UpdateDateTime, "DateTime = %s")                                                                                  \
  X(UpdateLocalVersion, "Local Version = %s")

// The window's messages, then the words a failed model save is told in (modelio/ModelSaveFailure.h),
// then why no relief was made (model/ReliefRefusal.h), keyed "Relief" and the fault's name.
#define RV_RELIEF_MESSAGE_ID(aFault, aEnglish) Relief##aFault,
// Numbers the messages from 0 without gaps: Confirm is 0, ReleaseModels 1, OpenModelTitle 2. The
// number is the row in MainFormMessages, so no enumerator may be given a value of its own. A row
// added in the middle moves the later ids and the table together, which is harmless within one
// build, but a number stored elsewhere would then mean another message. Keys must be valid
// identifiers and differ across all three lists, since a repeated one does not compile. The 16-bit
// type leaves room for 65536 messages.
enum class TMsg : uint16_t {
// Takes only the key of each row and adds a comma, so X(Confirm, "Confirm") becomes the enumerator
// Confirm. The English is dropped here and picked up by the table's own row macro, which also
// turns the key into a string. Commas inside a text do no harm, because a string literal counts as
// one macro argument. The macro is undefined again after use, so files that include this header do
// not inherit it.
#define RV_MESSAGE_ID(aKey, aEnglish) aKey,
  // The three lists must stand in the same order here as in the table built by MainFormMessages.
  // Were two of them swapped in one place only, everything would still compile, but ids would
  // fetch texts of other messages. A further list has to be added in both places, at the same
  // position. The refusals use their own macro because their keys get the prefix "Relief"; the
  // table builds its key strings with the same prefix, so the id and the key in the language files
  // stay alike.
  RV_MAIN_FORM_MESSAGES(RV_MESSAGE_ID) RV_MODEL_SAVE_WORDS(RV_MESSAGE_ID) RV_RELIEF_REFUSALS(RV_RELIEF_MESSAGE_ID)
#undef RV_MESSAGE_ID
};
#undef RV_RELIEF_MESSAGE_ID

// Every message in TMsg's order.
const std::vector<TMessageText>& MainFormMessages();
// The message in the window's language.
std::string Msg(TMsg aId);
// Whether the window's language has words of its own for aId, not its English.
bool Translated(TMsg aId);
// A library's English name for something the window shows (a file type, a picture kind) in the window's
// language: the message among aIds whose English it is; the name itself when none is.
std::string MsgOfEnglish(const std::string& aEnglish, std::initializer_list<TMsg> aIds);
