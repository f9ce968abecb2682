#pragma once
// Module UpdateManage: the web update check, reached through the one shared instance UpdateManager.
//
// The maker publishes an information file named after the program ("<program>_WebUpdateInfo.ini")
// below its tools address. The check fetches it (HEAD, then GET into the per-user data folder as
// "<program>_WebUpdateInfo_download.ini"), compares the release version in it with the running one
// part by part, and, when the release file answers, asks whether to download it; Yes opens the
// release address in the browser. Nothing else is ever opened: neither the maker's pages nor the
// pages the file advertises.
//
// The maker's base address is a setting ([MscUtility] MakerBaseAddress in the program's settings file,
// ProgramSettingsFileName: beside the program or in the user's folder, shared with the page list of
// MscUtility) and is empty as shipped: then no request is sent
// and nothing is opened. Only http and https addresses are requested or opened. Downloads are capped
// in size and every request has timeouts; no error of the check leaves it.
//
// The check runs in two halves so that a caller can keep the network off its user-interface thread:
// FetchUpdateCheck (requests and files, no person involved) and AnswerUpdateCheck (the question and
// the release page). Check_UpdateVersion runs both in turn.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "math2d/M2dTypeDefine.h"
#include "platform/HttpClient.h"
#include "utility/ServiceTemplate.h"

class TStringList;

// Why a check read no information file, or could not ask for the release the file names.
struct TUpdateCheckFailure {
  THttpFault Fault = THttpFault::None;  // the exchange's own failure
  int32_t StatusCode = 0;               // the server's code where the exchange worked but did not answer 200
  bool NotStored = false;               // the answer came but could not be kept in the data folder
  std::string Url;                      // the address asked; empty while nothing failed
  bool Failed() const { return !Url.empty() || Fault != THttpFault::None || NotStored; }
};

// What one check found.
struct TUpdateCheckResult {
  bool HasNewRelease = false;
  // Whether the information file was read; only such a check knows that no newer release is out.
  bool InfoRead = false;
  TUpdateCheckFailure Failure;
  bool Checked() const { return InfoRead && !Failure.Failed(); }
  std::string NewVersionAppUrl;
  std::string LocalNewVersionAppFn;
  // "Url Version = ...", "DateTime = ...", "Local Version = ..." and the release's feature lines.
  std::vector<std::string> Features;
  // The pages the information file advertises (kept, never opened).
  std::vector<std::string> AdvertizeWebs;
};

class TAbstractUpdateManager {};

class TUpdateManager;
extern TUpdateManager* UpdateManager;

class TUpdateManager : public TAbstractUpdateManager, public TService<TUpdateManager, &UpdateManager> {
  RV_SERVICE(TUpdateManager, UpdateManager)

 public:
  static constexpr const char* UnitName = "ZqWebUtils.UpdateManage";
  static constexpr const char* InfoFileSuffix = "_WebUpdateInfo.ini";
  static constexpr const char* DownloadSuffix = "_download.ini";
  // Information files are a few hundred bytes; anything past this is not one.
  static constexpr uint64_t MaxInfoFileBytes = 64 * 1024;
  static constexpr uint64_t MaxImageBytes = 16 * 1024 * 1024;
  // A feature line longer than this is cut in the question.
  static constexpr std::size_t MaxFeatureLength = 200;

  // ---- The check
  // The whole check: fetch, then the question. Does nothing without a base address.
  void Check_UpdateVersion();
  // The requests and files of the check; safe on a worker thread while nothing changes the
  // settings. Never raises: a failure is no new release, with InfoRead false or Failure saying why.
  TUpdateCheckResult FetchUpdateCheck();
  // Why a check failed, as the window tells the person who asked for it, in the window's language:
  // "The check for a newer release could not be made: <reason> (<address>)."
  static std::string CheckFailedSentence(const TUpdateCheckFailure& aFailure);
  // Records the release address and the advertised pages of aResult; with a new release, asks the
  // question and on Yes opens the release address when it is http or https. Opens nothing otherwise.
  void AnswerUpdateCheck(const TUpdateCheckResult& aResult);

  // The decision for the running program (its file name and the update address).
  bool Has_NewReleaseVersion(std::string& localNewVersionAppFn, std::string& newVersionAppUrl,
                             TStringList* sFeaturesLst, TStringList* advertizeWebs, bool blDownloadNewAppToLocal);
  bool Has_NewReleaseVersion(const std::string& exeName, std::string& localNewVersionAppFn,
                             std::string& newVersionAppUrl, TStringList* sFeaturesLst, TStringList* advertizeWebs,
                             bool blDownloadNewAppToLocal);
  // Fetches <updateInfoRootUrl><exeName's name>_WebUpdateInfo.ini and reads it. True when it names a
  // newer release whose file answers HEAD with 200 (and, with blDownloadNewAppToLocal, when that
  // file was downloaded). False without a request when exeName or the root is empty. The lists
  // (may be null) receive the feature lines and the advertised pages.
  bool Has_NewReleaseVersion0(const std::string& exeName, std::string& localNewVersionAppFn,
                              std::string& newVersionAppUrl, TStringList* sFeaturesLst, TStringList* advertizeWebs,
                              const std::string& updateInfoRootUrl, bool blDownloadNewAppToLocal);
  // Reads a downloaded information file. False when it is missing or its release file does not
  // answer HEAD with 200; blNewer tells whether its version is greater than the running one (a
  // version that is not digits and dots is never greater). Lists may be null.
  bool ReadUpdateInfoFile(const std::string& aFileName, bool& blNewer, TStringList* sFeaturesLst,
                          TStringList* advertizeWebs, std::string& sDownloadUrl,
                          TUpdateCheckFailure* aFailure = nullptr);

