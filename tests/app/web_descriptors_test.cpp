// The dialogs' web server out of file descriptors: `velk --dialogs` run with a low descriptor
// limit and more connections than it can take, each left without a request.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "output_reader.h"
#include "test_files.h"

namespace {
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// velk --dialogs over the example data, with at most `limit` descriptors; its standard output
// is read here for the address it prints.
class LimitedServer {
 public:
  LimitedServer(const fs::path& tmp, rlim_t limit) {
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(out[1], STDOUT_FILENO);
      ::setenv("TMPDIR", tmp.c_str(), 1);
      rlimit r{limit, limit};
      if (::chdir(VELK_SOURCE_DIR) != 0 || ::setrlimit(RLIMIT_NOFILE, &r) != 0) ::_exit(127);
      ::execl(VELK_PROGRAM, VELK_PROGRAM, "--dialogs", "--data", "examples/lung.csv", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(out[1]);
    out_ = out[0];
  }
  ~LimitedServer() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) ::close(out_);
  }

  // Reads the standard output until `text` is in it (false after 15 s or at its end).
  bool waitFor(const std::string& text) {
    return velktest::readUntil(out_, seen_, 0, text, std::chrono::seconds(15));
  }
  // The port and token of the address printed.
  bool readAddress() {
    if (!waitFor("in a browser")) return false;
    const std::string at = "http://127.0.0.1:";
    size_t p = seen_.find(at), t = seen_.find("/?token=");
    if (p == std::string::npos || t == std::string::npos) return false;
    port = static_cast<uint16_t>(std::stoi(seen_.substr(p + at.size(), t - p - at.size())));
    token = seen_.substr(t + 8, seen_.find(' ', t) - t - 8);
    return true;
  }
  // Processor time used so far (user and system), in seconds.
  double cpuSeconds() const {
    std::string stat = velktest::readFile("/proc/" + std::to_string(pid_) + "/stat");
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    std::string skip;
    for (int i = 0; i < 11; ++i) fields >> skip;  // state ... cmajflt
    long user = 0, system = 0;
    fields >> user >> system;
    return static_cast<double>(user + system) / static_cast<double>(::sysconf(_SC_CLK_TCK));
  }
  size_t openDescriptors() const {
    size_t n = 0;
    std::error_code ec;
    const fs::path fds = "/proc/" + std::to_string(pid_) + "/fd";
    for (auto it = fs::directory_iterator(fds, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) ++n;
    return n;
  }
  // SIGTERM; the exit status (-1 when it did not end by itself within 10 s).
  int stop() {
    ::kill(pid_, SIGTERM);
    for (auto until = Clock::now() + std::chrono::seconds(10); Clock::now() < until;) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return -1;
  }

  uint16_t port = 0;
  std::string token;

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  std::string seen_;
};

int connectTo(uint16_t port) {
  int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_port = htons(port);
  at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (s >= 0 && ::connect(s, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0) {
    ::close(s);
    return -1;
  }
  return s;
}

// The status line of the answer to GET `target` ("" when none came within `patience`).
std::string statusOf(uint16_t port, const std::string& target, std::chrono::milliseconds patience) {
  int s = connectTo(port);
  if (s < 0) return "";
  std::string request = "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                        "\r\nConnection: close\r\n\r\n";
  std::string answer;
  if (::send(s, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size())) {
    auto until = Clock::now() + patience;
    while (answer.find("\r\n") == std::string::npos && Clock::now() < until) {
      pollfd p{s, POLLIN, 0};
      if (::poll(&p, 1, 20) <= 0) continue;
      char buf[4096];
      ssize_t n = ::recv(s, buf, sizeof buf, 0);
      if (n <= 0) break;
      answer.append(buf, static_cast<size_t>(n));
    }
  }
  ::close(s);
  return answer.substr(0, answer.find("\r\n"));
}

TEST(WebServerDescriptors, OutOfDescriptorsTheServerWaitsAndServesWhenOneIsFree) {
  constexpr rlim_t kLimit = 128;
  const fs::path tmp = velktest::makeTestFolder("velk-web-descriptors");
  {
    LimitedServer server(tmp, kLimit);
    ASSERT_TRUE(server.readAddress());
    ASSERT_EQ(statusOf(server.port, "/?token=" + server.token, std::chrono::seconds(5)), "HTTP/1.1 200 OK");
    // More connections than the server has descriptors for; they wait in the listen queue.
    std::vector<int> waiting;
    for (rlim_t i = 0; i < kLimit + 72; ++i) {
      int s = connectTo(server.port);
      ASSERT_GE(s, 0) << "connection " << i;
      waiting.push_back(s);
    }
    auto until = Clock::now() + std::chrono::seconds(10);
    while (server.openDescriptors() < kLimit && Clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_GE(server.openDescriptors(), kLimit) << "the server never ran out of descriptors";

    // Out of descriptors, it waits for one rather than trying again at once.
    const double before = server.cpuSeconds();
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    const double used = server.cpuSeconds() - before;
    EXPECT_LT(used, 0.15) << "the server used " << used << " s of processor time in 1.5 s, out of descriptors";

    // As the connections close, the server takes the page's request at once.
    for (int s : waiting) ::close(s);
    auto asked = Clock::now();
    EXPECT_EQ(statusOf(server.port, "/?token=" + server.token, std::chrono::seconds(10)), "HTTP/1.1 200 OK");
    auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - asked);
    EXPECT_LT(waited.count(), 2000) << "the page came " << waited.count() << " ms after the connections closed";
    EXPECT_EQ(server.stop(), 0);
    EXPECT_TRUE(server.waitFor("velk dialogs: stopped"));
  }
  EXPECT_TRUE(fs::is_empty(tmp)) << "the private folder is left behind";
  fs::remove_all(tmp);
}

}  // namespace
