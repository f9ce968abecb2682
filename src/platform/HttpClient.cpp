/*
 * Fetches one http or https address through libcurl and packs status, content type, body and
 * failure into a response. Head and Get both go through Request, which turns away a bad address or
 * an already raised cancel flag before it touches curl, then sets up a fresh handle, runs it and
 * reads the results. While curl works, two callbacks share one TTransfer on Request's stack: one
 * gathers the body up to the cap, the other watches the cancel flag.
 */
#include "platform/HttpClient.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace {

constexpr std::size_t kMaxUrlLength = 2048;

// Folds only A to Z of aText, whatever the locale. aPrefix is compared as it stands, so it must be
// lower case and hold at least aLength characters.
bool StartsWithNoCase(const std::string& aText, const char* aPrefix, std::size_t aLength) {
  if (aText.size() < aLength) return false;
  for (std::size_t i = 0; i < aLength; ++i) {
    char c = aText[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != aPrefix[i]) return false;
  }
  return true;
}

// curl_global_init is not thread-safe; the first client runs it once for the process.
void InitCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Body and Cancel are borrowed and must outlive the transfer. TooLarge tells a stop at the cap
// from any other write error.
struct TTransfer {
  std::string* Body;
  uint64_t Limit;
  bool TooLarge = false;
  const std::atomic<bool>* Cancel;
};

// Curl hands over the body in pieces, so the check adds each piece to what is already kept. With a
// limit of 1000 and 900 bytes held, a piece of 100 is appended and a piece of 101 ends the
// transfer with none of it kept.
std::size_t WriteBody(char* aData, std::size_t aSize, std::size_t aCount, void* aUser) {
  auto* transfer = static_cast<TTransfer*>(aUser);
  const std::size_t bytes = aSize * aCount;
  if (transfer->Body->size() + bytes > transfer->Limit) {
    transfer->TooLarge = true;
    return 0;  // curl ends the transfer with a write error
  }
  transfer->Body->append(aData, bytes);
  return bytes;
}

// A non-zero result makes curl stop with CURLE_ABORTED_BY_CALLBACK, which FaultOf turns into
// Cancelled.
int TransferProgress(void* aUser, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  const auto* transfer = static_cast<const TTransfer*>(aUser);
  return transfer->Cancel != nullptr && transfer->Cancel->load() ? 1 : 0;
}

THttpFault FaultOf(CURLcode aCode) {
  switch (aCode) {
    case CURLE_OK: return THttpFault::None;
    // A redirect to a scheme outside the allowed list ends here too, so this fault can also come
    // after a request was sent.
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT: return THttpFault::NotHttp;
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST: return THttpFault::UnknownHost;
    case CURLE_COULDNT_CONNECT: return THttpFault::Refused;
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_GOT_NOTHING:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_PARTIAL_FILE: return THttpFault::NoAnswer;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE: return THttpFault::Secure;
    case CURLE_TOO_MANY_REDIRECTS: return THttpFault::Redirects;
    case CURLE_FILESIZE_EXCEEDED: return THttpFault::TooLarge;
    case CURLE_ABORTED_BY_CALLBACK: return THttpFault::Cancelled;
    default: return THttpFault::Other;
  }
}

struct TCurlDeleter {
  void operator()(CURL* aHandle) const { curl_easy_cleanup(aHandle); }
};

}  // namespace

bool IsHttpUrl(const std::string& aUrl) {
  if (aUrl.size() > kMaxUrlLength) return false;
  std::size_t hostStart;
  if (StartsWithNoCase(aUrl, "http://", 7))
    hostStart = 7;
  else if (StartsWithNoCase(aUrl, "https://", 8))
    hostStart = 8;
  else
    return false;
  if (hostStart >= aUrl.size() || aUrl[hostStart] == '/' || aUrl[hostStart] == '?' || aUrl[hostStart] == '#')
    return false;
  for (const char c : aUrl) {
    // Where char is signed, bytes from 0x80 up are negative and would count as blanks without this
    // cast; with it, UTF-8 bytes pass.
    const auto u = static_cast<unsigned char>(c);
    if (u <= 0x20 || u == 0x7F || c == '\\') return false;
  }
  return true;
}

