// The dialogs' web server, on Boost.Beast: one I/O thread for the connections, the dialog
// session's thread for everything the dialog manager and the engine do.
#include "web/web_server.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>

#include "host/dlg/json.h"
#include "host/dlg/messages.h"
#include "processor/processor.h"
#include "web/web_access.h"
#include "web/web_session.h"

namespace velk {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace {

constexpr size_t kMaxBody = 1 << 20;           // a command text pasted into the syntax pane
constexpr auto kReadTimeout = std::chrono::seconds(60);
constexpr auto kFirstAcceptPause = std::chrono::milliseconds(10);
constexpr auto kLongestAcceptPause = std::chrono::milliseconds(100);
constexpr const char* kNeedsToken =
    "this address needs its access token: open the address velk printed when it started";

struct PageFile {
  const char* name;
  const char* type;
};
const std::map<std::string, PageFile> kPageFiles = {
    {"/", {"index.html", "text/html; charset=utf-8"}},
    {"/app.js", {"app.js", "text/javascript; charset=utf-8"}},
    {"/style.css", {"style.css", "text/css; charset=utf-8"}},
};

struct Server {
  asio::io_context io;
  tcp::acceptor acceptor{io};
  asio::steady_timer acceptRetry{io};
  std::chrono::milliseconds acceptPause{0};  // the pause before accepting again, out of descriptors
  asio::signal_set signals{io, SIGINT, SIGTERM};
  std::string token;
  uint16_t port = 0;
  ClientSeat seat;
  std::unique_ptr<DialogSession> session;
  std::map<std::string, std::string> pages;  // target -> contents
  std::string busyText;
};

std::mutex runningMutex;
Server* running = nullptr;

using Request = http::request<http::string_body>;
using Response = http::response<http::string_body>;

Response reply(const Request& req, http::status status, std::string body, const char* type) {
  Response res{status, req.version()};
  res.set(http::field::content_type, type);
  res.set(http::field::cache_control, "no-store");
  res.set("X-Content-Type-Options", "nosniff");
  res.set("Referrer-Policy", "no-referrer");
  // Nothing from outside the machine; the listing's SVG charts carry inline styles.
  res.set("Content-Security-Policy",
          "default-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data:; frame-ancestors 'none'");
  res.keep_alive(req.keep_alive());
  res.body() = std::move(body);
  res.prepare_payload();
  return res;
}

Response answer(const Request& req, http::status status, const host::dlg::Json& json) {
  return reply(req, status, host::dlg::jsonText(json), "application/json");
}

Response refusal(const Request& req, http::status status, const std::string& why) {
  return answer(req, status, {{"error", why}});
}

// Headers that a request gives once only: the checks would read one copy and what follows them
// might read another.
constexpr std::array<std::string_view, 8> kSingleHeaders = {
    "Host", "Origin", "Content-Length", "Transfer-Encoding", "Content-Type", "Sec-Fetch-Site", "X-Velk-Token",
    "X-Velk-Seat"};

Response refusalPage(const Request& req, http::status status, const std::string& why) {
  std::string text;
  for (char c : why) text += c == '<' ? "&lt;" : c == '&' ? "&amp;" : std::string(1, c);
  return reply(req, status,
               "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>velk dialogs</title></head>"
               "<body><h1>velk dialogs</h1><p role=\"alert\">" + text + "</p></body></html>",
               "text/html; charset=utf-8");
}

class Connection : public std::enable_shared_from_this<Connection> {
 public:
  Connection(tcp::socket socket, Server& server) : stream_(std::move(socket)), server_(server) {}
  void start() { read(); }

 private:
  void read() {
    parser_.emplace();
    parser_->body_limit(kMaxBody);
    stream_.expires_after(kReadTimeout);
    http::async_read(stream_, buffer_, *parser_, [self = shared_from_this()](beast::error_code ec, size_t) {
      self->received(ec);
    });
  }

