// The dialogs' session behind the web page. The dialog manager and the engine are used from
// one thread of their own; the server hands it the page's requests and gets each reply when
// the session next waits for the user (the event is done, or a message box or a modal
// sub-dialog waits), so that a callback can stop half way for an answer.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "host/dlg/json.h"
#include "host/dlg/messages.h"

namespace velk {

struct WebReply {
  int status = 200;
  std::string json;
};
using WebReplier = std::function<void(WebReply)>;

inline constexpr size_t kMaxFieldText = 4096;  // one typed text

class DialogSession {
 public:
  struct Refusal {
    int status = 0;  // 0: done; else the HTTP status of the refusal
    std::string why;
  };
  using Engine = std::function<int32_t(std::string_view text)>;
  // `workDir`: a private folder for the listing of each run and its charts; `engine` runs a
  // command text (0: no error).
  DialogSession(std::string templates, std::string workDir, Engine engine);
  ~DialogSession();
  DialogSession(const DialogSession&) = delete;
  DialogSession& operator=(const DialogSession&) = delete;

  // Loads the templates on the calling thread, then starts the session's thread; the
  // problems of templates that could not be read.
  std::vector<std::string> start();
  // Any thread: queues a request ("state", "open", "event", "answer", "reset", "run").
  void post(std::string op, host::dlg::Json body, WebReplier reply);
  // Any thread: ends the session (an open box gets the answer that leaves everything as it
  // was, a running command is interrupted) and waits for its thread.
  void stop();
  // Whether a command runs in the engine now (any thread).
  bool engineRunning() const { return engineRunning_.load(); }

 private:
  struct Request {
    std::string op;
    host::dlg::Json body;
    WebReplier reply;
  };
  struct Box {
    host::dlg::MessageEntry entry;
    int32_t buttons = 1;
    std::optional<int32_t> answer;
    std::string detail;  // what the engine said against the check the box is about
  };
  struct Run {
    std::string command;
    int32_t result = 0;
    std::string html;
  };

  void threadMain();
  // Serves requests until `done` holds (or the session stops), replying to the request in
  // hand each time the session is about to wait.
  void serveUntil(const std::function<bool()>& done);
  std::optional<Request> next();
  void handle(Request& r);
  Refusal handleAnswer(const host::dlg::Json& body);
  Refusal handleOpen(const host::dlg::Json& body);
  Refusal handleEvent(const host::dlg::Json& body);
  Refusal handleReset(const host::dlg::Json& body);
  Refusal handleRun(const host::dlg::Json& body);
  Refusal userAction(int32_t dialog, const host::dlg::Json& body);
  void afterEvent(int32_t dialog);
  int32_t runInEngine(std::string_view text);
  int32_t checkInEngine(std::string_view text);
  int32_t askBox(const host::dlg::MessageEntry& entry, int32_t buttons);
  std::string stateJson();

  std::string templates_, workDir_;
  Engine engine_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Request> queue_;
  bool stopping_ = false;
  std::atomic<bool> engineRunning_{false};
  std::thread thread_;

  // Used on the session's thread only.
  std::optional<WebReplier> inHand_;  // the request whose reply waits for the next wait
  std::vector<Run> runs_;             // runs since the last reply
  std::vector<std::string> pasted_;   // pasted commands since the last reply
  std::vector<std::string> problems_; // broken invariants since the last reply
  std::vector<Box*> boxes_;           // the boxes on screen, the front one last
  int32_t openDialog_ = 0;
  int32_t runCount_ = 0;
  std::ostringstream text_;           // the text listing (the page shows the HTML copy)
  std::string checkReport_;           // the errors of the last check the engine refused
};

}  // namespace velk