THttpClient::THttpClient(THttpOptions aOptions) : FOptions(std::move(aOptions)) {}

THttpResponse THttpClient::Head(const std::string& aUrl) const { return Request(aUrl, true); }

THttpResponse THttpClient::Get(const std::string& aUrl) const { return Request(aUrl, false); }

THttpResponse THttpClient::Request(const std::string& aUrl, bool aHead) const {
  THttpResponse response;
  if (!IsHttpUrl(aUrl)) {
    response.Error = "not an http or https address";
    response.Fault = THttpFault::NotHttp;
    return response;
  }
  // A flag raised before the call stops the request without any network traffic.
  if (FOptions.Cancel != nullptr && FOptions.Cancel->load()) {
    response.Error = "cancelled";
    response.Fault = THttpFault::Cancelled;
    return response;
  }
  InitCurlOnce();
  std::unique_ptr<CURL, TCurlDeleter> curl(curl_easy_init());
  if (!curl) {
    response.Error = "the HTTP library could not start";
    response.Fault = THttpFault::Other;
    return response;
  }
  CURL* h = curl.get();
  // Starts empty so that the error branch below can tell whether curl wrote a message of its own.
  char errorText[CURL_ERROR_SIZE] = {};
  TTransfer transfer{&response.Body, FOptions.MaxBodyBytes, false, FOptions.Cancel};

  curl_easy_setopt(h, CURLOPT_URL, aUrl.c_str());
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorText);
  // No signals from a worker thread; the timeouts still hold.
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  // With MaxRedirects at 0 a redirect is not followed and is no error: its own code, such as 302,
  // becomes StatusCode.
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, FOptions.MaxRedirects > 0 ? 1L : 0L);
  curl_easy_setopt(h, CURLOPT_MAXREDIRS, static_cast<long>(FOptions.MaxRedirects));
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(FOptions.ConnectTimeoutMs));
  // This limit spans the whole transfer, connecting and redirects included. Curl takes 0 as no
  // limit.
  curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(FOptions.TimeoutMs));
  // Cookies live in memory for this request and its redirects only.
  curl_easy_setopt(h, CURLOPT_COOKIEFILE, "");
  // The machine's own addresses never go through a proxy.
  curl_easy_setopt(h, CURLOPT_NOPROXY, "localhost,127.0.0.1,::1");
  if (!FOptions.UserAgent.empty()) curl_easy_setopt(h, CURLOPT_USERAGENT, FOptions.UserAgent.c_str());
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, WriteBody);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer);
  // Curl calls the progress function only when this is off; without it the cancel flag would go
  // unseen during the transfer.
  curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, TransferProgress);
  curl_easy_setopt(h, CURLOPT_XFERINFODATA, &transfer);
  if (aHead) {
    curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
  } else {
    // A declared length past the cap fails before any of the body is read.
    curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(FOptions.MaxBodyBytes));
  }

  const CURLcode rc = curl_easy_perform(h);
  long code = 0;
  // Read even after a failure: a body cut off at the cap can leave StatusCode 200 beside an Error,
  // which is why Ok() tests both.
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &code);
  response.StatusCode = static_cast<int32_t>(code);
  const char* contentType = nullptr;
  // The text belongs to the curl handle, so it is copied into the response before the handle is
  // freed.
  if (curl_easy_getinfo(h, CURLINFO_CONTENT_TYPE, &contentType) == CURLE_OK && contentType != nullptr)
    response.ContentType = contentType;
  // The cap can be hit in two ways: WriteBody counted past it, or curl refused the declared
  // length.
  response.TooLarge = transfer.TooLarge || rc == CURLE_FILESIZE_EXCEEDED;
  if (rc != CURLE_OK) {
    response.Error = errorText[0] != '\0' ? errorText : curl_easy_strerror(rc);
    // A body cut off at the cap ends as a write error: it is the cap's.
    response.Fault = response.TooLarge ? THttpFault::TooLarge : FaultOf(rc);
    if (response.TooLarge)
      response.Error = "the answer is larger than " + std::to_string(FOptions.MaxBodyBytes) + " bytes";
    // A failed transfer may have left part of a body; the caller gets all of it or nothing.
    response.Body.clear();
  }
  return response;
}
