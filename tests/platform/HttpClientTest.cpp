// The HTTP client against a loopback server: codes, HEAD without a body, redirects up to the limit and
// never to another scheme, the body cap with and without a declared length, no answer, refused
// addresses, names that do not resolve and the user agent; each failure with its kind.
#include "platform/HttpClient.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>

#include "common/LoopbackHttpServer.h"

namespace {

// ExpectCode 0 means that no reply came. Ok is stricter than a success code: 201 is not Ok, nor is
// a 200 whose body went over the cap.
struct THttpCase {
  const char* Name;
  const char* Path;
  bool Head;
  int32_t ExpectCode;
  bool ExpectOk;
  bool ExpectTooLarge;
  // Holds its own copy, unlike the pointers above: the row for the body at the cap passes c_str()
  // of a temporary string, which is gone once the table is built.
  std::string ExpectBody;
  THttpFault ExpectFault;
};

// Serves both TEST_P and TEST_F. The TEST_F tests have no parameter, so they must not call
// GetParam.
class HttpClientTest : public testing::TestWithParam<THttpCase> {
 protected:
  // One server serves a whole suite. googletest counts the parameterised tests and the TEST_F
  // tests as separate suites, so this runs once for each and must be able to start again after
  // TearDownTestSuite.
  static void SetUpTestSuite() {
    FServer = std::make_unique<TLoopbackHttpServer>();
    FServer->Route("/a", TLoopbackReply::Text(200, "hello").Header("Content-Type", "text/plain"));
    FServer->Route("/created", TLoopbackReply::Text(201, "made"));
    // Each entry is "from:to", cut at the colon. From /r1 it takes three redirects to reach /a,
    // from /s1 four, so the two chains lie on either side of the limit.
    for (const char* hop : {"/r1:/r2", "/r2:/r3", "/r3:/a", "/s1:/s2", "/s2:/s3", "/s3:/s4", "/s4:/a"}) {
      const std::string pair = hop;
      FServer->Redirect(pair.substr(0, pair.find(':')), pair.substr(pair.find(':') + 1));
    }
    FServer->Redirect("/to-file", "file:///etc/passwd");
    // The sizes are chosen around the cap of 1000 bytes set in Client: 5000 is over it with or
    // without a declared length, and exactly 1000 must still pass.
    FServer->Route("/big", TLoopbackReply::Text(200, std::string(5000, 'x')));
    FServer->Route("/big-unsized", TLoopbackReply::Text(200, std::string(5000, 'x')).Unsized());
    FServer->Route("/fits", TLoopbackReply::Text(200, std::string(1000, 'y')).Unsized());
    FServer->Route("/silent", TLoopbackReply::NoAnswer());
  }
  static void TearDownTestSuite() { FServer.reset(); }

  // The cap is kept small so that the routes can cross it with short bodies. The redirect limit is
  // not set here, so the cases that count redirects rest on the client's default.
  static THttpClient Client() {
    THttpOptions options;
    options.UserAgent = "ReliefViewer/1.0.1.1";
    options.MaxBodyBytes = 1000;
    return THttpClient(options);
  }

