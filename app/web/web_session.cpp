// The dialogs' session behind the web page.
#include "web/web_session.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>

#include "dialogs/dialog_events.h"
#include "host/dialog.h"
#include "host/errors.h"
#include "host/listing.h"
#include "host/session.h"
#include "web/web_state.h"

namespace velk {
using namespace host::dlg;

namespace {

using Refusal = DialogSession::Refusal;
Refusal malformed(std::string why) { return {400, std::move(why)}; }
Refusal outOfOrder(std::string why) { return {409, std::move(why)}; }

// The body of an HTML listing file: what lies between its <body> and </body>.
std::string listingBody(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string html((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  size_t from = html.find("<body>");
  size_t to = html.rfind("</body>");
  if (from == std::string::npos || to == std::string::npos || to < from) return html;
  from += 6;
  return html.substr(from, to - from);
}

// A member of a request of one kind: a number (intOf reads it, a number that is no whole one
// as its fallback), a text or an array; null when it is absent or of another kind.
const Json* numberMember(const Json& body, std::string_view name) {
  const Json* m = member(body, name);
  return m && m->is_number() ? m : nullptr;
}
const Json* textMember(const Json& body, std::string_view name) {
  const Json* m = member(body, name);
  return m && m->is_string() ? m : nullptr;
}
const Json* arrayMember(const Json& body, std::string_view name) {
  const Json* m = member(body, name);
  return m && m->is_array() ? m : nullptr;
}

std::string errorJson(const std::string& why) { return jsonText({{"error", why}}); }

}  // namespace

DialogSession::DialogSession(std::string templates, std::string workDir, Engine engine)
    : templates_(std::move(templates)), workDir_(std::move(workDir)), engine_(std::move(engine)) {}

DialogSession::~DialogSession() { stop(); }

std::vector<std::string> DialogSession::start() {
  std::vector<std::string> problems = loadTemplateDir(templates_);
  std::filesystem::create_directories(workDir_ + "/charts");
  host::settings().chartDir = workDir_ + "/charts";
  host::listing().setTextStream(&text_);
  setCommandRunner([this](std::string_view text) { return runInEngine(text); });
  setBoxPrompt([this](const MessageEntry& entry, int32_t buttons) { return askBox(entry, buttons); });
  setModalRunner([this](int32_t dialog, int32_t number) {
    serveUntil([dialog, number] {
      const std::vector<int32_t>& open = openWindows(dialog);
      return std::find(open.begin(), open.end(), number) == open.end();
    });
  });
  refreshMirror();
  thread_ = std::thread([this] { threadMain(); });
  return problems;
}

void DialogSession::post(std::string op, Json body, WebReplier reply) {
  {
    std::lock_guard lock(mutex_);
    if (!stopping_) {
      queue_.push_back({std::move(op), std::move(body), std::move(reply)});
      wake_.notify_one();
      return;
    }
  }
  reply({503, errorJson("velk is stopping")});
}

void DialogSession::stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    wake_.notify_all();
  }
  if (engineRunning_) host::raiseInterrupt();
  if (thread_.joinable()) thread_.join();
}

void DialogSession::threadMain() {
  serveUntil([] { return false; });
  // Whatever is still on screen is cancelled, so that its item data is given back.
  for (int32_t number : knownDialogs())
    if (DialogRecord* d = DlgDialogTable(number); d && d->window != 0) cancelWindow(*d, d->mainWindow);
  setBoxPrompt(nullptr);
  setModalRunner(nullptr);
  setCommandRunner(nullptr);
  resetDialogManager();
  host::listing().setTextStream(nullptr);
  std::error_code ignored;
  std::filesystem::remove_all(workDir_, ignored);
}

std::optional<DialogSession::Request> DialogSession::next() {
  std::unique_lock lock(mutex_);
  wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
  if (stopping_) return std::nullopt;
  Request r = std::move(queue_.front());
  queue_.pop_front();
  return r;
}

void DialogSession::serveUntil(const std::function<bool()>& done) {
  for (;;) {
    // A nested wait that has ended returns first: the callback that waited goes on, and
    // the reply waits for the next time the session waits for the user.
    if (done()) return;
    if (inHand_) {
      WebReplier reply = std::move(*inHand_);
      inHand_.reset();
      reply({200, stateJson()});
    }
    std::optional<Request> r = next();
    if (!r) return;
    handle(*r);
  }
}

void DialogSession::handle(Request& r) {
  // The reply is in hand before the work starts: a callback may wait for the user half way
  // (a box, a modal sub-dialog), and the page then hears of it at once.
  inHand_ = std::move(r.reply);
  Refusal refusal;
  if (r.op == "state") {
  } else if (r.op == "answer") {
    refusal = handleAnswer(r.body);
  } else if (!boxes_.empty()) {
    refusal = outOfOrder("a message box is waiting for its answer");
  } else if (r.op == "open") {
    refusal = handleOpen(r.body);
  } else if (r.op == "event") {
    refusal = handleEvent(r.body);
  } else if (r.op == "reset") {
    refusal = handleReset(r.body);
  } else if (r.op == "run") {
    refusal = handleRun(r.body);
  } else {
    refusal = {404, "there is no request \"" + r.op + "\""};
  }
  // Every refusal comes before anything has changed, so the reply is still in hand.
  if (refusal.status && inHand_) {
    WebReplier reply = std::move(*inHand_);
    inHand_.reset();
    reply({refusal.status, errorJson(refusal.why)});
  }
}

Refusal DialogSession::handleAnswer(const Json& body) {
  if (boxes_.empty()) return outOfOrder("no message box is waiting for an answer");
  const Json* button = numberMember(body, "button");
  Box& box = *boxes_.back();
  int32_t answer = button ? intOf(*button, -1) : -1;
  if (answer != 1 && !(answer == 0 && box.buttons == 2))
    return malformed(box.buttons == 2 ? "the answer is button 1 (the first) or 0 (the second)"
                                      : "the box has only its OK button: the answer is 1");
  box.answer = answer;
  return {};
}

Refusal DialogSession::handleOpen(const Json& body) {
  const Json* number = numberMember(body, "dialog");
  if (!number) return malformed("open needs the \"dialog\" number");
  int32_t dialog = intOf(*number);
  const DialogRecord* proto = DlgDialogPrototype(dialog);
  if (!proto) return malformed("there is no dialog " + std::to_string(dialog));
  // A dialog another hands over to needs what that one defines first.
  if (int32_t through = reachedThrough(dialog))
    return outOfOrder("the dialog \"" + proto->title + "\" opens from the dialog \"" + DlgDialogPrototype(through)->title + "\"");
  if (openDialog_) {
    const DialogRecord* open = DlgDialogTable(openDialog_);
    return outOfOrder("the dialog \"" + (open ? open->title : std::string()) + "\" is open; close it first");
  }
  refreshMirror();
  // A form B callback is called as its dialog opens, and a dialog may hand over to another.
  for (int32_t other : knownDialogs())
    if (const DialogRecord* p = DlgDialogPrototype(other)) registerLibraryCallback(*p);
  std::string problem;
  openDialog_ = dialog;  // a form B callback may ask as the dialog opens
  if (!openDialog(dialog, problem)) {
    openDialog_ = 0;
    return outOfOrder(problem);
  }
  afterEvent(dialog);
  return {};
}

Refusal DialogSession::handleEvent(const Json& body) {
  const Json* number = numberMember(body, "dialog");
  if (!number) return malformed("an event needs the \"dialog\" number");
  int32_t dialog = intOf(*number);
  if (!DlgDialogPrototype(dialog)) return malformed("there is no dialog " + std::to_string(dialog));
  if (dialog != openDialog_) return outOfOrder("dialog " + std::to_string(dialog) + " is not open");
  Refusal refusal = userAction(dialog, body);
  if (refusal.status == 0) afterEvent(dialog);
  return refusal;
}

Refusal DialogSession::userAction(int32_t dialog, const Json& body) {
  const Json* id = numberMember(body, "control");
  const Json* actionMember = textMember(body, "action");
  if (!id || !actionMember) return malformed("an event needs its \"control\" and \"action\"");
  const std::string action = actionMember->get<std::string>();
  const ControlRecord* c = findControl(dialog, intOf(*id));
  if (!c) return malformed("dialog " + std::to_string(dialog) + " has no control " + std::to_string(intOf(*id)));
  if (!c->onScreen || c->window != openWindows(dialog).back())
    return outOfOrder("control " + std::to_string(c->id) + " is not in the window in front");
  const Json* text = textMember(body, "text");
  if (text && text->get_ref<const std::string&>().size() > kMaxFieldText)
    return malformed("the text is longer than " + std::to_string(kMaxFieldText) + " characters");
  std::string why;
  if (action == "press") {
    why = pressControl(dialog, c->id);
  } else if (action == "type") {
    if (!text) return malformed("type needs the \"text\"");
    if (c->kind != ControlKind::Edit) return malformed("control " + std::to_string(c->id) + " is not an edit field");
    why = typeControlText(dialog, c->id, text->get<std::string>());
  } else if (action == "select") {
    const Json* items = arrayMember(body, "items");
    if (!items) return malformed("select needs the \"items\"");
    std::vector<std::string> names;
    for (const Json& item : *items) {
      if (!item.is_string()) return malformed("the items to select are texts");
      names.push_back(item.get<std::string>());
    }
    why = selectListItems(dialog, c->id, names);
  } else if (action == "choose") {
    const Json* item = textMember(body, "item");
    if (!item) return malformed("choose needs the \"item\"");
    if (c->kind != ControlKind::ListButton) return malformed("control " + std::to_string(c->id) + " is not a list button");
    why = chooseListItem(dialog, c->id, item->get<std::string>());
  } else {
    return malformed("there is no action \"" + action + "\"");
  }
  return why.empty() ? Refusal{} : outOfOrder(why);
}

// After an event: what closing the dialog gave, the dialog now in front (one may hand over to
// another, or show another in front of it, or close and uncover the one behind), and the
// invariants of every dialog on screen.
void DialogSession::afterEvent(int32_t dialog) {
  const DialogRecord* d = DlgDialogTable(dialog);
  if (!d || d->window == 0) {
    const DialogOutcome& o = dialogOutcome(dialog);
    if (!o.problem.empty()) problems_.push_back("the command could not be composed: " + o.problem);
    if (o.pasted && !o.command.empty()) pasted_.push_back(o.command);
  }
  openDialog_ = frontDialog();
  for (int32_t number : knownDialogs())
    if (const DialogRecord* shown = DlgDialogTable(number); shown && shown->window != 0)
      for (std::string& p : checkDialogInvariants(number)) problems_.push_back(std::move(p));
}

Refusal DialogSession::handleReset(const Json& body) {
  const Json* number = numberMember(body, "dialog");
  if (!number) return malformed("reset needs the \"dialog\" number");
  int32_t dialog = intOf(*number);
  if (dialog != openDialog_) return outOfOrder("dialog " + std::to_string(dialog) + " is not open");
  DialogRecord* d = DlgDialogTable(dialog);
  if (openWindows(dialog).size() != 1) return outOfOrder("close the sub-dialog first");
  // Such a dialog opens only from the one it is reached through: it cannot start afresh alone.
  if (int32_t through = reachedThrough(dialog))
    return outOfOrder("the dialog \"" + d->title + "\" starts from the dialog \"" +
                      DlgDialogPrototype(through)->title + "\": Cancel it and open that one again");
  // The dialog as it first opens: its records are made afresh from the template.
  cancelWindow(*d, d->mainWindow);
  disposeDialog(dialog);
  openDialog_ = 0;
  return handleOpen({{"dialog", dialog}});
}

Refusal DialogSession::handleRun(const Json& body) {
  const Json* text = textMember(body, "text");
  if (!text) return malformed("run needs the command \"text\"");
  // The dialogs read the dictionary as it was when they opened.
  if (openDialog_) return outOfOrder("close the open dialog before running commands");
  IpcSubmitCommand(0, text->get<std::string>(), nullptr);
  return {};
}

int32_t DialogSession::runInEngine(std::string_view text) {
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return 1;
  }
  if (submissionMode() == kSubmitCheck) return checkInEngine(text);
  std::string path = workDir_ + "/run-" + std::to_string(++runCount_) + ".html";
  Run run{std::string(text), 1, {}};
  if (!host::listing().openHtml(path)) {
    run.html = "<p class=\"error\">The listing could not be written to " + path + ".</p>";
    runs_.push_back(std::move(run));
    return 1;
  }
  engineRunning_ = true;
  run.result = engine_(text);
  host::listing().flush();
  host::listing().closeHtml();
  engineRunning_ = false;
  run.html = listingBody(path);
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
  for (const auto& chart : std::filesystem::directory_iterator(workDir_ + "/charts", ignored))
    std::filesystem::remove(chart.path(), ignored);
  text_.str({});
  runs_.push_back(std::move(run));
  return runs_.back().result;
}

