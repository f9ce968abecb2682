/*
 * Holds the message words in four constant arrays and publishes each through a TWordTable, which
 * pairs a pointer to the array with its word count. A caller indexes a table, the index is checked
 * against that count, and the word comes back as a string of its own. The arrays are visible in
 * this file only, so the tables are the way to reach them from elsewhere. Nothing changes after
 * compilation, so there is no start-up step and no order of calls to keep.
 */
#include "utility/MscMessageDefine.h"

#include "platform/Errors.h"

namespace {

// Nine words stand on each full row, so a word's index is 9 * row + column, both from 0: "Enter"
// is in row 3, column 6, giving 33. Inserting a word anywhere but at the end shifts the index of
// every word after it.
constexpr std::string_view kVerbs[] = {
    "Open",       "Save",     "Import",     "Export",  "Add",     "Delete",      "Insert",    "Set",        "Select",
    "UnSelect",   "Clear",    "Release",    "Execute", "Apply",   "Stop",        "Start",     "Extracting", "Analyse",
    "StepRepeat", "Update",   "Rotate",     "Shift",   "MirrorX", "Continue",    "Recognize", "Duplicate",  "Merge",
    "Break",      "Split",    "Convert To", "UnDo",    "ReDo",    "Exit",        "Enter",     "Exist",      "Compress",
    "ReName",     "Begin",    "End",        "Measure", "Remain",  "Compressing", "OverWrite", "Move",       "Allocate",
    "Paint",      "View",     "Sort",       "Reset",   "Create",  "Inspect",     "Flip",      "Print",      "ReStore",
    "Seperate",   "Restrict", "Override",   "Assign",  "Edit",    "Test",        "Missing",   "Discard",    "Spray",
    "Spin",       "Store",    "Find",       "Over",    "Hide",    "Optimize",    "Connect",   "Finish",     "Query",
    "Need",       "Show",     "Calibrate",  "Change",  "Crop",    "Process",     "Check",     "Define",     "Display",
    "Get"};

// Five words to a row here: "PassWord" is in row 6, column 4, so its index is 5 * 6 + 4 = 34.
constexpr std::string_view kNouns[] = {"File",        "Vector",        "Image",         "Data",       "Resolution",
                                       "Sequence",    "Angle",         "Value",         "Format",     "Width",
                                       "Height",      "Tol.",          "Datumn",        "Name",       "Directory",
                                       "Foreground",  "Background",    "Color",         "Layer",      "Polygon Boolean",
                                       "Task",        "Machine",       "Dichotomy",     "Threashold", "Compensation",
                                       "Version",     "Unit",          "Polygon Merge", "Size",       "Text",
                                       "System",      "Memory",        "Path",          "Grouping",   "PassWord",
                                       "Button",      "Result",        "Property",      "Difference", "Space",
                                       "Count",       "Object",        "Alignment",     "Center",     "Date",
                                       "Integer",     "Decimal",       "Symbol",        "Polarity",   "Source",
                                       "Target",      "Level",         "Red",           "Green",      "Blue",
                                       "Work",        "Orientation",   "Scale",         "Net",        "Test Point",
                                       "Position",    "Shape",         "4-Wire",        "Length",     "Segment",
                                       "Radius",      "Diameter",      "Standard",      "Advance",    "Front",
                                       "Back",        "State",         "Error",         "Message",    "Warning",
                                       "Information", "Confirmation",  "Custom",        "String",     "Reference",
                                       "Mode",        "Fixture",       "Grid",          "Density",    "Thickness",
                                       "Type",        "Nc Tool",       "Probe",         "Slop",       "Project",
                                       "Board",       "Fiducial Mark", "Corner",        "Distance",   "Region",
                                       "Defect",      "Paper",         "Edge",          "Item",       "Music",
                                       "Camera",      "Quality",       "Language",      "User",       "Accuracy",
                                       "Cross-Mark",  "Area",          "Spectrum",      "Report"};

// Some entries are phrases or carry a full stop, such as "No more" (19) and "Max." (20); each
// still takes one index.
constexpr std::string_view kAdjectives[] = {
    "New",       "Old",      "Selected", "All",      "Success",   "Fail",      "Same",    "Different", "Correct",
    "InCorrect", "Theory",   "Ready",    "Current",  "Not",       "Supported", "Local",   "World",     "Positive",
    "Negative",  "No more",  "Max.",     "Min.",     "Enough",    "Default",   "Related", "Invalid",   "Other",
    "Big",       "Small",    "Proper",   "Near",     "Valid",     "Empty",     "Radiate", "Random",    "Prior",
    "Next",      "Multiple", "Single",   "Vertical", "Horizontal"};

constexpr std::string_view kAdverbs[] = {"Please",  "Again",   "After", "Before", "Auto", "Manual",     "InSide",
                                         "OutSide", "May",     "Or",    "Has",    "Will", "Only",       "To",
                                         "No",      "Already", "Too",   "by",     "very", "Thoroughly", "At Least"};

// The array sizes come from the initialisers, so a lost word, or a missing comma that joins two
// literals into one, stops the build here. Two swapped words keep the count and pass unnoticed.
static_assert(std::size(kVerbs) == 82 && std::size(kNouns) == 109);
static_assert(std::size(kAdjectives) == 41 && std::size(kAdverbs) == 21);

}  // namespace

std::string TWordTable::operator[](int32_t aIndex) const {
  // Both ends are tested because the index is signed: for the verbs 81 gives "Get", while -1 and
  // 82 throw.
  if (aIndex < 0 || aIndex >= FCount) throw ERangeError();
  // The conversion is spelled out because std::string does not convert implicitly from a
  // string_view. The caller gets a copy it may change without touching the table.
  return std::string(FWords[aIndex]);
}

// With constinit the table is filled in at compile time, so code that runs during static
// initialisation in another source file can already use it. The extern declarations in the header
// give these const objects external linkage.
constinit const TWordTable WordVerbs(kVerbs, static_cast<int32_t>(std::size(kVerbs)));
constinit const TWordTable WordNouns(kNouns, static_cast<int32_t>(std::size(kNouns)));
constinit const TWordTable WordAdjectives(kAdjectives, static_cast<int32_t>(std::size(kAdjectives)));
constinit const TWordTable WordAdverbs(kAdverbs, static_cast<int32_t>(std::size(kAdverbs)));