  static inline std::unique_ptr<TLoopbackHttpServer> FServer;
};

TEST_P(HttpClientTest, AnswersAsTheServerDoes) {
  const THttpCase& c = GetParam();
  const THttpClient client = Client();
  const std::string url = FServer->Url(c.Path);
  const THttpResponse r = c.Head ? client.Head(url) : client.Get(url);
  EXPECT_EQ(r.StatusCode, c.ExpectCode) << r.Error;
  EXPECT_EQ(r.Ok(), c.ExpectOk) << r.Error;
  EXPECT_EQ(r.TooLarge, c.ExpectTooLarge);
  EXPECT_EQ(r.Body, c.ExpectBody);
  EXPECT_EQ(r.Fault, c.ExpectFault) << r.Error;
  // 404 and 201 are complete answers that are merely not Ok, with Fault None, so no error text is
  // asked of them. The other rows that are not Ok carry a fault and must explain it.
  if (!c.ExpectOk && c.ExpectCode != 404 && c.ExpectCode != 201) {
    EXPECT_FALSE(r.Error.empty());
  }
}

// A request that is stopped keeps the code of the last reply: 302 for a refused redirect, 200 for
// a body over the cap. The code alone therefore does not show success; Ok and Fault do. A body
// over the cap is dropped whole, not cut at 1000 bytes.
INSTANTIATE_TEST_SUITE_P(
    Cases, HttpClientTest,
    testing::Values(
        THttpCase{"Get", "/a", false, 200, true, false, "hello", THttpFault::None},
        THttpCase{"HeadHasNoBody", "/a", true, 200, true, false, "", THttpFault::None},
        THttpCase{"NotFound", "/missing", false, 404, false, false, "not here", THttpFault::None},
        THttpCase{"OtherSuccessCodeIsNotOk", "/created", false, 201, false, false, "made", THttpFault::None},
        THttpCase{"ThreeRedirectsFollowed", "/r1", false, 200, true, false, "hello", THttpFault::None},
        THttpCase{"HeadFollowsRedirects", "/r1", true, 200, true, false, "", THttpFault::None},
        THttpCase{"FourthRedirectRefused", "/s1", false, 302, false, false, "", THttpFault::Redirects},
        THttpCase{"RedirectToFileRefused", "/to-file", false, 302, false, false, "", THttpFault::NotHttp},
        THttpCase{"DeclaredBodyOverCap", "/big", false, 200, false, true, "", THttpFault::TooLarge},
        THttpCase{"UndeclaredBodyOverCap", "/big-unsized", false, 200, false, true, "", THttpFault::TooLarge},
        THttpCase{"BodyAtCap", "/fits", false, 200, true, false, std::string(1000, 'y').c_str(), THttpFault::None},
        THttpCase{"NoAnswer", "/silent", false, 0, false, false, "", THttpFault::NoAnswer}),
    [](const testing::TestParamInfo<THttpCase>& info) { return std::string(info.param.Name); });

TEST_F(HttpClientTest, SendsItsUserAgent) {
  // The server's list of requests grows over the whole suite, so the test measures from the count
  // it finds.
  const std::size_t before = FServer->Requests().size();
  EXPECT_TRUE(Client().Head(FServer->Url("/a")).Ok());
  const auto requests = FServer->Requests();
  ASSERT_EQ(requests.size(), before + 1);
  EXPECT_EQ(requests.back().Method, "HEAD");
  EXPECT_EQ(requests.back().UserAgent, "ReliefViewer/1.0.1.1");
}

TEST_F(HttpClientTest, RefusedConnectionIsNoAnswer) {
  const THttpResponse r = Client().Get("http://127.0.0.1:" + std::to_string(TLoopbackHttpServer::ClosedPort()) + "/a");
  EXPECT_EQ(r.StatusCode, 0);
  EXPECT_FALSE(r.Error.empty());
  EXPECT_FALSE(r.Ok());
  // Code 0 is the same as for a server that stays silent; Fault tells the two apart, Refused here
  // and NoAnswer for /silent.
  EXPECT_EQ(r.Fault, THttpFault::Refused) << r.Error;
}

// ".invalid" is a name no resolver gives an address (RFC 6761).
TEST_F(HttpClientTest, NameThatDoesNotResolveIsToldApart) {
  const THttpResponse r = Client().Head("http://no-such-host.invalid/a");
  EXPECT_EQ(r.StatusCode, 0);
  EXPECT_FALSE(r.Ok());
  EXPECT_EQ(r.Fault, THttpFault::UnknownHost) << r.Error;
}

TEST_F(HttpClientTest, OtherSchemesAndCancelledRequestsSendNothing) {
  const std::size_t before = FServer->Requests().size();
  const std::string port = std::to_string(FServer->Port());
  EXPECT_EQ(Client().Get("ftp://127.0.0.1:" + port + "/a").Fault, THttpFault::NotHttp);
  EXPECT_EQ(Client().Get("file:///etc/passwd").Fault, THttpFault::NotHttp);
  // Set before the request starts, so the client has to look at it before it connects. The options
  // hold just a pointer, so the flag must outlive the request.
  std::atomic<bool> cancel{true};
  THttpOptions options;
  options.Cancel = &cancel;
  const THttpResponse r = THttpClient(options).Get(FServer->Url("/a"));
  EXPECT_FALSE(r.Ok());
  EXPECT_EQ(r.StatusCode, 0);
  EXPECT_EQ(r.Fault, THttpFault::Cancelled);
  // Covers the three calls above together: none of them may have reached the server.
  EXPECT_EQ(FServer->Requests().size(), before);
}

struct TUrlCase {
  const char* Name;
  const char* Url;
  bool Expect;
};

class IsHttpUrlTest : public testing::TestWithParam<TUrlCase> {};

TEST_P(IsHttpUrlTest, AcceptsOnlyPlainWebAddresses) { EXPECT_EQ(IsHttpUrl(GetParam().Url), GetParam().Expect); }

INSTANTIATE_TEST_SUITE_P(
    Cases, IsHttpUrlTest,
    testing::Values(TUrlCase{"Http", "http://example.org/a.ini", true},
                    TUrlCase{"HttpsUpperCase", "HTTPS://example.org/", true},
                    TUrlCase{"File", "file:///etc/passwd", false}, TUrlCase{"Javascript", "javascript:alert(1)", false},
                    TUrlCase{"NoHost", "http:///etc/passwd", false}, TUrlCase{"Blank", "http://example.org/a b", false},
                    TUrlCase{"LineBreak", "http://example.org/\nfile:///x", false},
                    TUrlCase{"LeadingBlank", " http://example.org/", false}, TUrlCase{"Empty", "", false}),
    [](const testing::TestParamInfo<TUrlCase>& info) { return std::string(info.param.Name); });

}  // namespace
