#pragma once
// A small HTTP client for the web update check: HEAD and GET of one address, with a response code,
// the content type and the body. Only http and https addresses are fetched, also along redirects;
// every request has a connect timeout, a total timeout and a cap on the body it keeps, so a slow or
// hostile server can neither hang the caller nor fill its memory. libcurl does the work; nothing of it
// shows here.
#include <atomic>
#include <cstdint>
#include <string>

// Whether aUrl is an absolute http or https address with a host, at most 2048 bytes long and free of
// blanks and control characters: the only addresses this program requests or hands to a browser.
bool IsHttpUrl(const std::string& aUrl);

struct THttpOptions {
  std::string UserAgent;
  int32_t MaxRedirects = 3;
  int32_t ConnectTimeoutMs = 5000;
  int32_t TimeoutMs = 15000;
  // A GET whose body would pass this many bytes fails with TooLarge set.
  uint64_t MaxBodyBytes = 1 << 20;
  // When set (not owned), a request stops soon after it turns true.
  const std::atomic<bool>* Cancel = nullptr;
};

// Why an exchange gave no answer to read, for a caller that tells a person in its own words (Error
// holds the library's English).
enum class THttpFault : uint8_t {
  None,         // the exchange worked, whatever the code
  NotHttp,      // not an address IsHttpUrl takes: nothing was sent
  UnknownHost,  // the server's name did not resolve
  Refused,      // nothing took the connection
  NoAnswer,     // the server closed or went silent without an answer, or the time ran out
  Secure,       // the secure connection could not be made or its certificate was refused
  Redirects,    // more redirects than the options allow
  TooLarge,     // the answer was larger than the cap
  Cancelled,    // the caller's flag stopped it
  Other,        // any other failure of the exchange
};

struct THttpResponse {
  // The final response's code after redirects; 0 when no response came.
  int32_t StatusCode = 0;
  std::string ContentType;
  std::string Body;
  // The transfer's error ("" when the exchange itself worked, whatever the code).
  std::string Error;
  bool TooLarge = false;
  THttpFault Fault = THttpFault::None;
  // A complete exchange that answered 200.
  bool Ok() const { return Error.empty() && StatusCode == 200; }
};

class THttpClient {
 public:
  explicit THttpClient(THttpOptions aOptions = {});

  const THttpOptions& Options() const { return FOptions; }
  void SetUserAgent(const std::string& aUserAgent) { FOptions.UserAgent = aUserAgent; }

  // HEAD of aUrl (no body). An address that is not IsHttpUrl gives Error and sends nothing.
  THttpResponse Head(const std::string& aUrl) const;
  // GET of aUrl into Body.
  THttpResponse Get(const std::string& aUrl) const;

 private:
  THttpResponse Request(const std::string& aUrl, bool aHead) const;
  THttpOptions FOptions;
};
