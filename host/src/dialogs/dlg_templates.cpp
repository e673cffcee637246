// Dialog templates: JSON descriptions of a dialog's windows, controls and command.
#include <algorithm>
#include <filesystem>
#include <map>

#include "host/dlg/manager.h"
#include "host/dlg/templates.h"

namespace host::dlg {
namespace {

const std::map<std::string, ControlKind> kKinds = {
    {"button", ControlKind::Button}, {"check", ControlKind::Check},       {"option", ControlKind::Option},
    {"edit", ControlKind::Edit},     {"list", ControlKind::List},         {"listbutton", ControlKind::ListButton},
    {"arrow", ControlKind::Arrow},   {"display", ControlKind::Display},   {"hidden", ControlKind::Hidden},
    {"hiddenlist", ControlKind::HiddenList}, {"block", ControlKind::Block}};

const std::map<std::string, StandardAction> kActions = {
    {"ok", StandardAction::Ok},         {"paste", StandardAction::Paste},   {"cancel", StandardAction::Cancel},
    {"continue", StandardAction::Continue}, {"open", StandardAction::Open}, {"transfer", StandardAction::Transfer},
    {"add", StandardAction::Add},       {"change", StandardAction::Change}, {"remove", StandardAction::Remove},
    {"next", StandardAction::NextBlock}, {"previous", StandardAction::PreviousBlock},
    {"handover", StandardAction::Handover}, {"show", StandardAction::Show}, {"reset", StandardAction::Reset}};

int32_t intOf(const Json& j, const char* key, int32_t fallback) {
  const Json* v = j.get(key);
  return v ? v->asInt(fallback) : fallback;
}

std::string textOf(const Json& j, const char* key) {
  const Json* v = j.get(key);
  return v && v->isString() ? v->string : std::string();
}

bool controlFrom(const Json& j, int32_t mainWindow, ControlRecord& c, std::string& problem) {
  c.id = intOf(j, "id", -1);
  if (c.id < 0) return problem = "a control has no id", false;
  std::string where = "control " + std::to_string(c.id) + ": ";
  auto kind = kKinds.find(textOf(j, "kind"));
  if (kind == kKinds.end()) return problem = where + "unknown kind '" + textOf(j, "kind") + "'", false;
  c.kind = kind->second;
  c.window = intOf(j, "window", mainWindow);
  c.blockControl = intOf(j, "perBlock", 0);
  ControlTemplate& t = c.tmpl;
  t.label = textOf(j, "label");
  if (const Json* a = j.get("action")) {
    auto action = kActions.find(a->string);
    if (action == kActions.end()) return problem = where + "unknown action '" + a->string + "'", false;
    t.action = action->second;
  } else if (c.kind == ControlKind::Arrow) {
    t.action = StandardAction::Transfer;
  }
  if (const Json* args = j.get("args")) {
    if (!args->isArray() || args->array.size() > 4) return problem = where + "args takes up to four values", false;
    for (size_t i = 0; i < args->array.size(); ++i) {
      const Json& x = args->array[i];
      if (x.isString() && x.string == "event")
        t.args[i] = kEventArgument;
      else if (x.isNumber())
        t.args[i] = x.asInt();
      else
        return problem = where + "an argument is neither a number nor \"event\"", false;
    }
  }
  t.group = intOf(j, "group", 0);
  t.target = intOf(j, "target", 0);
  t.from = intOf(j, "from", 0);
  t.to = intOf(j, "to", 0);
  t.factorList = j.get("factorList") && j.get("factorList")->boolean;
  t.sourceVariables = j.get("source") && j.get("source")->boolean;
  std::string filter = textOf(j, "filter");
  t.typeFilter = filter == "numeric" ? 1 : filter == "string" ? 2 : 0;
  if (!filter.empty() && t.typeFilter == 0) return problem = where + "filter is numeric or string", false;
  t.maxItems = intOf(j, "max", t.maxItems);
  t.text = textOf(j, "text");
  t.state = static_cast<int16_t>(intOf(j, "state", 0));
  t.enabled = !(j.get("enabled") && !j.get("enabled")->boolean);
  t.inputMode = textOf(j, "input") == "numbers" ? kInputNumbers : 0;
  t.compose = textOf(j, "compose");
  t.after = intOf(j, "after", 0);
  std::string field = textOf(j, "field");
  if (!field.empty() && field != "text" && field != "value") return problem = where + "field is text or value", false;
  t.quoted = field == "text";
  if (const Json* limits = j.get("limits")) {
    if (!limits->isArray() || limits->array.size() != 2) return problem = where + "limits takes two numbers", false;
    c.lo = limits->array[0].asInt();
    c.hi = limits->array[1].asInt();
  }
  if (const Json* ch = j.get("choices"))
    for (const Json& x : ch->array) c.choices.push_back(x.string);
  if (c.kind == ControlKind::Arrow) t.state = t.state == 0 ? kArrowForward : t.state;
  return true;
}

// [[from, to], ...]: controls the host copies at a window's opening or acceptance.
bool copyPairs(const Json& w, const char* key, std::vector<std::pair<int32_t, int32_t>>& pairs, std::string& problem) {
  const Json* list = w.get(key);
  if (!list) return true;
  for (const Json& pair : list->array) {
    if (!pair.isArray() || pair.array.size() != 2)
      return problem = std::string("window ") + std::to_string(intOf(w, "number", 0)) + ": " + key + " holds pairs [from, to]", false;
    pairs.emplace_back(pair.array[0].asInt(), pair.array[1].asInt());
  }
  return true;
}

// [[list, "mark"], ...]: lists whose items the window marks when it is accepted.
bool markPairs(const Json& w, std::vector<std::pair<int32_t, std::string>>& marks, std::string& problem) {
  const Json* list = w.get("marksOnAccept");
  if (!list) return true;
  for (const Json& pair : list->array) {
    if (!pair.isArray() || pair.array.size() != 2 || !pair.array[0].isNumber() || !pair.array[1].isString())
      return problem = "window " + std::to_string(intOf(w, "number", 0)) + ": marksOnAccept holds pairs [list, \"mark\"]", false;
    marks.emplace_back(pair.array[0].asInt(), pair.array[1].string);
  }
  return true;
}

}  // namespace

bool dialogFromTemplate(const Json& j, DialogRecord& d, std::string& problem) {
  d = DialogRecord{};
  d.number = intOf(j, "dialog", 0);
  if (d.number <= 0) return problem = "the template has no dialog number", false;
  d.title = textOf(j, "title");
  d.callback = textOf(j, "callback");
  std::string form = textOf(j, "form");
  d.form = form == "A" ? CallForm::A : form == "B" ? CallForm::B : CallForm::None;
  if (!d.callback.empty() && d.form == CallForm::None) return problem = "a callback needs form A or B", false;
  d.procedure = textOf(j, "procedure");
  d.available = !(j.get("available") && !j.get("available")->boolean);
  d.rememberNotice = intOf(j, "rememberNotice", -1);
  const Json* windows = j.get("windows");
  if (!windows || !windows->isArray() || windows->array.empty()) return problem = "the template has no windows", false;
  for (const Json& w : windows->array) {
    WindowTemplate wt{intOf(w, "number", 0), textOf(w, "title"), intOf(w, "openNotice", -1), {}, {}, {}};
    if (!copyPairs(w, "copiesOnOpen", wt.copiesOnOpen, problem) || !copyPairs(w, "copiesOnAccept", wt.copiesOnAccept, problem) ||
        !markPairs(w, wt.marksOnAccept, problem))
      return false;
    d.windows.push_back(std::move(wt));
  }
  d.mainWindow = d.windows.front().number;
  const Json* controls = j.get("controls");
  if (!controls || !controls->isArray()) return problem = "the template has no controls", false;
  for (const Json& c : controls->array) {
    ControlRecord rec;
    if (!controlFrom(c, d.mainWindow, rec, problem)) return false;
    bool known = false;
    for (const WindowTemplate& w : d.windows) known = known || w.number == rec.window;
    if (!known) return problem = "control " + std::to_string(rec.id) + " is in an unknown window", false;
    for (const ControlRecord& other : d.controls)
      if (other.id == rec.id) return problem = "control " + std::to_string(rec.id) + " is given twice", false;
    d.controls.push_back(std::move(rec));
  }
  if (const Json* required = j.get("requires"))
    for (const Json& id : required->array) {
      bool known = false;
      for (const ControlRecord& c : d.controls) known = known || c.id == id.asInt(-1);
      if (!known) return problem = "requires names control " + std::to_string(id.asInt(-1)) + ", which the dialog lacks", false;
      d.required.push_back(id.asInt());
    }
  if (const Json* command = j.get("command"))
    for (const Json& line : command->array) d.command.push_back(line.string);
  return true;
}

bool loadTemplateFile(const std::string& path, std::string& problem) {
  Json j;
  DialogRecord d;
  if (!readJsonFile(path, j, problem)) return false;
  if (!dialogFromTemplate(j, d, problem)) {
    problem = path + ": " + problem;
    return false;
  }
  registerDialog(std::move(d));
  return true;
}

std::vector<std::string> loadTemplateDir(const std::string& dir) {
  std::vector<std::string> problems;
  std::error_code ec;
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec))
    if (entry.path().extension() == ".json") files.push_back(entry.path().string());
  if (ec) problems.push_back("cannot read the folder " + dir);
  std::sort(files.begin(), files.end());
  for (const std::string& f : files) {
    std::string problem;
    if (!loadTemplateFile(f, problem)) problems.push_back(problem);
  }
  return problems;
}

}  // namespace host::dlg
