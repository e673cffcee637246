// Dialog templates: JSON descriptions of a dialog's windows, controls and command.
#include <algorithm>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>

#include "host/dlg/manager.h"
#include "host/dlg/templates.h"

namespace host::dlg {
namespace {

// Turns JSON template files into DialogRecords and registers them. loadTemplateDir collects the
// files of a folder, loadTemplateFile reads each one, and dialogFromTemplate checks and fills the
// record. Windows are read before controls and controls before the required list, because each
// step looks up numbers gathered by the one before. The first fault ends a template with false and
// a text in problem, leaving the record partly filled, while the remaining files are still loaded.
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

bool controlFrom(const Json& j, int32_t mainWindow, ControlRecord& c, std::string& problem) {
  c.id = memberInt(j, "id", -1);
  // The comma operator stores the text first and then yields false as the result; the other
  // refusals use the same form. An id of 0 is accepted.
  if (c.id < 0) return problem = "a control has no id", false;
  std::string where = "control " + std::to_string(c.id) + ": ";
  auto kind = kKinds.find(memberText(j, "kind"));
  if (kind == kKinds.end()) return problem = where + "unknown kind '" + memberText(j, "kind") + "'", false;
  c.kind = kind->second;
  c.window = memberInt(j, "window", mainWindow);
  c.blockControl = memberInt(j, "perBlock", 0);
  ControlTemplate& t = c.tmpl;
  t.label = memberText(j, "label");
  // A stated action wins over the default, so an arrow becomes a Transfer only when its template
  // names no action.
  if (member(j, "action")) {
    auto action = kActions.find(memberText(j, "action"));
    if (action == kActions.end()) return problem = where + "unknown action '" + memberText(j, "action") + "'", false;
    t.action = action->second;
  } else if (c.kind == ControlKind::Arrow) {
    t.action = StandardAction::Transfer;
  }
  if (const Json* args = member(j, "args")) {
    // The count is checked before the loop because i indexes t.args directly.
    if (!args->is_array() || args->size() > 4) return problem = where + "args takes up to four values", false;
    for (size_t i = 0; i < args->size(); ++i) {
      const Json& x = (*args)[i];
      // The word "event" is stored as the marker kEventArgument instead of a number. Positions the
      // template leaves out keep the values the record started with.
      if (x.is_string() && x.get<std::string>() == "event")
        t.args[i] = kEventArgument;
      else if (x.is_number())
        t.args[i] = intOf(x);
      else
        return problem = where + "an argument is neither a number nor \"event\"", false;
    }
  }
  t.group = memberInt(j, "group", 0);
  t.target = memberInt(j, "target", 0);
  t.from = memberInt(j, "from", 0);
  t.to = memberInt(j, "to", 0);
  t.factorList = memberFlag(j, "factorList", false);
  t.sourceVariables = memberFlag(j, "source", false);
  std::string filter = memberText(j, "filter");
  // Both a missing filter and an unknown word give 0, so the next line also looks at the text: an
  // empty filter passes, while "date" is refused.
  t.typeFilter = filter == "numeric" ? 1 : filter == "string" ? 2 : 0;
  if (!filter.empty() && t.typeFilter == 0) return problem = where + "filter is numeric or string", false;
  t.maxItems = memberInt(j, "max", t.maxItems);
  t.text = memberText(j, "text");
  t.state = static_cast<int16_t>(memberInt(j, "state", 0));
  t.enabled = memberFlag(j, "enabled", true);
  t.inputMode = memberText(j, "input") == "numbers" ? kInputNumbers : 0;
  t.compose = memberText(j, "compose");
  t.after = memberInt(j, "after", 0);
  std::string field = memberText(j, "field");
  if (!field.empty() && field != "text" && field != "value" && field != "expression")
    return problem = where + "field is text, value or expression", false;
  // "value" sets neither flag and so has the same effect as leaving the field out.
  t.quoted = field == "text";
  t.expression = field == "expression";
  if (const Json* limits = member(j, "limits")) {
    if (!limits->is_array() || limits->size() != 2) return problem = where + "limits takes two numbers", false;
    c.lo = intOf((*limits)[0]);
    c.hi = intOf((*limits)[1]);
  }
  if (const Json* ch = member(j, "choices")) {
    if (!ch->is_array()) return problem = where + "choices is a list of texts", false;
    // An element that is not a text becomes an empty choice, so the choices after it keep their
    // positions.
    for (const Json& x : *ch) c.choices.push_back(x.is_string() ? x.get<std::string>() : std::string());
  }
  // State 0, given or by default, becomes kArrowForward for an arrow; any other state from the
  // template stays.
  if (c.kind == ControlKind::Arrow) t.state = t.state == 0 ? kArrowForward : t.state;
  return true;
}

// [[from, to], ...]: controls the host copies at a window's opening or acceptance.
bool copyPairs(const Json& w, const char* key, std::vector<std::pair<int32_t, int32_t>>& pairs, std::string& problem) {
  // A window without this key is valid and leaves the pairs empty.
  const Json* list = member(w, key);
  if (!list) return true;
  auto isPair = [](const Json& pair) { return pair.is_array() && pair.size() == 2; };
  // The whole list is checked before anything is stored, so the loop below can index pair[0] and
  // pair[1] and a bad list adds no pairs.
  if (!list->is_array() || !std::all_of(list->begin(), list->end(), isPair))
    return problem = std::string("window ") + std::to_string(memberInt(w, "number", 0)) + ": " + key + " holds pairs [from, to]", false;
  for (const Json& pair : *list) pairs.emplace_back(intOf(pair[0]), intOf(pair[1]));
  return true;
}

// [[list, "mark"], ...]: lists whose items the window marks when it is accepted.
bool markPairs(const Json& w, std::vector<std::pair<int32_t, std::string>>& marks, std::string& problem) {
  const Json* list = member(w, "marksOnAccept");
  if (!list) return true;
  // Element types are checked here too, because get<std::string> throws on a value that is not a
  // string.
  auto isMark = [](const Json& pair) { return pair.is_array() && pair.size() == 2 && pair[0].is_number() && pair[1].is_string(); };
  if (!list->is_array() || !std::all_of(list->begin(), list->end(), isMark))
    return problem = "window " + std::to_string(memberInt(w, "number", 0)) + ": marksOnAccept holds pairs [list, \"mark\"]", false;
  for (const Json& pair : *list) marks.emplace_back(intOf(pair[0]), pair[1].get<std::string>());
  return true;
}

}  // namespace

bool dialogFromTemplate(const Json& j, DialogRecord& d, std::string& problem) {
  // Clearing the record first means that nothing from an earlier use survives, even when the
  // template is refused.
  d = DialogRecord{};
  d.number = memberInt(j, "dialog", 0);
  if (d.number <= 0) return problem = "the template has no dialog number", false;
  d.title = memberText(j, "title");
  d.callback = memberText(j, "callback");
  std::string form = memberText(j, "form");
  d.form = form == "A" ? CallForm::A : form == "B" ? CallForm::B : CallForm::None;
  // An unknown form also reads as None, so a form such as "C" is refused only when a callback is
  // named.
  if (!d.callback.empty() && d.form == CallForm::None) return problem = "a callback needs form A or B", false;
  d.procedure = memberText(j, "procedure");
  d.available = memberFlag(j, "available", true);
  d.rememberNotice = memberInt(j, "rememberNotice", -1);
  const Json* windows = member(j, "windows");
  if (!windows || !windows->is_array() || windows->empty()) return problem = "the template has no windows", false;
  for (const Json& w : *windows) {
    WindowTemplate wt{memberInt(w, "number", 0), memberText(w, "title"), memberInt(w, "openNotice", -1), {}, {}, {}};
    // The calls run left to right and stop at the first failure, so problem describes the first
    // bad list.
    if (!copyPairs(w, "copiesOnOpen", wt.copiesOnOpen, problem) || !copyPairs(w, "copiesOnAccept", wt.copiesOnAccept, problem) ||
        !markPairs(w, wt.marksOnAccept, problem))
      return false;
    d.windows.push_back(std::move(wt));
  }
  // The first window listed is the main one. This must be set before the controls are read, as a
  // control that names no window is placed there.
  d.mainWindow = d.windows.front().number;
  const Json* controls = member(j, "controls");
  if (!controls || !controls->is_array()) return problem = "the template has no controls", false;
  for (const Json& c : *controls) {
    ControlRecord rec;
    if (!controlFrom(c, d.mainWindow, rec, problem)) return false;
    bool known = false;
    for (const WindowTemplate& w : d.windows) known = known || w.number == rec.window;
    if (!known) return problem = "control " + std::to_string(rec.id) + " is in an unknown window", false;
    // Each control is compared with those already accepted, so the second use of an id is the one
    // refused.
    for (const ControlRecord& other : d.controls)
      if (other.id == rec.id) return problem = "control " + std::to_string(rec.id) + " is given twice", false;
    d.controls.push_back(std::move(rec));
  }
  if (const Json* required = member(j, "requires")) {
    if (!required->is_array()) return problem = "requires is a list of control numbers", false;
    for (const Json& id : *required) {
      // The fallback of -1 can match no control, since controlFrom refuses negative ids.
      int32_t number = intOf(id, -1);
      bool known = false;
      for (const ControlRecord& c : d.controls) known = known || c.id == number;
      if (!known) return problem = "requires names control " + std::to_string(number) + ", which the dialog lacks", false;
      d.required.push_back(number);
    }
  }
  if (const Json* command = member(j, "command")) {
    if (!command->is_array()) return problem = "the command is a list of lines", false;
    // A line that is not a text is kept as an empty one, so the later lines do not move up.
    for (const Json& line : *command) d.command.push_back(line.is_string() ? line.get<std::string>() : std::string());
  }
  return true;
}

bool loadTemplateFile(const std::string& path, std::string& problem) {
  Json j;
  // The record is local and is registered only after every check has passed, so a faulty file
  // registers nothing.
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
  // With the error_code form, a folder that cannot be opened gives an empty loop and sets ec
  // instead of throwing.
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec))
    if (entry.path().extension() == ".json") files.push_back(entry.path().string());
  if (ec) problems.push_back("cannot read the folder " + dir);
  // Directory order is unspecified; sorting fixes the order in which dialogs are registered and
  // problems listed.
  std::sort(files.begin(), files.end());
  for (const std::string& f : files) {
    std::string problem;
    if (!loadTemplateFile(f, problem)) problems.push_back(problem);
  }
  return problems;
}

}  // namespace host::dlg
