// Sections: module state and helpers; the check; web files; pages; developer tool; settings.
#include "app/UpdateManage.h"

#include <array>
#include <cstdlib>
#include <exception>
#include <filesystem>

#include "app/MainFormMessages.h"
#include "platform/AtomicFile.h"
#include "platform/Clock.h"
#include "platform/Errors.h"
#include "platform/Format.h"
#include "platform/FreeDesktop.h"
#include "platform/IniFile.h"
#include "platform/Launcher.h"
#include "platform/ProcessInfo.h"
#include "platform/StringList.h"
#include "platform/SysUtils.h"
#include "platform/UiServices.h"
#include "utility/CrsFileManage.h"
#include "utility/MscUtility.h"
#include "utility/WinFileManage.h"

// Finds out over HTTP whether a newer release of the running program exists, asks the user about
// it, and opens its download address in the browser if they agree. The base address from the
// settings file leads to a small ini file on the web, which is fetched to the user's data folder,
// read, and compared with the running version. FetchUpdateCheck does the network part and returns
// a plain result; AnswerUpdateCheck then does the talking, and it alone stores the address that
// OpenAdvertisedPages reads. An empty or non-http base address turns the whole check off. The
// developer tool near the end writes the same ini layout that the check reads, so the two must
// change together.
TUpdateManager* UpdateManager = nullptr;

// ============================================================================ helpers

namespace {

// These section names are shared by ReadUpdateInfoFile and Update_NewVersionInfoFile. Changing one
// here also changes what is looked up in info files already published under the old name.
constexpr const char* kWin32Section = "Win32 Update Info";
constexpr const char* kAndroidSection = "Android Update Info";
constexpr const char* kFeaturesSection = "New Features";
constexpr const char* kAdvWebsSection = "Adv Webs";
// Both limits are inclusive and counting starts at 0, so Feature0 to Feature20 gives 21 possible
// keys and AdvWeb0 to AdvWeb10 gives 11.
constexpr int32_t kLastFeature = 20;
constexpr int32_t kLastAdvWeb = 10;
// Get_ProjectPath takes a folder holding either of these files as the project folder.
constexpr std::array<const char*, 2> kProjectFileNames = {"CMakeLists.txt", "CMakePresets.json"};
// The first three lines of a release's features, as ReadUpdateInfoFile lists them in English (a worker
// thread reads the file); the question words them again in the window's language.
struct TInfoLine {
  // The same text is written in front of the value by ReadUpdateInfoFile and stripped again by
  // FeatureLine, so it has to stay in one language and match exactly.
  const char* Label;
  TMsg Words;
};
// The order must match the values array in ReadUpdateInfoFile, which pairs label and value by
// index.
constexpr std::array<TInfoLine, 3> kInfoLines = {{{"Url Version = ", TMsg::UpdateUrlVersion},
                                                  {"DateTime = ", TMsg::UpdateDateTime},
                                                  {"Local Version = ", TMsg::UpdateLocalVersion}}};

// Line aIndex of a release's features in the window's language.
std::string FeatureLine(const std::vector<std::string>& aFeatures, std::size_t aIndex) {
  // The caller must pass an index inside the list; there is no range check here.
  const std::string& line = aFeatures[aIndex];
  if (aIndex >= kInfoLines.size()) return line;
  const std::string label = kInfoLines[aIndex].Label;
  // rfind with position 0 is a prefix test. A line at one of the first three places that lacks its
  // label is shown unchanged.
  if (line.rfind(label, 0) != 0) return line;
  return Format(Msg(kInfoLines[aIndex].Words), {line.substr(label.size())});
}

// Whether aWeb is greater than aLocal, compared part by part (1.1.0.0 is greater than 1.0.10.0). A text
// that is not digits and dots (or a part beyond 32 bits) is never greater.
bool VersionGreater(const std::string& aWeb, const std::string& aLocal) {
  // Without the file manager no comparison is possible, so the answer is the one that offers no
  // release.
  if (WinFileManager == nullptr) return false;
  try {
    return WinFileManager->Version_A_GreaterThan_B(aWeb, aLocal);
  } catch (const EConvertError&) {
    return false;
  }
}

// Copies the lines into a plain vector, so that the result of a check does not depend on the
// string list it was read from.
std::vector<std::string> ToVector(const TStringList& aList) {
  std::vector<std::string> out;
  out.reserve(static_cast<std::size_t>(aList.Count()));
  for (int32_t i = 0; i < aList.Count(); ++i) out.push_back(aList[i]);
  return out;
}

std::string TimeStamp() {
  int32_t year, month, day, hour, minute, second, msec;
  DecodeDateTime(Now(), year, month, day, hour, minute, second, msec);
  // Zero padding keeps the width fixed: minute 7 prints as 07. Seconds and milliseconds are
  // decoded only because the call fills them in.
  return Format("%.4d/%.2d/%.2d - %.2d:%.2d", {year, month, day, hour, minute});
}

// Notes in aFailure (when given) why the exchange with aUrl gave no file.
void NoteFailure(TUpdateCheckFailure* aFailure, const std::string& aUrl, const THttpResponse& aResponse) {
  if (aFailure == nullptr) return;
  *aFailure = TUpdateCheckFailure{};
  // The record was blanked first, so a NotStored mark from an earlier exchange does not survive. A
  // caller that wants to set NotStored must therefore do it after this function.
  aFailure->Url = aUrl;
  aFailure->Fault = aResponse.Fault;
  aFailure->StatusCode = aResponse.StatusCode;
}

// Writes aValue unless the key already holds one.
void WriteStringWhenAbsent(TIniFile& aIni, const char* aSection, const std::string& aKey, const std::string& aValue) {
  if (!aIni.ValueExists(aSection, aKey)) aIni.WriteString(aSection, aKey, aValue);
}

}  // namespace