  // ---- Web files
  // Downloads aUrl into localFn := the data folder + LocalDownloadFileName(aUrl), deleting an older
  // copy first. True when HEAD and GET answered 200 within the size cap and the file was written;
  // else aFailure (when given) says why.
  bool Get_UrlFile(const std::string& sUrlFn, std::string& localFn, TUpdateCheckFailure* aFailure = nullptr);
  // HEAD answers 200 (false at once for an address that is not http or https); else aFailure (when
  // given) says why.
  bool Is_UrlFileExists(const std::string& sUrlFn, TUpdateCheckFailure* aFailure = nullptr);
  bool Is_UrlExists(const std::string& sUrl);
  // Saves a GIF or JPEG picture (content type "image/gif" or "image/jpeg") into the data folder
  // under the address's last path segment: true with localImgFn := that file; false, localImgFn
  // unchanged, otherwise.
  bool LoadImage_FromUrl(const std::string& sUrlFn, std::string& localImgFn);
  // The local name of a download: the address's last path segment (query and fragment dropped) with
  // its extension replaced by "_download.ini"; "" when the segment is empty, "." or "..".
  static std::string LocalDownloadFileName(const std::string& aUrl);
  // The last path segment of an address (query and fragment dropped); "" for empty, "." or "..".
  static std::string UrlFileName(const std::string& aUrl);

  // ---- Pages
  // Opens the maker's two pages (those that are http or https).
  void OpenMakerWebPages();
  // Mode 1 (the person said Yes) opens the release address of the last check when it is http or
  // https; any other mode opens nothing.
  void OpenAdvertisedPages(int32_t mode);
  bool IsMakerWebPage(const std::string& aUrl) const;

  // ---- Developer tool (an explicit command)
  // Writes or completes NewVersionInfoFileName() for the maker to publish; returns its name, "" when it
  // could not be written.
  std::string Update_NewVersionInfoFile();
  // <project folder>WebUpdateInfoFile/<program>_WebUpdateInfo.ini, whether or not it exists.
  static std::string NewVersionInfoFileName();
  // The nearest of the program's folder and its four parents that holds a project file
  // ("CMakeLists.txt" or "CMakePresets.json"), with '/'; else the parent of the current folder.
  static std::string Get_ProjectPath();

  // ---- Settings and state
  const std::string& MakerBaseAddress() const { return FMakerBaseAddress; }
  // Sets the base address (trimmed; a '/' is added at its end).
  void SetMakerBaseAddress(const std::string& aAddress);
  // The maker's home page and its download page; empty without a base address.
  std::vector<std::string> MakerWebPages() const;
  // The folder of the information files, "<base>Tools/"; "" without a base address or when the base
  // is not http or https.
  std::string UpdateInfoRootUrl() const;
  // Dotted version of the running program (its version marker; "1.0.1.1" without one).
  const std::string& RunningVersion() const { return FRunningVersion; }
  void SetRunningVersion(const std::string& aVersion) { FRunningVersion = aVersion; }
  // "<program>/<version>".
  std::string UserAgent() const;
  // The per-user data folder of the program ($XDG_DATA_HOME/<program>/), created when missing.
  std::string LocalAppDataFolder() const;
  // Timeouts, redirects and the body cap of every request (the user agent and the cancel flag are
  // set per request).
  THttpOptions& HttpOptions() { return FHttpOptions; }
  // Makes running and later requests stop soon (true) or lets them run again (false).
  void SetRequestsCancelled(bool aValue) { FCancelRequests.store(aValue); }

  const std::string& NewVersionAppUrlName() const { return FNewVersionAppUrlName; }
  TStringList* DummyStrings() const { return FDummyStrings.get(); }
  const TRunningProgressProc& OnRunningProgress() const { return FOnRunningProgress; }
  void SetOnRunningProgress(const TRunningProgressProc& aProc) { FOnRunningProgress = aProc; }
  const TOnOutputLogInfoProc& OnOutputLogInfo() const { return FOnOutputLogInfo; }
  void SetOnOutputLogInfo(const TOnOutputLogInfoProc& aProc) { FOnOutputLogInfo = aProc; }

 private:
  TUpdateManager() = default;
  ~TUpdateManager() = default;
  void CreateObjects();
  void LoadIniSettings();
  void ReleaseObjects();

  THttpClient Client(uint64_t aMaxBodyBytes) const;
  // Has_NewReleaseVersion0's work; aInfoRead and aFailure say whether the information file was read,
  // and why the check, or the release the file names, got no answer.
  bool FindNewRelease(const std::string& exeName, std::string& localNewVersionAppFn, std::string& newVersionAppUrl,
                      TStringList* sFeaturesLst, TStringList* advertizeWebs, const std::string& updateInfoRootUrl,
                      bool blDownloadNewAppToLocal, bool& aInfoRead, TUpdateCheckFailure& aFailure);
  std::string ProgramName() const;

  std::string FNewVersionAppUrlName;
  std::unique_ptr<TStringList> FDummyStrings;
  TRunningProgressProc FOnRunningProgress;
  TOnOutputLogInfoProc FOnOutputLogInfo;
  std::string FMakerBaseAddress;
  std::string FRunningVersion;
  THttpOptions FHttpOptions;
  std::atomic<bool> FCancelRequests{false};
};

void UpdateManageStartup();
void UpdateManageShutdown();
