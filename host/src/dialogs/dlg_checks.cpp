// Text helpers and field checks of the dialog manager.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <string>

#include "host/activefile.h"
#include "host/dlg/checks.h"
#include "host/dlg/fields.h"
#include "host/dlg/manager.h"
#include "host/dlg/messages.h"

namespace host::dlg {
namespace {

// Searches, quotes, converts and validates the text typed into dialog fields. The name and number
// checks trim the control's current text and report a failure through veto, which also sets the
// dialog's stayOpen mark. DlgConfirmDialog shows its own messages and answers 0 or 1 instead.
// Which characters form a name is decided by two resource strings, and pastQuote lets both the
// name search and the parenthesis check skip quoted text alike.
bool inSet(char c, int32_t stringNumber) {
  return c != '\0' && resourceString(stringNumber).find(c) != std::string::npos;
}
bool nameChar(char c) { return inSet(c, 4650); }
bool nameStart(char c) { return inSet(c, 4651); }

bool sameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// Past a quoted text starting at `i` (a doubled quote stays inside); the end when unclosed.
size_t pastQuote(std::string_view t, size_t i, bool& closed) {
  char q = t[i++];
  closed = false;
  while (i < t.size()) {
    // Tested before the closing quote, or a doubled one would end the text early: in 'a''b' the
    // pair at 2 and 3 is skipped and the result is 6.
    if (t[i] == q && i + 1 < t.size() && t[i + 1] == q) {
      i += 2;
    } else if (t[i] == q) {
      closed = true;
      return i + 1;
    } else {
      ++i;
    }
  }
  return i;
}

void veto(int32_t dialog, int32_t number, std::string_view argument) {
  MgrErrorBox(number, argument);
  if (DialogRecord* d = DlgDialogTable(dialog)) d->stayOpen = 1;
}

std::string trimmed(std::string_view s) {
  size_t a = s.find_first_not_of(' '), b = s.find_last_not_of(' ');
  return a == std::string_view::npos ? std::string() : std::string(s.substr(a, b - a + 1));
}

const ValueRecord* value(int32_t dialog, int32_t id) {
  const ControlRecord* c = findControl(dialog, id);
  return c ? &c->current() : nullptr;
}

}  // namespace

int32_t DlgTextUsesName(std::string_view text, std::string_view name) {
  for (size_t i = 0; i < text.size();) {
    char c = text[i];
    if (c == '\'' || c == '"') {
      bool closed = false;
      i = pastQuote(text, i, closed);
    } else if (nameStart(c) || std::isdigit(static_cast<unsigned char>(c))) {
      size_t start = i;
      while (i < text.size() && nameChar(text[i])) ++i;
      std::string_view token = text.substr(start, i - start);
      while (!token.empty() && token.back() == '.') token.remove_suffix(1);  // the terminator
      // A token opened by a digit is consumed whole but never matches, so its tail is not compared
      // as a separate name.
      if (nameStart(c) && sameIgnoringCase(token, name)) return 1;
    } else {
      ++i;
    }
  }
  return 0;
}

// Returns the size including the terminating zero, and with a null `out` only measures. The buffer
// must hold that many bytes: it's becomes 'it''s', 7 characters, so 8 is returned.
int32_t DlgQuoteString(std::string_view text, char* out) {
  std::string q = "'";
  for (char c : text) q += c == '\'' ? std::string("''") : std::string(1, c);
  q += '\'';
  if (out) std::memcpy(out, q.c_str(), q.size() + 1);
  return static_cast<int32_t>(q.size() + 1);
}

// Gives 0 for an empty text, a lone sign or any non-digit after the sign; numbers out of range
// saturate.
int32_t DlgTextToLong(std::string_view text) {
  std::string t = trimmed(text);
  size_t i = t.empty() || (t[0] != '-' && t[0] != '+') ? 0 : 1;
  if (i == t.size()) return 0;
  int64_t v = 0;
  for (size_t k = i; k < t.size(); ++k) {
    if (!std::isdigit(static_cast<unsigned char>(t[k]))) return 0;
    // The cap keeps long digit strings from overflowing v, yet stays beyond the 32-bit range so
    // that the final clamp still saturates: 99999999999 gives 2147483647.
    v = std::min<int64_t>(v * 10 + (t[k] - '0'), int64_t{1} << 32);
  }
  if (t[0] == '-') v = -v;
  return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

void DlgCheckNameField(int32_t dialog, int32_t edit) {
  const ValueRecord* v = value(dialog, edit);
  std::string name = v ? trimmed(v->text) : std::string();
  // The empty test comes first because name[0] and back() need a character; a missing control
  // counts as an empty name.
  bool ok = !name.empty() && name.size() <= 8 && nameStart(name[0]) && name.back() != '.' && !isReservedWord(name);
  for (char c : name) ok = ok && nameChar(c);
  if (!ok) veto(dialog, 4660, name);
}

void DlgCheckNumberField(int32_t dialog, int32_t edit) {
  const ValueRecord* v = value(dialog, edit);
  std::string n = v ? trimmed(v->text) : std::string();
  bool digits = !n.empty() && n.size() <= 2;
  for (char c : n) digits = digits && std::isdigit(static_cast<unsigned char>(c));
  // At most two digits reach stoi, so it cannot throw; 1 to 99 pass, 07 included, while 00 is
  // vetoed.
  if (!digits || std::stoi(n) < 1) veto(dialog, 4661, n);
}

int32_t DlgConfirmDialog(int32_t dialog, int32_t required, int32_t expressionControl) {
  // A `required` of 0, or one that finds no control, skips this check.
  if (const ControlRecord* r = required ? findControl(dialog, required) : nullptr) {
    const ValueRecord& v = r->current();
    bool empty = r->isList() ? (!v.items || v.items->count() == 0) : trimmed(v.text).empty();
    if ((r->kind == ControlKind::Edit || r->isList()) && empty) {
      MgrErrorBox(4663, r->tmpl.label);
      return 0;
    }
  }
  const ControlRecord* field = findControl(dialog, expressionControl);
  const ValueRecord* e = field ? &field->current() : nullptr;
  // The program goes to the engine as it is: the expression is one value on one line.
  if (std::string fault = e ? fieldTextFault(*field, e->text) : std::string(); !fault.empty()) {
    MgrErrorBox(4664, fault);
    return 0;
  }
  std::string text = e ? trimmed(e->text) : std::string();
  // A missing expression control also ends up here as empty and is refused.
  std::string fault = text.empty() ? "it is empty" : "";
  int32_t depth = 0;
  for (size_t i = 0; i < text.size() && fault.empty();) {
    char c = text[i];
    if (c == '\'' || c == '"') {
      bool closed = false;
      i = pastQuote(text, i, closed);
      if (!closed) fault = "a quoted text is not closed";
      continue;
    }
    if (c == '(') ++depth;
    // Checked at each ')' rather than by the final count, so ")(" fails although its parentheses
    // balance.
    if (c == ')' && --depth < 0) fault = "a ')' has no '('";
    ++i;
  }
  if (fault.empty() && depth > 0) fault = "a '(' is not closed";
  // back() is reached only when no fault is set, which rules out an empty text.
  if (fault.empty() && std::strchr("+-*/=<>&|~(,", text.back())) fault = "it ends in an operator";
  if (!fault.empty()) {
    MgrErrorBox(4662, fault);
    return 0;
  }
  return 1;
}

}  // namespace host::dlg
