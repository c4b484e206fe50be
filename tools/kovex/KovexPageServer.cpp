// A small HTTP/1.1 server of one page: one connection at a time, each read
// within a time limit and a size limit, closed after its answer.
#include "KovexPageServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <string_view>

namespace {

volatile std::sig_atomic_t gStopRequested = 0;

extern "C" void RequestStop(int) { gStopRequested = 1; }

constexpr size_t kMaxRequestHead = 16 * 1024;  // request line and headers
constexpr int kReadSeconds = 5;                // a client that says nothing for this long is dropped
constexpr int kWriteSeconds = 30;

// Closes the descriptor when it goes out of scope.
struct Socket {
  int fd = -1;
  explicit Socket(int descriptor) : fd(descriptor) {}
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  ~Socket() {
    if (fd >= 0) close(fd);
  }
};

// The previous handlers of SIGINT and SIGTERM, put back when serving ends.
class StopSignals {
 public:
  StopSignals() {
    gStopRequested = 0;
    struct sigaction action {};
    action.sa_handler = RequestStop;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: a signal wakes poll()
    sigaction(SIGINT, &action, &_Interrupt);
    sigaction(SIGTERM, &action, &_Terminate);
  }
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;
  ~StopSignals() {
    sigaction(SIGINT, &_Interrupt, nullptr);
    sigaction(SIGTERM, &_Terminate, nullptr);
  }

 private:
  struct sigaction _Interrupt {};
  struct sigaction _Terminate {};
};

bool SendAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t sent = send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR && !gStopRequested) continue;
    if (sent <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(sent));
  }
  return true;
}

void Answer(int fd, const char* status, std::string_view type, std::string_view body, bool withBody) {
  std::string head = "HTTP/1.1 ";
  head += status;
  head += "\r\nContent-Type: ";
  head += type;
  head += "\r\nContent-Length: " + std::to_string(body.size());
  head += "\r\nCache-Control: no-store\r\nX-Content-Type-Options: nosniff\r\nConnection: close\r\n\r\n";
  if (SendAll(fd, head) && withBody) SendAll(fd, body);
}

// Reads the request head (up to the blank line); false when the client
// closed, went quiet, or sent more than a head may hold.
bool ReadHead(int fd, std::string& head, bool& tooLarge) {
  char buffer[4096];
  for (;;) {
    size_t end = head.find("\r\n\r\n");
    if (end != std::string::npos || head.size() > kMaxRequestHead) {
      tooLarge = end == std::string::npos || end > kMaxRequestHead;
      return !tooLarge;
    }
    ssize_t got = recv(fd, buffer, sizeof buffer, 0);
    if (got < 0 && errno == EINTR && !gStopRequested) continue;
    if (got <= 0) return false;
    head.append(buffer, static_cast<size_t>(got));
  }
}

// After an answer to a request not read whole: ends the sending side and
// reads (at most 1 MiB, for at most the read time limit) what the client still
// sends, so that closing does not reset the connection before the client
// has read the answer.
void Drain(int fd) {
  shutdown(fd, SHUT_WR);
  char buffer[4096];
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kReadSeconds);
  for (size_t total = 0; total < 1024 * 1024 && std::chrono::steady_clock::now() < deadline;) {
    ssize_t got = recv(fd, buffer, sizeof buffer, 0);
    if (got <= 0) return;
    total += static_cast<size_t>(got);
  }
}

void Serve(int fd, const std::string& page) {
  timeval readLimit{kReadSeconds, 0};
  timeval writeLimit{kWriteSeconds, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &readLimit, sizeof readLimit);
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &writeLimit, sizeof writeLimit);
  std::string head;
  bool tooLarge = false;
  if (!ReadHead(fd, head, tooLarge)) {
    if (tooLarge) {
      Answer(fd, "431 Request Header Fields Too Large", "text/plain", "request too large\n", true);
      Drain(fd);
    }
    return;
  }
  std::string_view line(head.data(), head.find("\r\n"));
  size_t firstSpace = line.find(' ');
  size_t secondSpace = firstSpace == std::string_view::npos ? firstSpace : line.find(' ', firstSpace + 1);
  if (secondSpace == std::string_view::npos || line.substr(secondSpace + 1).substr(0, 5) != "HTTP/") {
    Answer(fd, "400 Bad Request", "text/plain", "bad request\n", true);
    return;
  }
  std::string_view method = line.substr(0, firstSpace);
  std::string_view target = line.substr(firstSpace + 1, secondSpace - firstSpace - 1);
  target = target.substr(0, target.find('?'));
  bool headOnly = method == "HEAD";
  if (method != "GET" && !headOnly) {
    Answer(fd, "405 Method Not Allowed", "text/plain", "only GET and HEAD\n", true);
    return;
  }
  if (target != "/" && target != "/index.html") {
    Answer(fd, "404 Not Found", "text/plain", "not found: this server holds one page, at /\n", !headOnly);
    return;
  }
  Answer(fd, "200 OK", "text/html; charset=utf-8", page, !headOnly);
}

}  // namespace

bool KovexServePage(const std::string& page, int port, void (*ready)(int port, void* context), void* context,
                    std::string& error) {
  Socket listener(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (listener.fd < 0) {
    error = std::string("no socket: ") + std::strerror(errno);
    return false;
  }
  int yes = 1;
  setsockopt(listener.fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);  // this machine only
  if (bind(listener.fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(listener.fd, 16) != 0) {
    error = "cannot listen on 127.0.0.1:" + std::to_string(port) + ": " + std::strerror(errno);
    return false;
  }
  socklen_t length = sizeof address;
  getsockname(listener.fd, reinterpret_cast<sockaddr*>(&address), &length);
  StopSignals signals;
  ready(ntohs(address.sin_port), context);
  while (!gStopRequested) {
    pollfd waiting{listener.fd, POLLIN, 0};
    int events = poll(&waiting, 1, 500);
    if (events <= 0) continue;  // timeout, or a signal
    Socket client(accept4(listener.fd, nullptr, nullptr, SOCK_CLOEXEC));
    if (client.fd >= 0) Serve(client.fd, page);
  }
  return true;
}