void UpdateManageStartup() { UpdateManager = TUpdateManager::Create(); }

void UpdateManageShutdown() {
  // Shutdown may run without a startup having made the manager.
  if (UpdateManager != nullptr) UpdateManager->Free();
}

void TUpdateManager::CreateObjects() {
  FDummyStrings = std::make_unique<TStringList>();
  // CrsFileManager has to exist by now for its version to be used; otherwise, or if it gives an
  // empty text, AppFileVersion stands in. The result feeds the comparison, the "Local Version"
  // line, the user agent and the developer tool's file.
  FRunningVersion = CrsFileManager != nullptr ? CrsFileManager->GetAppVersion_Major_Minor_Release_Build() : "";
  if (FRunningVersion.empty()) FRunningVersion = AppFileVersion;
}

void TUpdateManager::LoadIniSettings() {
  // The program's one settings file, wherever it lives (beside the program or in the user's folder).
  try {
    const std::unique_ptr<TIniFile> ini = ReadProgramSettings();
    // A missing key reads as an empty address, which leaves the check off. Going through
    // SetMakerBaseAddress gives the address the closing slash that the other methods rely on.
    if (ini) SetMakerBaseAddress(ini->ReadString(MakerWebSection, MakerWebKey, ""));
  } catch (const std::exception&) {
    // An unreadable settings file leaves the check off.
  }
}

void TUpdateManager::ReleaseObjects() { FDummyStrings.reset(); }

// ============================================================================ the check

void TUpdateManager::Check_UpdateVersion() {
  // Leaves before any request is made when no usable web address is set.
  if (UpdateInfoRootUrl().empty()) return;
  // Clients made by Client watch one shared cancel flag, so a cancellation of an earlier check
  // must not carry over. FetchUpdateCheck does not do this itself; code that calls it directly has
  // to.
  SetRequestsCancelled(false);
  try {
    AnswerUpdateCheck(FetchUpdateCheck());
  } catch (const std::exception&) {
    // The check is a courtesy: a failure of the browser or the question ends it quietly.
  }
}