  void received(beast::error_code ec) {
    if (ec == http::error::body_limit) {
      Request head;
      head.version(11);
      return write(refusal(head, http::status::payload_too_large,
                           "the request is longer than " + std::to_string(kMaxBody) + " bytes"), Then::Drain);
    }
    bool notHttp = ec && ec.category() == beast::error_code(http::error::bad_method).category() &&
                   ec != http::error::end_of_stream && ec != http::error::partial_message;
    if (notHttp) {
      Request head;
      head.version(11);
      return write(refusal(head, http::status::bad_request, "the request is not valid HTTP: " + ec.message()), Then::Drain);
    }
    if (ec) return close();  // closed or timed out: nobody to answer
    stream_.expires_never();
    request_ = parser_->release();
    dispatch();
  }

  std::optional<std::string> given(std::string_view name) const {
    auto it = request_.find(beast::string_view(name.data(), name.size()));
    return it == request_.end() ? std::nullopt : std::optional<std::string>(it->value());
  }
  std::string header(std::string_view name) const { return given(name).value_or(""); }

  void dispatch() {
    const Request& req = request_;
    for (std::string_view name : kSingleHeaders)
      if (req.count(beast::string_view(name.data(), name.size())) > 1)
        return write(refusal(req, http::status::bad_request, "the request gives its " + std::string(name) + " header twice"));
    std::string target(req.target());
    std::string path = target.substr(0, target.find('?'));
    // A page of another site that names this address gets nothing (DNS rebinding).
    std::string port = ":" + std::to_string(server_.port);
    const std::string host = header("Host");
    if (host != "127.0.0.1" + port && host != "localhost" + port)
      return write(refusal(req, http::status::forbidden, "the server answers only at 127.0.0.1" + port));
    if (kPageFiles.count(path) > 0) return page(req, target, path);
    // The token comes only in the page's own header: a browser sends a host's cookies to every
    // port of it, and an address is kept in the history.
    if (!sameSecret(header("X-Velk-Token"), server_.token))
      return write(refusal(req, http::status::forbidden, kNeedsToken));
    if (path.rfind("/api/", 0) != 0) return write(refusal(req, http::status::not_found, "there is nothing at " + path));
    fromThePage(req, host, path.substr(5));
  }

  // The page's files hold no secret: the page reads the token from the address velk printed
  // and sends it with each request to the interface. An address with a wrong token is told so.
  void page(const Request& req, const std::string& target, const std::string& path) {
    if (req.method() != http::verb::get) return write(refusal(req, http::status::method_not_allowed, "use GET"));
    const std::string token = queryValue(target, "token");
    if (!token.empty() && !sameSecret(token, server_.token))
      return write(refusalPage(req, http::status::forbidden, kNeedsToken));
    // The page that starts in a window another site's page opens here would take the seat from
    // the user's window if the window holds the token (a window opened from one that showed
    // the page may be given a copy of its storage): such a window needs the address velk printed.
    const std::optional<std::string> site = given("Sec-Fetch-Site");
    if (token.empty() && site && *site != "same-origin" && *site != "none")
      return write(refusalPage(req, http::status::forbidden,
                               "a page opened from another site needs the address velk printed when it started"));
    write(reply(req, http::status::ok, server_.pages[path], kPageFiles.at(path).type));
  }

