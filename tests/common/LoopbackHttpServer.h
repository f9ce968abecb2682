#pragma once
// A tiny HTTP/1.1 server on 127.0.0.1 at a port the system picks, for the tests of the HTTP client and
// the update check. It serves fixed replies by path (exact match, query included; others 404), one
// connection at a time, closes every connection after its reply, and records each request. A reply
// may also close the connection without answering. The server runs on its own thread from
// construction to destruction; nothing waits on a clock.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

struct TLoopbackReply {
  int Status = 200;
  std::string Body;
  // Extra header lines ("Location", "Content-Type", ...).
  std::vector<std::pair<std::string, std::string>> Headers;
  // Close the connection after reading the request, without a word.
  bool Silent = false;
  // Send no Content-Length: the body ends where the connection does.
  bool NoLength = false;

  static TLoopbackReply Text(int aStatus, std::string aBody) {
    TLoopbackReply reply;
    reply.Status = aStatus;
    reply.Body = std::move(aBody);
    return reply;
  }
  static TLoopbackReply NoAnswer() {
    TLoopbackReply reply;
    reply.Silent = true;
    return reply;
  }
  TLoopbackReply& Header(const std::string& aName, const std::string& aValue) {
    Headers.emplace_back(aName, aValue);
    return *this;
  }
  TLoopbackReply& Unsized() {
    NoLength = true;
    return *this;
  }
};

struct TLoopbackRequest {
  std::string Method;
  std::string Path;
  std::string UserAgent;
};

class TLoopbackHttpServer {
 public:
  TLoopbackHttpServer() {
    FListen = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    socklen_t len = sizeof addr;
    if (FListen < 0 || bind(FListen, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(FListen, 8) != 0 ||
        getsockname(FListen, reinterpret_cast<sockaddr*>(&addr), &len) != 0 || pipe2(FWake, O_CLOEXEC) != 0) {
      throw std::runtime_error("loopback server could not start");
    }
    FPort = ntohs(addr.sin_port);
    FThread = std::thread([this] { Run(); });
  }
  ~TLoopbackHttpServer() {
    const char stop = 's';
    (void)!write(FWake[1], &stop, 1);
    FThread.join();
    close(FListen);
    close(FWake[0]);
    close(FWake[1]);
  }
  TLoopbackHttpServer(const TLoopbackHttpServer&) = delete;
  TLoopbackHttpServer& operator=(const TLoopbackHttpServer&) = delete;

  void Route(const std::string& aPath, TLoopbackReply aReply) {
    std::lock_guard<std::mutex> lock(FMutex);
    FRoutes[aPath] = std::move(aReply);
  }
  // A redirect from aPath to aTarget (a path of this server or an absolute address).
  void Redirect(const std::string& aPath, const std::string& aTarget, int aStatus = 302) {
    Route(aPath, TLoopbackReply::Text(aStatus, "").Header("Location", aTarget));
  }
  std::string Root() const { return "http://127.0.0.1:" + std::to_string(FPort); }
  std::string Url(const std::string& aPath) const { return Root() + aPath; }
  uint16_t Port() const { return FPort; }
  std::vector<TLoopbackRequest> Requests() const {
    std::lock_guard<std::mutex> lock(FMutex);
    return FRequests;
  }

  // A loopback port that nothing listens on now: connections to it are refused at once.
  static uint16_t ClosedPort() {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    close(fd);
    return ntohs(addr.sin_port);
  }

 private:
  void Run() {
    for (;;) {
      pollfd fds[2] = {{FListen, POLLIN, 0}, {FWake[0], POLLIN, 0}};
      if (poll(fds, 2, -1) < 0) continue;
      if (fds[1].revents != 0) return;
      if ((fds[0].revents & POLLIN) == 0) continue;
      const int conn = accept4(FListen, nullptr, nullptr, SOCK_CLOEXEC);
      if (conn < 0) continue;
      Serve(conn);
      shutdown(conn, SHUT_RDWR);
      close(conn);
    }
  }

  static std::string HeaderValue(const std::string& aHead, const std::string& aName) {
    std::size_t pos = 0;
    while ((pos = aHead.find("\r\n", pos)) != std::string::npos) {
      pos += 2;
      if (aHead.compare(pos, aName.size() + 1, aName + ":") != 0) continue;
      std::size_t start = pos + aName.size() + 1;
      while (start < aHead.size() && aHead[start] == ' ') ++start;
      return aHead.substr(start, aHead.find("\r\n", start) - start);
    }
    return {};
  }

  void Serve(int aConn) {
    std::string head;
    char buffer[4096];
    while (head.find("\r\n\r\n") == std::string::npos && head.size() < 65536) {
      const ssize_t n = recv(aConn, buffer, sizeof buffer, 0);
      if (n <= 0) return;
      head.append(buffer, static_cast<std::size_t>(n));
    }
    TLoopbackRequest request;
    const std::size_t sp1 = head.find(' ');
    const std::size_t sp2 = head.find(' ', sp1 + 1);
    if (sp1 == std::string::npos || sp2 == std::string::npos) return;
    request.Method = head.substr(0, sp1);
    request.Path = head.substr(sp1 + 1, sp2 - sp1 - 1);
    request.UserAgent = HeaderValue(head, "User-Agent");
    TLoopbackReply reply = TLoopbackReply::Text(404, "not here");
    {
      std::lock_guard<std::mutex> lock(FMutex);
      FRequests.push_back(request);
      const auto it = FRoutes.find(request.Path);
      if (it != FRoutes.end()) reply = it->second;
    }
    if (reply.Silent) return;
    std::string out = "HTTP/1.1 " + std::to_string(reply.Status) + " Reply\r\nConnection: close\r\n";
    if (!reply.NoLength) out += "Content-Length: " + std::to_string(reply.Body.size()) + "\r\n";
    for (const auto& [name, value] : reply.Headers) out += name + ": " + value + "\r\n";
    out += "\r\n";
    if (request.Method != "HEAD") out += reply.Body;
    std::size_t sent = 0;
    while (sent < out.size()) {
      // A client that stops reading early (a size cap) closes its end: the send fails and we stop.
      const ssize_t n = send(aConn, out.data() + sent, out.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) return;
      sent += static_cast<std::size_t>(n);
    }
  }

  int FListen = -1;
  int FWake[2] = {-1, -1};
  uint16_t FPort = 0;
  std::thread FThread;
  mutable std::mutex FMutex;
  std::map<std::string, TLoopbackReply> FRoutes;
  std::vector<TLoopbackRequest> FRequests;
};