// Asks nothing of the user and changes no member, leaving both to AnswerUpdateCheck. Exceptions
// derived from std::exception do not leave it; they become a failure in the result.
TUpdateCheckResult TUpdateManager::FetchUpdateCheck() {
  TUpdateCheckResult result;
  try {
    TStringList features, webs;
    result.HasNewRelease =
        FindNewRelease(ExecutableFileName(), result.LocalNewVersionAppFn, result.NewVersionAppUrl, &features, &webs,
                       UpdateInfoRootUrl(), false, result.InfoRead, result.Failure);
    result.Features = ToVector(features);
    result.AdvertizeWebs = ToVector(webs);
  } catch (const std::exception&) {
    // Starts again from a blank result, so half-filled fields are not taken for an answer. The
    // failure then has no address, and CheckFailedSentence uses its wording without one.
    result = TUpdateCheckResult{};
    result.Failure.Fault = THttpFault::Other;
  }
  return result;
}

std::string TUpdateManager::CheckFailedSentence(const TUpdateCheckFailure& aFailure) {
  std::string reason;
  // NotStored is tested before the fault because the exchange itself succeeded then, and the fault
  // would say nothing about the disk.
  if (aFailure.NotStored) {
    reason = Msg(TMsg::UpdateNotStored);
  } else {
    // There is no default branch, so a fault added to the enum needs its own case here or the
    // reason stays empty.
    switch (aFailure.Fault) {
      case THttpFault::None:
        // No transport fault can still mean a refusal by the server: status 404 gives the sentence
        // with the number, while status 0 or 200 gives the general one.
        reason = aFailure.StatusCode != 0 && aFailure.StatusCode != 200
                     ? Format(Msg(TMsg::UpdateStatus), {int64_t{aFailure.StatusCode}})
                     : Msg(TMsg::UpdateExchangeFailed);
        break;
      case THttpFault::NotHttp: reason = Msg(TMsg::UpdateNotWebAddress); break;
      case THttpFault::UnknownHost: reason = Msg(TMsg::UpdateUnknownHost); break;
      case THttpFault::Refused: reason = Msg(TMsg::UpdateRefused); break;
      case THttpFault::NoAnswer: reason = Msg(TMsg::UpdateNoAnswer); break;
      case THttpFault::Secure: reason = Msg(TMsg::UpdateSecure); break;
      case THttpFault::Redirects: reason = Msg(TMsg::UpdateRedirects); break;
      case THttpFault::TooLarge: reason = Msg(TMsg::UpdateTooLarge); break;
      case THttpFault::Cancelled: reason = Msg(TMsg::UpdateCancelled); break;
      case THttpFault::Other: reason = Msg(TMsg::UpdateExchangeFailed); break;
    }
  }
  if (aFailure.Url.empty()) return Format(Msg(TMsg::UpdateCheckFailed), {reason});
  return Format(Msg(TMsg::UpdateCheckFailedAt), {reason, aFailure.Url});
}

