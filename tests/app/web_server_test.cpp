// The dialogs' web server without a browser: what it refuses (and that a refusal changes
// nothing), requests of other sites, one window at a time, the engine-busy wait and stopping
// while a box waits.
#include <gtest/gtest.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <condition_variable>
#include <filesystem>
#include <future>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>

#include "host/dlg/json.h"
#include "host/dlg/messages.h"
#include "processor/plugins.h"
#include "processor/processor.h"
#include "test_files.h"
#include "web/web_server.h"

namespace {
namespace http = boost::beast::http;
using tcp = boost::asio::ip::tcp;
using host::dlg::Json;

using Headers = std::vector<std::pair<std::string, std::string>>;

struct Reply {
  int status = 0;
  std::string body;
  std::vector<std::string> cookies;
  Headers headers;
};

struct Call {
  http::verb method = http::verb::post;
  std::string target;
  std::string body;
  std::string hostHeader;    // "" the server's own address
  // Besides those the page sends (its Origin, Content-Type: application/json, the token and its
  // seat): a header given here replaces the page's, and an empty value leaves it out.
  Headers headers = {};
};

// A command engine whose runs wait until the test lets them go.
struct HeldEngine {
  std::mutex m;
  std::condition_variable cv;
  bool held = false;
  int runs = 0;
  int32_t run(std::string_view) {
    std::unique_lock lock(m);
    ++runs;
    cv.wait(lock, [this] { return !held; });
    return 0;
  }
  int count() {
    std::lock_guard lock(m);
    return runs;
  }
  void hold(bool on) {
    std::lock_guard lock(m);
    held = on;
    cv.notify_all();
  }
};

class WebServer : public ::testing::Test {
 protected:
  void SetUp() override {
    velk::loadPlugins();
    ASSERT_EQ(velk::runCommandText("LOAD CSV FILE = '" VELK_SOURCE_DIR "/examples/lung.csv'.\n"), 0);
    work_ = velktest::makeTestFolder("velk-web-test");
    velk::WebOptions options{0, VELK_SOURCE_DIR "/web/page", VELK_SOURCE_DIR "/dialogs/templates", work_.string() + "/w",
                             [this](std::string_view text) { return engine_.run(text); }};
    std::promise<std::pair<uint16_t, std::string>> ready;
    auto started = ready.get_future();
    server_ = std::thread([this, options, &ready] {
      status_ = velk::runDialogServer(options, log_, [&ready](uint16_t port, const std::string& token) {
        ready.set_value({port, token});
      });
    });
    auto [port, token] = started.get();
    port_ = port;
    token_ = token;
    Reply page = send({http::verb::get, "/?token=" + token_, "", ""});
    ASSERT_EQ(page.status, 200);
    seat_ = takeSeat();
    ASSERT_FALSE(seat_.empty());
  }

  // What the page's script does as it starts.
  std::string takeSeat() {
    Reply r = send({http::verb::post, "/api/seat", "{}", "", {{"X-Velk-Seat", ""}}});
    Json j;
    std::string problem;
    if (r.status != 200 || !host::dlg::parseJson(r.body, j, problem)) return "";
    return host::dlg::memberText(j, "seat");
  }

  void TearDown() override {
    engine_.hold(false);
    velk::stopDialogServer();
    server_.join();
    EXPECT_EQ(status_, 0) << log_.str();
    EXPECT_FALSE(std::filesystem::exists(work_ / "w")) << "the private folder is left behind";
    std::filesystem::remove_all(work_);
  }

