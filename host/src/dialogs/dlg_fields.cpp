// The one check of what an edit field holds, shared by typing, composing and submitting.
#include <cctype>
#include <string>

#include "host/dlg/checks.h"
#include "host/dlg/fields.h"
#include "host/dlg/manager.h"
#include "host/dlg/messages.h"

namespace host::dlg {
namespace {

constexpr int32_t kFieldRefused = 4664;

// A C0 control character other than the tab, DEL, or one of Unicode's line ends in UTF-8
// (U+0085, U+2028, U+2029).
bool breaksLine(std::string_view t, size_t i) {
  unsigned char c = static_cast<unsigned char>(t[i]);
  if ((c < 0x20 && c != '\t') || c == 0x7F) return true;
  if (c == 0xC2 && i + 1 < t.size() && static_cast<unsigned char>(t[i + 1]) == 0x85) return true;
  return c == 0xE2 && i + 2 < t.size() && static_cast<unsigned char>(t[i + 1]) == 0x80 &&
         (static_cast<unsigned char>(t[i + 2]) == 0xA8 || static_cast<unsigned char>(t[i + 2]) == 0xA9);
}

bool isDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

// One number, blanks around it allowed: a sign, digits with a decimal point (or the locale's
// decimal character) and an exponent.
bool oneNumber(std::string_view t) {
  size_t a = t.find_first_not_of(' '), b = t.find_last_not_of(' ');
  if (a == std::string_view::npos) return true;  // an empty field adds nothing
  t = t.substr(a, b - a + 1);
  size_t i = 0, digits = 0;
  if (t[i] == '+' || t[i] == '-') ++i;
  while (i < t.size() && isDigit(t[i])) ++i, ++digits;
  if (i < t.size() && (t[i] == '.' || t[i] == DlgDecimalChar()))
    for (++i; i < t.size() && isDigit(t[i]); ++i) ++digits;
  if (digits == 0) return false;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    size_t start = i;
    while (i < t.size() && isDigit(t[i])) ++i;
    if (i == start) return false;
  }
  return i == t.size();
}

}  // namespace

std::string lineEndFault(std::string_view text) {
  for (size_t i = 0; i < text.size(); ++i)
    if (breaksLine(text, i)) return "a field holds one line: a line end or another control character cannot stand in it";
  return {};
}

std::string fieldTextFault(const ControlRecord& field, std::string_view text) {
  if (std::string fault = lineEndFault(text); !fault.empty()) return fault;
  if (field.tmpl.quoted || field.current().inputMode == kInputQuoted) return {};
  // A number may still end in a period ("1."), which at a line's end would end the command.
  if (field.current().inputMode == kInputNumbers && !oneNumber(text)) return "the field takes one number";
  // A value stands inside what the command's template opened ("STATUS(2 THRU 4)"): a slash
  // would start a subcommand and a ')' of its own would close the template's parenthesis.
  // An expression's slashes and parentheses are its own; the dialog checks it as an expression.
  const bool value = !field.tmpl.expression;
  char quote = 0;
  int depth = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (quote) {
      if (c == quote) quote = 0;  // a doubled quote closes and opens again
    } else if (c == '\'' || c == '"') {
      quote = c;
    } else if (c == '.' && (i + 1 == text.size() || text[i + 1] == ' ' || text[i + 1] == '\t')) {
      return "a period followed by a blank, or at the end, would end the command";
    } else if (value && c == '/') {
      return "a '/' would start a subcommand";
    } else if (value && c == '(') {
      ++depth;
    } else if (value && c == ')' && --depth < 0) {
      return "a ')' would close what the command opened";
    }
  }
  if (quote) return "a quoted text is not closed";
  if (depth > 0) return "a '(' is not closed";
  return {};
}

std::string dialogFieldsFault(const DialogRecord& dialog) {
  for (const ControlRecord& c : dialog.controls) {
    if (c.kind != ControlKind::Edit) continue;
    if (std::string fault = fieldTextFault(c, c.current().text); !fault.empty())
      return "the field \"" + (c.tmpl.label.empty() ? std::to_string(c.id) : c.tmpl.label) + "\": " + fault;
  }
  return {};
}

std::string fieldCommandText(const ControlRecord& field) {
  const std::string& text = field.current().text;
  if (!field.tmpl.quoted || text.empty()) return text;
  std::string quoted(static_cast<size_t>(DlgQuoteString(text, nullptr)), '\0');
  DlgQuoteString(text, quoted.data());
  quoted.pop_back();  // the terminating zero
  return quoted;
}

bool DlgTypeText(int32_t dialog, int32_t edit, std::string_view text) {
  ControlRecord* c = findControl(dialog, edit);
  if (!c) return false;
  if (std::string fault = fieldTextFault(*c, text); !fault.empty()) {
    MgrErrorBox(kFieldRefused, fault);
    return false;
  }
  c->current().text = std::string(text);
  userEvent(dialog, edit, kEventTextChanged);
  return true;
}

}  // namespace host::dlg