void TUpdateManager::AnswerUpdateCheck(const TUpdateCheckResult& aResult) {
  // Cleared before anything else, so that without a new release no address from an earlier check
  // is left for OpenAdvertisedPages to open.
  FNewVersionAppUrlName.clear();
  for (const std::string& web : aResult.AdvertizeWebs) FDummyStrings->Add(web);
  if (!aResult.HasNewRelease) return;
  // The fixed first line keeps the box in plain text whatever the file's lines hold.
  std::string text = Msg(TMsg::NewVersion) + "\n";
  text += Format(Msg(TMsg::UpdateUrl), {aResult.NewVersionAppUrl}) + "\n";
  text += Format(Msg(TMsg::UpdateLocal), {aResult.LocalNewVersionAppFn}) + "\n";
  for (std::size_t i = 0; i < aResult.Features.size(); ++i) {
    std::string line = FeatureLine(aResult.Features, i);
    // Cut in place: GCC 12 wrongly warns of a copy past the end of substr's temporary (-Warray-bounds).
    if (line.size() > MaxFeatureLength) line.replace(MaxFeatureLength, std::string::npos, "...");
    text += Format("%d : %s%s", {static_cast<int64_t>(i + 1), line, std::string("\n")});
  }
  // Must be set before OpenAdvertisedPages below, which reads the address from this member and not
  // from a parameter.
  FNewVersionAppUrlName = aResult.NewVersionAppUrl;
  text += '\n';
  text += Format(Msg(TMsg::DownloadNewVersion), {ProgramName()});
  // Yes becomes mode 1, which opens the address; No becomes mode 2, which opens nothing.
  OpenAdvertisedPages(UiServices().AskYesNo(Msg(TMsg::Confirm), text) ? 1 : 2);
}

bool TUpdateManager::Has_NewReleaseVersion(std::string& localNewVersionAppFn, std::string& newVersionAppUrl,
                                           TStringList* sFeaturesLst, TStringList* advertizeWebs,
                                           bool blDownloadNewAppToLocal) {
  // Checks for the running program itself; the overload below takes the program name from the
  // caller, and both end in FindNewRelease.
  return Has_NewReleaseVersion(ExecutableFileName(), localNewVersionAppFn, newVersionAppUrl, sFeaturesLst,
                               advertizeWebs, blDownloadNewAppToLocal);
}

bool TUpdateManager::Has_NewReleaseVersion(const std::string& exeName, std::string& localNewVersionAppFn,
                                           std::string& newVersionAppUrl, TStringList* sFeaturesLst,
                                           TStringList* advertizeWebs, bool blDownloadNewAppToLocal) {
  return Has_NewReleaseVersion0(exeName, localNewVersionAppFn, newVersionAppUrl, sFeaturesLst, advertizeWebs,
                                UpdateInfoRootUrl(), blDownloadNewAppToLocal);
}

bool TUpdateManager::Has_NewReleaseVersion0(const std::string& exeName, std::string& localNewVersionAppFn,
                                            std::string& newVersionAppUrl, TStringList* sFeaturesLst,
                                            TStringList* advertizeWebs, const std::string& updateInfoRootUrl,
                                            bool blDownloadNewAppToLocal) {
  // Callers of this form learn only yes or no; whether the info file was read, and why a check
  // failed, is dropped.
  bool infoRead = false;
  TUpdateCheckFailure failure;
  return FindNewRelease(exeName, localNewVersionAppFn, newVersionAppUrl, sFeaturesLst, advertizeWebs, updateInfoRootUrl,
                        blDownloadNewAppToLocal, infoRead, failure);
}