  // A request to the page's interface: answered when it shows that it comes from the window
  // that holds the seat (or from a page that starts and takes it).
  void fromThePage(const Request& req, const std::string& host, const std::string& op) {
    // Besides the token, a request shows that it comes from the page: its origin is the page's
    // own, and a body is JSON, which a page of another origin cannot send (nor the token's
    // header) without asking first, which is never allowed.
    std::string foreign = foreignRequest(given("Origin"), given("Sec-Fetch-Site"), "http://" + host);
    if (!foreign.empty()) return write(refusal(req, http::status::forbidden, foreign));
    if (req.method() == http::verb::post && !isJsonContentType(header("Content-Type")))
      return write(refusal(req, http::status::unsupported_media_type,
                           "the request's body must be JSON (Content-Type: application/json)"));
    if (op == "seat") {
      if (req.method() != http::verb::post) return write(refusal(req, http::status::method_not_allowed, "use POST"));
      return write(answer(req, http::status::ok, {{"seat", server_.seat.take()}}));
    }
    switch (server_.seat.check(header("X-Velk-Seat"))) {
      case ClientSeat::Caller::Holder: return api(req, op);
      case ClientSeat::Caller::Replaced:
        return write(answer(req, http::status::conflict,
                            {{"error", "The dialogs were opened in another browser window, which uses them now. "
                                       "Reload this page to use them here."},
                             {"seat", "replaced"}}));
      case ClientSeat::Caller::Unknown:
        return write(refusal(req, http::status::conflict,
                             "the request does not come from the window that uses the dialogs: reload the page"));
    }
  }

  void api(const Request& req, const std::string& op) {
    // Answered here: it must not wait behind a command the engine runs.
    if (op == "ping") return write(answer(req, http::status::ok, {{"busy", server_.session->engineRunning()}}));
    host::dlg::Json body;
    if (op == "state") {
      if (req.method() != http::verb::get && req.method() != http::verb::post)
        return write(refusal(req, http::status::method_not_allowed, "use GET or POST"));
    } else {
      if (req.method() != http::verb::post) return write(refusal(req, http::status::method_not_allowed, "use POST"));
      std::string problem;
      if (!host::dlg::parseJson(req.body(), body, problem))
        return write(refusal(req, http::status::bad_request, "the request is not valid JSON: " + problem));
      if (!body.is_object()) return write(refusal(req, http::status::bad_request, "the request must be a JSON object"));
    }
    // The engine takes one command at a time: a dialog opened meanwhile waits for it.
    if ((op == "open" || op == "run") && server_.session->engineRunning())
      return write(answer(req, http::status::conflict, {{"busy", true}, {"error", server_.busyText}}));
    server_.session->post(op, std::move(body), [self = shared_from_this()](WebReply r) {
      asio::post(self->stream_.get_executor(), [self, r = std::move(r)]() mutable {
        self->write(reply(self->request_, static_cast<http::status>(r.status), std::move(r.json), "application/json"));
      });
    });
  }

  enum class Then { Read, Drain };
  void write(Response res, Then then = Then::Read) {
    auto owned = std::make_shared<Response>(std::move(res));
    bool keep = owned->keep_alive() && then == Then::Read;
    http::async_write(stream_, *owned, [self = shared_from_this(), owned, keep, then](beast::error_code ec, size_t) {
      if (!ec && then == Then::Drain) return self->close(), self->drain(0);
      if (ec || !keep) return self->close();
      self->read();
    });
  }

  // The rest of a refused request is read and dropped (up to a bound), so that closing does
  // not reset the connection before the client has read the refusal.
  void drain(size_t dropped) {
    constexpr size_t kMaxDrained = 16 << 20;
    if (dropped > kMaxDrained) return;
    stream_.expires_after(std::chrono::seconds(5));
    stream_.async_read_some(asio::buffer(sink_), [self = shared_from_this(), dropped](beast::error_code ec, size_t n) {
      if (!ec) self->drain(dropped + n);
    });
  }

  void close() {
    beast::error_code ignored;
    stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
  }