  Reply send(const Call& c) {
    boost::asio::io_context io;
    tcp::socket socket(io);
    socket.connect(tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), port_));
    http::request<http::string_body> req{c.method, c.target, 11};
    req.set(http::field::host, c.hostHeader.empty() ? "127.0.0.1:" + std::to_string(port_) : c.hostHeader);
    Headers headers = {{"Origin", "http://127.0.0.1:" + std::to_string(port_)}, {"X-Velk-Token", token_},
                       {"X-Velk-Seat", seat_}};
    if (c.method == http::verb::post) headers.emplace_back("Content-Type", "application/json");
    for (const auto& [name, value] : c.headers) {
      std::erase_if(headers, [&](const auto& h) { return h.first == name; });
      headers.emplace_back(name, value);
    }
    for (const auto& [name, value] : headers)
      if (!value.empty()) req.set(name, value);
    req.body() = c.body;
    req.prepare_payload();
    http::write(socket, req);
    return readReply(socket);
  }

  // Bytes as they stand, for requests a client library would not write.
  Reply sendRaw(const std::string& bytes) {
    boost::asio::io_context io;
    tcp::socket socket(io);
    socket.connect(tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), port_));
    boost::asio::write(socket, boost::asio::buffer(bytes));
    return readReply(socket);
  }

  static Reply readReply(tcp::socket& socket) {
    boost::beast::flat_buffer buffer;
    http::response_parser<http::string_body> parser;
    parser.body_limit(64 << 20);
    http::read(socket, buffer, parser);
    Reply r{static_cast<int>(parser.get().result_int()), parser.get().body(), {}, {}};
    for (const auto& f : parser.get()) {
      if (f.name() == http::field::set_cookie) r.cookies.emplace_back(f.value());
      r.headers.emplace_back(std::string(f.name_string()), std::string(f.value()));
    }
    return r;
  }
  Reply api(const std::string& op, const std::string& body) { return send({http::verb::post, "/api/" + op, body, ""}); }
  Reply press(int control) {
    return api("event", "{\"dialog\":76,\"control\":" + std::to_string(control) + ",\"action\":\"press\"}");
  }
  Reply select(int list, const std::string& items) {
    return api("event", "{\"dialog\":76,\"control\":" + std::to_string(list) + ",\"action\":\"select\",\"items\":[" + items + "]}");
  }
  std::string state() { return api("state", "{}").body; }

  // Time and status in place, Define Event open in front of the main window.
  void coxWithEventWindow() {
    ASSERT_EQ(api("open", "{\"dialog\":76}").status, 200);
    ASSERT_EQ(select(100, "\"TIME\"").status, 200);
    ASSERT_EQ(press(131).status, 200);
    ASSERT_EQ(select(100, "\"STATUS\"").status, 200);
    ASSERT_EQ(press(141).status, 200);
    ASSERT_EQ(press(241).status, 200);
  }

  // Sex categorical and in the plots' separate lines: moving it back out of the categorical
  // list asks first (box 4551), and the box waits.
  void askAboutSeparateLines() {
    coxWithEventWindow();
    ASSERT_EQ(press(22).status, 200);
    ASSERT_EQ(select(100, "\"AGE\",\"SEX\"").status, 200);
    ASSERT_EQ(press(163).status, 200);
    ASSERT_EQ(press(190).status, 200);
    ASSERT_EQ(select(320, "\"SEX\"").status, 200);
    ASSERT_EQ(press(330).status, 200);
    ASSERT_EQ(press(23).status, 200);
    ASSERT_EQ(press(300).status, 200);
    ASSERT_EQ(select(399, "\"SEX(Cat)(Mean)\"").status, 200);
    ASSERT_EQ(press(450).status, 200);
    ASSERT_EQ(press(25).status, 200);
    ASSERT_EQ(press(190).status, 200);
    ASSERT_EQ(select(340, "\"SEX(INDICATOR)\"").status, 200);
    Reply asked = press(330);
    ASSERT_EQ(asked.status, 200);
    ASSERT_NE(asked.body.find("\"box\":{\"kind\":\"yesno\",\"number\":4551"), std::string::npos) << asked.body;
    // The page is told the answer that leaves everything as it was (Escape gives it): Yes.
    ASSERT_NE(asked.body.find("\"buttons\":2,\"keeps\":1}"), std::string::npos) << asked.body;
  }

  std::filesystem::path work_;
  std::thread server_;
  int status_ = -1;
  std::ostringstream log_;
  uint16_t port_ = 0;
  std::string token_, seat_;
  HeldEngine engine_;
};

std::string errorOf(const Reply& r) {
  Json j;
  std::string problem;
  if (!host::dlg::parseJson(r.body, j, problem) || !host::dlg::member(j, "error")) return "(no error in " + r.body + ")";
  return host::dlg::memberText(j, "error");
}