bool TUpdateManager::FindNewRelease(const std::string& exeName, std::string& localNewVersionAppFn,
                                    std::string& newVersionAppUrl, TStringList* sFeaturesLst,
                                    TStringList* advertizeWebs, const std::string& updateInfoRootUrl,
                                    bool blDownloadNewAppToLocal, bool& aInfoRead, TUpdateCheckFailure& aFailure) {
  // The outputs are reset before the first exit, so a false return does not leave values from an
  // earlier call in them.
  localNewVersionAppFn.clear();
  newVersionAppUrl.clear();
  aInfoRead = false;
  aFailure = TUpdateCheckFailure{};
  if (exeName.empty() || updateInfoRootUrl.empty()) return false;
  // The info file is named after the program: for an executable "Tool.exe" it is "Tool" plus
  // InfoFileSuffix, directly under the root address. The root must therefore end in a slash.
  const std::string infoUrl = updateInfoRootUrl + ChangeFileExt(ExtractFileName(exeName), InfoFileSuffix);
  std::string localInfo;
  if (!Get_UrlFile(infoUrl, localInfo, &aFailure)) return false;
  bool newer = false;
  std::string releaseUrl;
  // Kept apart from aFailure because ReadUpdateInfoFile asks the download address even when the
  // release is not newer. In that case its failure is dropped, and an up-to-date program reports
  // no fault.
  TUpdateCheckFailure release;
  const bool answers = ReadUpdateInfoFile(localInfo, newer, sFeaturesLst, advertizeWebs, releaseUrl, &release);
  // Set once the info file has been fetched, whatever follows. It lets the caller tell "no newer
  // release" from "could not find out".
  aInfoRead = true;
  if (!newer) return false;
  // A newer release whose file does not answer is no answer to the check either.
  if (!answers) {
    aFailure = release;
    return false;
  }
  newVersionAppUrl = releaseUrl;
  const std::string releaseName = UrlFileName(releaseUrl);
  // An address that ends in a slash has no file name; the local name then stays empty and a
  // download is refused below.
  if (!releaseName.empty()) localNewVersionAppFn = LocalAppDataFolder() + releaseName;
  if (!blDownloadNewAppToLocal) return !newVersionAppUrl.empty();
  // Only a download about to happen replaces a local file; the address alone never deletes one.
  if (localNewVersionAppFn.empty()) return false;
  // Get_UrlFile replaces localNewVersionAppFn with its own choice of name, which carries
  // DownloadSuffix instead of the extension in the address.
  return Get_UrlFile(newVersionAppUrl, localNewVersionAppFn);
}

// Two separate answers come back: blNewer tells whether the version is greater, the return value
// whether the download address responds. The features list is cleared first, while addresses are
// added to whatever advertizeWebs already holds.
bool TUpdateManager::ReadUpdateInfoFile(const std::string& aFileName, bool& blNewer, TStringList* sFeaturesLst,
                                        TStringList* advertizeWebs, std::string& sDownloadUrl,
                                        TUpdateCheckFailure* aFailure) {
  blNewer = false;
  sDownloadUrl.clear();
  if (sFeaturesLst != nullptr) sFeaturesLst->Clear();
  if (!FileExists(aFileName)) return false;
  TIniFile ini(aFileName);
  // A file without a version counts as version 0.
  const std::string webVersion = Trim(ini.ReadString(kWin32Section, "Version", "0"));
  const std::string dateTime = ini.ReadString(kWin32Section, "DateTime", "");
  sDownloadUrl = Trim(ini.ReadString(kWin32Section, "DownloadUrl", ""));
  if (sFeaturesLst != nullptr) {
    // Same order as kInfoLines. These three lines are added even when a value is empty, which
    // keeps them at indexes 0 to 2 where FeatureLine expects them.
    const std::string values[] = {webVersion, dateTime, FRunningVersion};
    for (std::size_t i = 0; i < kInfoLines.size(); ++i) sFeaturesLst->Add(kInfoLines[i].Label + values[i]);
    for (int32_t i = 0; i <= kLastFeature; ++i) {
      const std::string feature = ini.ReadString(kFeaturesSection, Format("Feature%d", {i}), "");
      // Gaps in the numbering are skipped, not treated as the end: with only Feature0 and Feature3
      // present, both are listed.
      if (!feature.empty()) sFeaturesLst->Add(feature);
    }
  }
  if (advertizeWebs != nullptr) {
    for (int32_t i = 0; i <= kLastAdvWeb; ++i) {
      const std::string web = ini.ReadString(kAdvWebsSection, Format("AdvWeb%d", {i}), "");
      if (!web.empty()) advertizeWebs->Add(web);
    }
  }
  blNewer = VersionGreater(webVersion, FRunningVersion);
  // Only a release whose file answers is reported (and only http or https files are asked).
  return Is_UrlFileExists(sDownloadUrl, aFailure);
}

// ============================================================================ web files