// A dialog's check is no run of the user's: it leaves nothing in the output pane. What the
// engine says against it goes with the box the dialog shows about the refusal.
int32_t DialogSession::checkInEngine(std::string_view text) {
  checkReport_.clear();
  const size_t before = host::messageLog().size();
  engineRunning_ = true;
  int32_t result = engine_(text);
  host::listing().flush();
  engineRunning_ = false;
  text_.str({});
  const std::vector<host::MessageRecord>& log = host::messageLog();
  for (size_t i = std::min(before, log.size()); i < log.size() && result != 0; ++i)
    if (log[i].severity >= 3) checkReport_ += (checkReport_.empty() ? "" : "\n") + log[i].printed;
  return result;
}

int32_t DialogSession::askBox(const MessageEntry& entry, int32_t buttons) {
  Box box{entry, buttons, std::nullopt, std::move(checkReport_)};
  checkReport_.clear();
  boxes_.push_back(&box);
  serveUntil([&box] { return box.answer.has_value(); });
  boxes_.pop_back();
  // A session that stops while the box waits leaves everything as it was.
  return box.answer.value_or(kAnswerKeeps);
}

std::string DialogSession::stateJson() {
  Json box = nullptr;
  if (!boxes_.empty()) {
    const Box& b = *boxes_.back();
    box = {{"kind", b.entry.box},
           {"number", b.entry.number},
           {"text", b.entry.text.empty() ? "Message " + std::to_string(b.entry.number) : b.entry.text},
           {"buttons", b.buttons},
           {"keeps", kAnswerKeeps}};
    if (!b.detail.empty()) box["detail"] = b.detail;
  }
  Json runs = Json::array();
  for (const Run& r : runs_) runs.push_back({{"command", r.command}, {"ok", r.result == 0}, {"html", r.html}});
  Json state = {{"variables", variablesJson()},
                {"dialogs", dialogMenuJson()},
                {"open", openDialog_ && DlgDialogTable(openDialog_) ? openDialogJson(openDialog_) : Json(nullptr)},
                {"behind", dialogsBehindJson()},
                {"box", std::move(box)},
                {"runs", std::move(runs)},
                {"pasted", pasted_},
                {"problems", problems_}};
  // What the reply reports is not kept: the logs would otherwise only grow.
  runs_.clear();
  pasted_.clear();
  problems_.clear();
  clearBoxLog();
  clearEngineLog();
  clearCallTrace();
  return jsonText(state);
}

}  // namespace velk