TEST_F(WebServer, RefusesBadRequestsClearlyAndChangesNothing) {
  coxWithEventWindow();
  const std::string before = state();
  std::string port = std::to_string(port_);
  const std::string longText(5000, 'x');
  struct Case {
    const char* what;
    Call call;
    int status;
    const char* says;
  };
  const Case cases[] = {
      {"no token", {http::verb::post, "/api/state", "{}", "", {{"X-Velk-Token", ""}}}, 403, "access token"},
      {"a wrong token", {http::verb::get, "/?token=" + std::string(64, '0'), "", ""}, 403, "access token"},
      {"another host name", {http::verb::post, "/api/state", "{}", "evil.example:" + port}, 403, "only at 127.0.0.1"},
      {"the token without the seat", {http::verb::post, "/api/state", "{}", "", {{"X-Velk-Seat", ""}}}, 409, "does not come from the window"},
      {"a seat never given", {http::verb::post, "/api/state", "{}", "", {{"X-Velk-Seat", std::string(64, 'a')}}}, 409, "does not come from the window"},
      {"malformed JSON", {http::verb::post, "/api/event", "{\"dialog\":76,", ""}, 400, "not valid JSON"},
      {"JSON nested too deeply", {http::verb::post, "/api/event", std::string(100000, '[') , ""}, 400, "nested too deeply"},
      {"JSON that is not an object", {http::verb::post, "/api/event", "[1]", ""}, 400, "JSON object"},
      {"JSON that gives a key twice", {http::verb::post, "/api/event", "{\"dialog\":76,\"control\":250,\"action\":\"type\",\"text\":\"2\",\"text\":\"3\"}", ""}, 400, "a key twice"},
      {"an unknown request", {http::verb::post, "/api/launch", "{}", ""}, 404, "no request \"launch\""},
      {"GET of an action", {http::verb::get, "/api/open", "", ""}, 405, "POST"},
      {"an unknown dialog", {http::verb::post, "/api/event", "{\"dialog\":999,\"control\":1,\"action\":\"press\"}", ""}, 400, "no dialog 999"},
      {"a dialog not open", {http::verb::post, "/api/event", "{\"dialog\":78,\"control\":1,\"action\":\"press\"}", ""}, 409, "not open"},
      {"a second dialog", {http::verb::post, "/api/open", "{\"dialog\":78}", ""}, 409, "close it first"},
      {"an unknown control", {http::verb::post, "/api/event", "{\"dialog\":76,\"control\":4242,\"action\":\"press\"}", ""}, 400, "no control 4242"},
      {"an unknown action", {http::verb::post, "/api/event", "{\"dialog\":76,\"control\":250,\"action\":\"paint\"}", ""}, 400, "no action"},
      {"a control behind the front window", {http::verb::post, "/api/event", "{\"dialog\":76,\"control\":1,\"action\":\"press\"}", ""}, 409, "not in the window in front"},
      {"an over-long text", {http::verb::post, "/api/event", "{\"dialog\":76,\"control\":250,\"action\":\"type\",\"text\":\"" + longText + "\"}", ""}, 400, "longer than 4096"},
      {"a choice made in an edit field", {http::verb::post, "/api/event", "{\"dialog\":76,\"control\":250,\"action\":\"choose\",\"item\":\"x\"}", ""}, 400, "not a list button"},
      {"an answer with no box", {http::verb::post, "/api/answer", "{\"button\":1}", ""}, 409, "no message box"},
      {"commands while a dialog is open", {http::verb::post, "/api/run", "{\"text\":\"DESCRIBE.\"}", ""}, 409, "close the open dialog"},
      {"an over-long request", {http::verb::post, "/api/run", "{\"text\":\"" + std::string(2 << 20, 'x') + "\"}", ""}, 413, "longer than"},
  };
  for (const Case& c : cases) {
    Reply r = send(c.call);
    EXPECT_EQ(r.status, c.status) << c.what << ": " << r.body.substr(0, 300);
    std::string said = r.body.rfind('{', 0) == 0 ? errorOf(r) : r.body;  // a page load gets a page
    EXPECT_NE(said.find(c.says), std::string::npos) << c.what << ": " << r.body.substr(0, 300);
    EXPECT_EQ(state(), before) << c.what << " changed the dialogs";
  }
  // The server still works after all of them.
  EXPECT_EQ(api("event", "{\"dialog\":76,\"control\":250,\"action\":\"type\",\"text\":\"2\"}").status, 200);
  EXPECT_EQ(press(21).status, 200);
  EXPECT_NE(state().find("\"windows\":[{\"number\":76,"), std::string::npos);
}

TEST_F(WebServer, TextThatIsNotHttpGetsAnAnswer) {
  boost::asio::io_context io;
  tcp::socket socket(io);
  socket.connect(tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), port_));
  boost::asio::write(socket, boost::asio::buffer(std::string("HELLO \x01\x02 THERE\r\n\r\n")));
  boost::beast::flat_buffer buffer;
  http::response<http::string_body> res;
  http::read(socket, buffer, res);
  EXPECT_EQ(res.result_int(), 400u);
  EXPECT_NE(res.body().find("not valid HTTP"), std::string::npos) << res.body();
  EXPECT_EQ(api("state", "{}").status, 200);
}