  beast::tcp_stream stream_;
  Server& server_;
  beast::flat_buffer buffer_;
  std::array<char, 16384> sink_{};
  std::optional<http::request_parser<http::string_body>> parser_;
  Request request_;
};

// The process or the system has no descriptor (or socket buffer) to give a new connection.
bool outOfDescriptors(const beast::error_code& ec) {
  namespace errc = boost::system::errc;
  return ec == errc::too_many_files_open || ec == errc::too_many_files_open_in_system ||
         ec == errc::no_buffer_space || ec == errc::not_enough_memory;
}

// Out of descriptors, accepting again at once would fail at once for as long as the waiting
// connections stay: the server tries again after a pause, growing up to a bound, and serves the
// first connection it can take.
void accept(Server& s) {
  s.acceptor.async_accept(asio::make_strand(s.io), [&s](beast::error_code ec, tcp::socket socket) {
    if (ec == asio::error::operation_aborted) return;
    if (outOfDescriptors(ec)) {
      s.acceptPause = s.acceptPause == std::chrono::milliseconds(0) ? kFirstAcceptPause
                                                                     : std::min(2 * s.acceptPause, kLongestAcceptPause);
      s.acceptRetry.expires_after(s.acceptPause);
      s.acceptRetry.async_wait([&s](beast::error_code e) {
        if (!e) accept(s);
      });
      return;
    }
    s.acceptPause = std::chrono::milliseconds(0);
    if (!ec) std::make_shared<Connection>(std::move(socket), s)->start();
    accept(s);
  });
}

void shutDown(Server& s) {
  beast::error_code ignored;
  s.acceptor.close(ignored);
  s.acceptRetry.cancel();
  s.signals.cancel(ignored);
  s.session->stop();
  s.io.stop();
}

bool readPages(Server& s, const std::string& dir) {
  for (const auto& [target, file] : kPageFiles) {
    std::ifstream in(std::filesystem::path(dir) / file.name, std::ios::binary);
    if (!in) {
      std::cerr << "velk: the dialogs page is missing: " << (std::filesystem::path(dir) / file.name).string() << "\n";
      return false;
    }
    s.pages[target].assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return true;
}

}  // namespace

int runDialogServer(const WebOptions& options, std::ostream& out,
                    const std::function<void(uint16_t, const std::string&)>& ready) {
  Server s;
  s.token = randomToken();
  if (s.token.empty()) return std::cerr << "velk: the system's random source cannot be read\n", 1;
  if (!readPages(s, options.pageDir)) return 1;
  beast::error_code ec;
  tcp::endpoint at(asio::ip::make_address("127.0.0.1"), options.port);
  s.acceptor.open(at.protocol(), ec);
  if (!ec) s.acceptor.set_option(asio::socket_base::reuse_address(true), ec);
  if (!ec) s.acceptor.bind(at, ec);
  if (!ec) s.acceptor.listen(asio::socket_base::max_listen_connections, ec);
  if (ec) return std::cerr << "velk: cannot listen on 127.0.0.1:" << options.port << ": " << ec.message() << "\n", 1;
  s.port = s.acceptor.local_endpoint().port();
  s.busyText = host::dlg::dialogMessageText(3405);
  DialogSession::Engine engine = options.engine;
  if (!engine) engine = [](std::string_view text) { return runCommandText(text); };
  s.session = std::make_unique<DialogSession>(options.templates, options.workDir, std::move(engine));
  for (const std::string& p : s.session->start()) std::cerr << "velk: dialog template: " << p << "\n";
  s.signals.async_wait([&s](beast::error_code e, int) {
    if (!e) shutDown(s);
  });
  accept(s);
  {
    std::lock_guard lock(runningMutex);
    running = &s;
  }
  out << "velk dialogs: open http://127.0.0.1:" << s.port << "/?token=" << s.token << " in a browser (Ctrl-C stops)"
      << std::endl;
  if (ready) ready(s.port, s.token);
  s.io.run();
  {
    std::lock_guard lock(runningMutex);
    running = nullptr;
  }
  s.session->stop();
  out << "velk dialogs: stopped" << std::endl;
  return 0;
}

void stopDialogServer() {
  std::lock_guard lock(runningMutex);
  if (running) asio::post(running->io, [s = running] { shutDown(*s); });
}

}  // namespace velk