THttpClient TUpdateManager::Client(uint64_t aMaxBodyBytes) const {
  // Works on a copy, so the limits and agent of one request do not change the shared options.
  THttpOptions options = FHttpOptions;
  options.UserAgent = UserAgent();
  options.MaxBodyBytes = aMaxBodyBytes;
  // The client gets a pointer to the manager's own flag, which is how a running request can be
  // cancelled from outside. The manager has to outlive the clients it makes.
  options.Cancel = &FCancelRequests;
  return THttpClient(options);
}

std::string TUpdateManager::UrlFileName(const std::string& aUrl) {
  std::string path = Trim(aUrl);
  // Cuts off query and fragment before looking for the last slash, since either may contain
  // slashes. "dir/Tool.rar?from=a/b" gives "Tool.rar"; with neither present, find_first_of gives
  // npos and the whole text stays.
  path = path.substr(0, path.find_first_of("?#"));
  const std::size_t slash = path.rfind('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  // The name is going to be appended to a local folder, and these two would mean that folder or
  // its parent.
  if (name.empty() || name == "." || name == "..") return {};
  return name;
}

std::string TUpdateManager::LocalDownloadFileName(const std::string& aUrl) {
  const std::string name = UrlFileName(aUrl);
  // The extension is replaced, not extended, so "Tool.rar" and "Tool.zip" map to the same local
  // file and the later download replaces the earlier.
  return name.empty() ? std::string() : ChangeFileExt(name, DownloadSuffix);
}

// Fetches into the data folder in the order delete, HEAD, GET, write. localFn is set before the
// transfer, so after a false return it may name a file that is not there; use it only when the
// result is true.
bool TUpdateManager::Get_UrlFile(const std::string& sUrlFn, std::string& localFn, TUpdateCheckFailure* aFailure) {
  const std::string url = Trim(sUrlFn);
  // A ready-made answer for an address without a usable file name, so that NoteFailure can report
  // it like a real exchange.
  THttpResponse notHttp;
  notHttp.Fault = THttpFault::NotHttp;
  const std::string name = LocalDownloadFileName(sUrlFn);
  if (name.empty()) {
    NoteFailure(aFailure, url, notHttp);
    return false;
  }
  localFn = LocalAppDataFolder() + name;
  // An older copy goes first, so a failed download leaves nothing stale to read.
  if (FileExists(localFn)) DeleteFile(localFn);
  const THttpClient client = Client(MaxInfoFileBytes);
  // HEAD goes first, so an address that does not answer properly is given up before a body is
  // transferred.
  if (const THttpResponse head = client.Head(url); !head.Ok()) {
    NoteFailure(aFailure, url, head);
    return false;
  }
  const THttpResponse response = client.Get(url);
  if (!response.Ok()) {
    NoteFailure(aFailure, url, response);
    return false;
  }
  try {
    AtomicWriteFile(localFn, response.Body.data(), response.Body.size());
  } catch (const std::exception&) {
    NoteFailure(aFailure, url, THttpResponse{});
    // Comes after NoteFailure, which would otherwise wipe the mark again.
    if (aFailure != nullptr) aFailure->NotStored = true;
    return false;
  }
  if (FileExists(localFn)) return true;
  NoteFailure(aFailure, url, THttpResponse{});
  if (aFailure != nullptr) aFailure->NotStored = true;
  return false;
}

bool TUpdateManager::Is_UrlFileExists(const std::string& sUrlFn, TUpdateCheckFailure* aFailure) {
  const std::string url = Trim(sUrlFn);
  // Starts out as "not a web address", which is what gets reported if the text fails the test
  // below and no request is made. A real answer overwrites it.
  THttpResponse head;
  head.Fault = THttpFault::NotHttp;
  if (sUrlFn.find('.') != std::string::npos && sUrlFn.find('/') != std::string::npos && IsHttpUrl(url)) {
    // Only the headers matter here, and a HEAD answer carries no body, so the body limit can be 0.
    head = Client(0).Head(url);
    if (head.Ok()) return true;
  }
  NoteFailure(aFailure, url, head);
  return false;
}

bool TUpdateManager::Is_UrlExists(const std::string& sUrl) { return Is_UrlFileExists(sUrl); }

// Unlike Get_UrlFile, this keeps the extension from the address and sets localImgFn only on
// success. A failed load leaves the caller's old value alone.
bool TUpdateManager::LoadImage_FromUrl(const std::string& sUrlFn, std::string& localImgFn) {
  if (sUrlFn.find('.') == std::string::npos || sUrlFn.find('/') == std::string::npos) return false;
  const std::string url = Trim(sUrlFn);
  const std::string name = UrlFileName(url);
  if (name.empty() || !IsHttpUrl(url)) return false;
  const THttpClient client = Client(MaxImageBytes);
  const THttpResponse head = client.Head(url);
  // A content type can carry parameters and any letter case: "Image/JPEG; q=1" becomes
  // "image/jpeg" before the comparison.
  const std::string type = LowerCase(Trim(head.ContentType.substr(0, head.ContentType.find(';'))));
  if (!head.Ok() || (type != "image/gif" && type != "image/jpeg")) return false;
  const THttpResponse response = client.Get(url);
  if (!response.Ok()) return false;
  const std::string fileName = LocalAppDataFolder() + name;
  try {
    AtomicWriteFile(fileName, response.Body.data(), response.Body.size());
  } catch (const std::exception&) {
    return false;
  }
  localImgFn = fileName;
  return true;
}

// ============================================================================ pages

void TUpdateManager::OpenMakerWebPages() {
  for (const std::string& page : MakerWebPages())
    if (IsHttpUrl(page)) Launcher().OpenDocument(page);
}

void TUpdateManager::OpenAdvertisedPages(int32_t mode) {
  // Addresses from a file fetched over the network go nowhere but the browser, and only the one the
  // person agreed to.
  if (mode == 1 && IsHttpUrl(FNewVersionAppUrlName)) Launcher().OpenDocument(FNewVersionAppUrlName);
}

bool TUpdateManager::IsMakerWebPage(const std::string& aUrl) const {
  for (const std::string& page : MakerWebPages())
    if (SameText(page, aUrl)) return true;
  return false;
}

// ============================================================================ developer tool

std::string TUpdateManager::NewVersionInfoFileName() {
  // Built with the same suffix as the address in FindNewRelease, so the file can be published
  // under the name the program will ask for.
  return Get_ProjectPath() + "WebUpdateInfoFile/" +
         ChangeFileExt(ExtractFileName(ExecutableFileName()), InfoFileSuffix);
}

// Safe to repeat
std::string TUpdateManager::Update_NewVersionInfoFile() {
  const std::string fileName = NewVersionInfoFileName();
  if (!ForceDirectories(ExtractFilePath(fileName))) return {};
  const std::string root = UpdateInfoRootUrl();
  const std::string exeFile = ExtractFileName(ExecutableFileName());
  const std::vector<std::string> pages = MakerWebPages();
  const std::string stamp = TimeStamp();
  try {
    TIniFile ini(fileName);
    // Version and date are written on every run, while DownloadUrl and the feature texts are
    // filled in only if missing, so hand-made entries survive. An empty return value means the
    // file could not be written.
    ini.WriteString(kWin32Section, "Version", FRunningVersion);
    ini.WriteString(kWin32Section, "DateTime", stamp);
    WriteStringWhenAbsent(ini, kWin32Section, "DownloadUrl",
                          Format("%s%s", {root, "Release" + ChangeFileExt(exeFile, ".rar")}));
    WriteStringWhenAbsent(ini, kAndroidSection, "Version", "1.0.0");
    ini.WriteString(kAndroidSection, "DateTime", stamp);
    WriteStringWhenAbsent(ini, kAndroidSection, "DownloadUrl", root + ChangeFileExt(exeFile, ".apk"));
    // ReadUpdateInfoFile does not use the two counts; it tries each numbered key up to its limit.
    if (!ini.ValueExists(kFeaturesSection, "FeatureCount")) ini.WriteInteger(kFeaturesSection, "FeatureCount", 5);
    for (int32_t i = 0; i <= 1; ++i)
      WriteStringWhenAbsent(ini, kFeaturesSection, Format("Feature%d", {i}), Format("Feature%d Description.", {i}));
    ini.WriteInteger(kAdvWebsSection, "AdvWebCount", 4);
    const std::string third = FMakerBaseAddress.empty() ? std::string() : FMakerBaseAddress + "hot_news.html";
    // MakerWebPages gives either no page or two, so the size is tested before each index. The
    // array has four entries to match AdvWebCount and the loop below.
    const std::array<std::string, 4> webs = {pages.empty() ? std::string() : pages[0],
                                             pages.size() < 2 ? std::string() : pages[1], third, "Add New here"};
    for (int32_t i = 0; i < 4; ++i)
      WriteStringWhenAbsent(ini, kAdvWebsSection, Format("AdvWeb%d", {i}), webs[static_cast<std::size_t>(i)]);
  } catch (const std::exception&) {
    return {};
  }
  return fileName;
}

// Climbs from the executable's folder and returns the nearest folder that holds a project file,
// with a closing slash. It looks at five folders at most: from "/a/build/bin" it tries that one,
// then "/a/build", then "/a". If none matches, the parent of the current directory is the answer.
std::string TUpdateManager::Get_ProjectPath() {
  namespace fs = std::filesystem;
  // With an error code passed in, a folder that cannot be read counts as no match instead of
  // throwing.
  std::error_code ec;
  std::string result = IncludeTrailingPathDelimiter(fs::weakly_canonical(fs::current_path(ec) / "..", ec).string());
  fs::path folder = fs::path(ExecutableFileName()).parent_path();
  for (int32_t level = 0; level <= 4 && !folder.empty(); ++level) {
    for (const char* project : kProjectFileNames)
      if (fs::is_regular_file(folder / project, ec)) return IncludeTrailingPathDelimiter(folder.string());
    // The root folder is its own parent, so climbing further would only test it again.
    if (folder == folder.parent_path()) break;
    folder = folder.parent_path();
  }
  return result;
}

// ============================================================================ settings

void TUpdateManager::SetMakerBaseAddress(const std::string& aAddress) {
  FMakerBaseAddress = Trim(aAddress);
  // Other methods append names straight to this address, so it must end in a slash: "host/a" is
  // kept as "host/a/". An empty address stays empty, because empty means that none is set.
  if (!FMakerBaseAddress.empty() && FMakerBaseAddress.back() != '/') FMakerBaseAddress += '/';
}

std::vector<std::string> TUpdateManager::MakerWebPages() const {
  if (FMakerBaseAddress.empty()) return {};
  return {FMakerBaseAddress, FMakerBaseAddress + "index_Tools.htm"};
}

std::string TUpdateManager::UpdateInfoRootUrl() const {
  // The empty result is the off switch that Check_UpdateVersion and FindNewRelease test for.
  if (!IsHttpUrl(FMakerBaseAddress)) return {};
  return FMakerBaseAddress + "Tools/";
}

std::string TUpdateManager::ProgramName() const { return ChangeFileExt(ExtractFileName(ExecutableFileName()), ""); }

std::string TUpdateManager::UserAgent() const { return ProgramName() + "/" + FRunningVersion; }

std::string TUpdateManager::LocalAppDataFolder() const {
  // Creates the folder on each call, so callers can write at once, and ends it with a slash, so
  // they can append a bare file name.
  const std::string folder = IncludeTrailingPathDelimiter(XdgDataHome()) + ProgramName() + "/";
  ForceDirectories(folder);
  return folder;
}