// The token opens the page's interface only in the page's own header. A browser sends a host's
// cookies to every port of it, so another program's page would receive a cookie, and a program
// outside a browser forges an Origin at will; an address is kept in the history.
TEST_F(WebServer, TheTokenOpensTheInterfaceOnlyInItsHeader) {
  coxWithEventWindow();
  const std::string before = state();
  const int runs = engine_.count();
  // The page's files hold no secret and set no cookie; the page takes the token from its address.
  for (const std::string& target : {"/?token=" + token_, std::string("/"), std::string("/app.js"), std::string("/style.css")}) {
    Reply file = send({http::verb::get, target, "", "", {{"X-Velk-Token", ""}, {"Origin", ""}}});
    EXPECT_EQ(file.status, 200) << target << ": " << file.body.substr(0, 300);
    EXPECT_EQ(file.cookies, std::vector<std::string>{}) << target;
    EXPECT_EQ(file.body.find(token_), std::string::npos) << target;
  }
  const std::string cookie = "velk_token=" + token_;
  struct Case {
    const char* what;
    std::string query;
    Headers headers;
  };
  const Case cases[] = {
      {"no token", "", {{"X-Velk-Token", ""}}},
      {"a wrong token", "", {{"X-Velk-Token", std::string(64, '0')}}},
      {"the token cut short", "", {{"X-Velk-Token", token_.substr(0, 63)}}},
      {"the token in a cookie", "", {{"X-Velk-Token", ""}, {"Cookie", cookie}}},
      {"the token in the address", "?token=" + token_, {{"X-Velk-Token", ""}}},
      {"the token in a cookie and the address", "?token=" + token_, {{"X-Velk-Token", ""}, {"Cookie", cookie}}},
  };
  const std::string replacement = "{\"dialog\":76,\"control\":250,\"action\":\"type\",\"text\":\"3\"}";
  for (const Case& c : cases)
    for (const auto& [op, body] : {std::pair<std::string, std::string>{"seat", "{}"}, {"run", "{\"text\":\"DESCRIBE.\"}"},
                                   {"event", replacement}, {"state", "{}"}}) {
      Reply r = send({http::verb::post, "/api/" + op + c.query, body, "", c.headers});
      EXPECT_EQ(r.status, 403) << c.what << " (" << op << "): " << r.body;
      EXPECT_NE(errorOf(r).find("needs its access token"), std::string::npos) << c.what << " (" << op << "): " << r.body;
      EXPECT_EQ(r.body.find("\"seat\""), std::string::npos) << c.what << " (" << op << ") was given a seat";
    }
  EXPECT_EQ(engine_.count(), runs) << "a request without the token's header ran a command";
  EXPECT_EQ(state(), before) << "a request without the token's header changed the dialogs";
  EXPECT_EQ(api("ping", "").status, 200) << "a request without the token's header took the seat";
}

// Another site's page can make the browser send requests to this server (every port of this
// machine is the same site); none of them may run anything or change a dialog.
TEST_F(WebServer, RefusesRequestsThatDoNotComeFromThePage) {
  coxWithEventWindow();
  const std::string before = state();
  const int runs = engine_.count();
  const std::string event = "{\"dialog\":76,\"control\":250,\"action\":\"type\",\"text\":\"2\"}";
  struct Case {
    const char* what;
    Headers headers;
    int status;
    const char* says;
  };
  const Case cases[] = {
      {"a page on another port, as plain text", {{"Origin", "http://127.0.0.1:8080"}, {"Content-Type", "text/plain"}}, 403, "another site"},
      {"a page on another port, as JSON", {{"Origin", "http://127.0.0.1:8080"}}, 403, "another site"},
      {"another host name of this machine", {{"Origin", "http://localhost:" + std::to_string(port_)}}, 403, "another site"},
      {"an opaque origin", {{"Origin", "null"}}, 403, "another site"},
      {"no origin and no fetch site", {{"Origin", ""}}, 403, "does not show"},
      {"no origin, from the same site", {{"Origin", ""}, {"Sec-Fetch-Site", "same-site"}}, 403, "does not show"},
      {"no origin, from another site", {{"Origin", ""}, {"Sec-Fetch-Site", "cross-site"}}, 403, "does not show"},
      {"a form's body", {{"Content-Type", "application/x-www-form-urlencoded"}}, 415, "must be JSON"},
      {"a text body", {{"Content-Type", "text/plain"}}, 415, "must be JSON"},
      {"a JSON look-alike", {{"Content-Type", "application/jsonp"}}, 415, "must be JSON"},
      {"no content type", {{"Content-Type", ""}}, 415, "must be JSON"},
  };
  for (const Case& c : cases)
    for (const auto& [op, body] : {std::pair<std::string, std::string>{"event", event}, {"run", "{\"text\":\"DESCRIBE.\"}"},
                                   {"seat", "{}"}}) {
      Reply r = send({http::verb::post, "/api/" + op, body, "", c.headers});
      EXPECT_EQ(r.status, c.status) << c.what << " (" << op << "): " << r.body;
      EXPECT_NE(errorOf(r).find(c.says), std::string::npos) << c.what << " (" << op << "): " << r.body;
      EXPECT_EQ(state(), before) << c.what << " (" << op << ") changed the dialogs";
    }
  // The browser asks before sending such a request from another origin; it is never allowed.
  Reply preflight = send({http::verb::options, "/api/run", "", "",
                          {{"Origin", "http://127.0.0.1:8080"}, {"Access-Control-Request-Method", "POST"},
                           {"Access-Control-Request-Headers", "content-type,x-velk-seat,x-velk-token"}, {"X-Velk-Token", ""},
                           {"X-Velk-Seat", ""}}});
  EXPECT_GE(preflight.status, 400);
  for (const auto& [name, value] : preflight.headers) EXPECT_EQ(name.rfind("Access-Control-", 0), std::string::npos) << name;
  // A same-origin GET, which carries no Origin, reads the state; the page's own requests work.
  EXPECT_EQ(send({http::verb::get, "/api/state", "", "", {{"Origin", ""}, {"Sec-Fetch-Site", "same-origin"}}}).status, 200);
  EXPECT_EQ(engine_.count(), runs) << "a refused request ran a command";
  EXPECT_EQ(api("event", event).status, 200);
  EXPECT_EQ(press(21).status, 200);
  EXPECT_EQ(api("state", "{}").status, 200) << "the seat was taken by a refused request";
}

// Security-relevant headers given twice: the request is refused whichever copy comes first.
TEST_F(WebServer, RefusesHeadersGivenTwice) {
  ASSERT_EQ(api("open", "{\"dialog\":76}").status, 200);
  const std::string before = state();
  const std::string own = "127.0.0.1:" + std::to_string(port_);
  const std::string body = "{\"dialog\":76,\"control\":100,\"action\":\"select\",\"items\":[\"TIME\"]}";
  auto request = [&](const std::string& extra, const std::string& length) {
    return "POST /api/event HTTP/1.1\r\n" + extra + "X-Velk-Token: " + token_ + "\r\nX-Velk-Seat: " + seat_ +
           "\r\n" + length + "\r\n" + body;
  };
  const std::string page = "Origin: http://" + own + "\r\nContent-Type: application/json\r\n";
  const std::string length = "Content-Length: " + std::to_string(body.size()) + "\r\n";
  struct Case {
    const char* what;
    std::string bytes;
    const char* says;
  };
  const std::string host = "Host: " + own + "\r\n";
  const Case cases[] = {
      {"two hosts, ours first", request(host + "Host: evil.example\r\n" + page, length), "Host header twice"},
      {"two hosts, ours last", request("Host: evil.example\r\n" + host + page, length), "Host header twice"},
      {"two origins", request(host + page + "Origin: http://127.0.0.1:8080\r\n", length), "Origin header twice"},
      {"two content types", request(host + page + "Content-Type: text/plain\r\n", length), "Content-Type header twice"},
      {"two lengths that agree", request(host + page, length + length), "Content-Length header twice"},
      {"two lengths that differ", request(host + page, length + "Content-Length: 2\r\n"), "not valid HTTP"},
      {"a length and chunks", request(host + page, length + "Transfer-Encoding: chunked\r\n"), "not valid HTTP"},
      {"two tokens", request(host + page + "X-Velk-Token: 0\r\n", length), "X-Velk-Token header twice"},
      {"two seats", request(host + page + "X-Velk-Seat: 0\r\n", length), "X-Velk-Seat header twice"},
  };
  for (const Case& c : cases) {
    Reply r = sendRaw(c.bytes);
    EXPECT_EQ(r.status, 400) << c.what << ": " << r.body;
    EXPECT_NE(errorOf(r).find(c.says), std::string::npos) << c.what << ": " << r.body;
    EXPECT_EQ(state(), before) << c.what << " changed the dialogs";
  }
  // The same request with each header once is answered.
  Reply once = sendRaw(request(host + page, length));
  EXPECT_EQ(once.status, 200) << once.body;
}

TEST_F(WebServer, ANewWindowTakesTheSeatAtOnce) {
  // A page load alone takes nothing: an image of another site's page may load it.
  EXPECT_EQ(send({http::verb::get, "/", "", ""}).status, 200);
  // A window that another site's page opens without the token in its address is not served the
  // page, whose start would take the seat with a token the window may hold (a copy of the storage
  // of the window that opened it); one the user opens, reloads or gives the token is.
  const struct {
    const char* site;
    bool withToken;
    int status;
  } opened[] = {{"cross-site", false, 403}, {"same-site", false, 403}, {"none", false, 200},
                {"same-origin", false, 200}, {"same-site", true, 200}};
  for (const auto& o : opened) {
    const std::string target = o.withToken ? "/?token=" + token_ : "/";
    EXPECT_EQ(send({http::verb::get, target, "", "", {{"Sec-Fetch-Site", o.site}, {"Origin", ""}}}).status,
              o.status)
        << o.site << (o.withToken ? " with the token" : "");
  }
  EXPECT_EQ(api("state", "{}").status, 200);
  // A second window's page starts: it uses the dialogs now, and the first one is told so.
  const std::string first = seat_;
  const std::string second = takeSeat();
  ASSERT_FALSE(second.empty());
  ASSERT_NE(second, first);
  Reply told = api("ping", "");
  EXPECT_EQ(told.status, 409);
  EXPECT_NE(told.body.find("\"seat\":\"replaced\""), std::string::npos) << told.body;
  EXPECT_NE(errorOf(told).find("opened in another browser window"), std::string::npos) << told.body;
  EXPECT_EQ(api("open", "{\"dialog\":76}").status, 409) << "the replaced window opened a dialog";
  seat_ = second;
  EXPECT_EQ(api("open", "{\"dialog\":76}").status, 200);
  // The first window is reloaded: it takes the seat back, with the dialog as it was.
  const std::string third = takeSeat();
  seat_ = second;
  EXPECT_EQ(api("state", "{}").status, 409);
  seat_ = third;
  EXPECT_NE(state().find("\"windows\":[{\"number\":76,"), std::string::npos);
}

TEST_F(WebServer, AMessageBoxHoldsEverythingButItsAnswer) {
  askAboutSeparateLines();
  const std::string during = state();
  EXPECT_EQ(press(23).status, 409);
  EXPECT_EQ(api("answer", "{\"button\":7}").status, 400);
  EXPECT_EQ(state(), during);
  Reply answered = api("answer", "{\"button\":0}");
  ASSERT_EQ(answered.status, 200);
  EXPECT_NE(answered.body.find("\"box\":null"), std::string::npos);
  EXPECT_EQ(answered.body.find("SEX(INDICATOR)"), std::string::npos) << "No lets sex leave the categorical list";
}

TEST_F(WebServer, ADialogOpenedWhileTheEngineRunsWaits) {
  engine_.hold(true);
  auto run = std::async(std::launch::async, [this] { return api("run", "{\"text\":\"DESCRIBE.\"}"); });
  for (int i = 0; i < 500 && api("ping", "").body.find("true") == std::string::npos; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  Reply busy = api("open", "{\"dialog\":76}");
  EXPECT_EQ(busy.status, 409);
  EXPECT_EQ(errorOf(busy), host::dlg::dialogMessageText(3405));
  EXPECT_NE(busy.body.find("\"busy\":true"), std::string::npos);
  engine_.hold(false);
  Reply ran = run.get();
  EXPECT_EQ(ran.status, 200);
  EXPECT_NE(ran.body.find("\"command\":\"DESCRIBE.\",\"ok\":true"), std::string::npos) << ran.body;
  EXPECT_EQ(api("open", "{\"dialog\":76}").status, 200);
}

TEST_F(WebServer, StopsCleanlyWhileABoxWaits) {
  askAboutSeparateLines();
  // TearDown stops the server now; it must end (and give every record back) at once.
}

}  // namespace
