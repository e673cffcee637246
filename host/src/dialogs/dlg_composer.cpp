// The command composer: expands a dialog's command template over its controls.
#include <cctype>
#include <string>
#include <vector>

#include "host/dlg/composer.h"
#include "host/dlg/fields.h"
#include "host/dlg/messages.h"

namespace host::dlg {
namespace {

// A term item without its marks: every parenthesised group dropped ("age*sex(Cat)" is age*sex).
std::string withoutMarks(const std::string& item) {
  std::string out;
  int depth = 0;
  for (char c : item) {
    if (c == '(') ++depth;
    if (depth == 0) out += c;
    if (c == ')' && depth > 0) --depth;
  }
  return out;
}

class Expander {
 public:
  Expander(const DialogRecord& d, std::string_view line) : d_(d), t_(line) {}

  bool run(std::string& out, std::string& problem) {
    bool any = false;
    if (!sequence(out, any, -1, false) || pos_ != t_.size()) {
      problem = error_.empty() ? "an unmatched ']'" : error_;
      return false;
    }
    return true;
  }

 private:
  const DialogRecord& d_;
  std::string_view t_;
  size_t pos_ = 0;
  std::string error_;

  bool fail(std::string what) {
    if (error_.empty()) error_ = std::move(what);
    return false;
  }

  const ControlRecord* control(int32_t id, int32_t block) const {
    for (const ControlRecord& c : d_.controls) {
      if (c.id != id) continue;
      if (c.blockControl == 0 || c.block == (block >= 0 ? block : currentBlock(c.blockControl))) return &c;
    }
    return nullptr;
  }
  int32_t currentBlock(int32_t blockControl) const {
    const ControlRecord* b = control(blockControl, -1);
    return b ? b->current().state : 0;
  }

  bool number(int32_t& id) {
    size_t start = pos_;
    while (pos_ < t_.size() && std::isdigit(static_cast<unsigned char>(t_[pos_]))) ++pos_;
    if (start == pos_) return fail("a control number is missing at column " + std::to_string(start + 1));
    id = std::stoi(std::string(t_.substr(start, pos_ - start)));
    return true;
  }

  // {id:choice:w0|w1|...}: the word that stands for the list button's current choice, one word
  // per choice (an empty word adds nothing), so that a label never has to be a keyword.
  bool choiceWord(const ControlRecord& c, const std::string& words, std::string& value) {
    std::vector<std::string> list(1);
    for (char ch : words) {
      if (ch == '|')
        list.emplace_back();
      else
        list.back() += ch;
    }
    if (list.size() != c.choices.size())
      return fail("control " + std::to_string(c.id) + " offers " + std::to_string(c.choices.size()) + " choices, the template gives " +
                  std::to_string(list.size()) + " words");
    int16_t state = c.current().state;
    if (state >= 0 && static_cast<size_t>(state) < list.size()) value = list[static_cast<size_t>(state)];
    return true;
  }

  // The value of a reference {id[:form[:argument]]}.
  bool reference(std::string& value, int32_t block) {
    ++pos_;
    int32_t id = 0;
    if (!number(id)) return false;
    std::string form, argument;
    if (pos_ < t_.size() && t_[pos_] == ':') {
      size_t end = t_.find('}', pos_);
      if (end == std::string_view::npos) return fail("an unclosed '{'");
      std::string spec(t_.substr(pos_ + 1, end - pos_ - 1));
      size_t colon = spec.find(':');
      form = spec.substr(0, colon);
      if (colon != std::string::npos) argument = spec.substr(colon + 1);
      pos_ = end;
    }
    if (pos_ >= t_.size() || t_[pos_] != '}') return fail("an unclosed '{'");
    ++pos_;
    const ControlRecord* c = control(id, block);
    if (!c) return fail("the template names control " + std::to_string(id) + ", which the dialog lacks");
    const ValueRecord& v = c->current();
    value.clear();
    // The words of a choice are checked even while the control is disabled: a fault of the
    // template shows whatever the user chose.
    if (c->kind == ControlKind::ListButton && form == "choice" && !choiceWord(*c, argument, value)) return false;
    if (!v.enabled) return value.clear(), true;  // a disabled control adds nothing
    if (c->isList()) {
      if (!v.items) return true;
      for (const Element& e : v.items->elements) {
        std::string item = e.text;
        if (form == "names") item = item.substr(0, item.find('('));
        if (form == "terms") item = withoutMarks(item);
        size_t mark = item.find(DlgStringMark());
        if (mark != std::string::npos) item.resize(mark);
        if (form == "each")
          value += argument + item;
        else
          value += (value.empty() ? "" : " ") + item;
      }
      if (form != "each" && form != "names" && form != "terms" && !form.empty()) return fail("unknown form '" + form + "'");
    } else if (c->kind == ControlKind::ListButton) {
      if (form == "choice") return true;  // the word was taken above
      if (!form.empty()) return fail("a list button is read as {id} or {id:choice:word|word...}");
      if (v.state >= 0 && v.state < static_cast<int16_t>(c->choices.size())) value = c->choices[static_cast<size_t>(v.state)];
    } else if (c->kind == ControlKind::Check || c->kind == ControlKind::Option) {
      if (form != "if") return fail("a check box or option is read as {id:if:text}");
      if (v.state != 0) value = argument;
    } else if (c->kind == ControlKind::Edit) {
      // Typing refuses such a text; one that reached the field another way stops the command.
      if (std::string fault = fieldTextFault(*c, v.text); !fault.empty())
        return fail("the field \"" + c->tmpl.label + "\": " + fault);
      value = fieldCommandText(*c);
    } else {
      // A hidden copy of a field was checked as it was typed; a line end must still never
      // reach the command, however the text came.
      if (std::string fault = lineEndFault(v.text); !fault.empty())
        return fail("control " + std::to_string(c->id) + ": " + fault);
      value = v.text;
    }
    return true;
  }

  // Text up to the end or the closing ']' of a group; `any` tells whether a reference in it
  // had a value.
  bool sequence(std::string& out, bool& any, int32_t block, bool inGroup) {
    while (pos_ < t_.size()) {
      char ch = t_[pos_];
      if (ch == ']') {
        if (!inGroup) return true;
        return true;
      }
      if (ch == '{') {
        std::string value;
        if (!reference(value, block)) return false;
        any = any || !value.empty();
        out += value;
      } else if (ch == '[') {
        if (!group(out, any, block)) return false;
      } else {
        out += ch;
        ++pos_;
      }
    }
    if (inGroup) return fail("an unclosed '['");
    return true;
  }

  // [text]: kept when a reference in it has a value. [?id text] when id is on, [!id text]
  // when it is off, [*id text] once per block of block control id.
  bool group(std::string& out, bool& any, int32_t block) {
    ++pos_;
    char sigil = pos_ < t_.size() ? t_[pos_] : '\0';
    int32_t id = 0;
    if (sigil == '?' || sigil == '!' || sigil == '*') {
      ++pos_;
      if (!number(id)) return false;
      if (pos_ < t_.size() && t_[pos_] == ' ') ++pos_;
    }
    size_t start = pos_;
    if (sigil == '*') {
      const ControlRecord* b = control(id, -1);
      if (!b) return fail("the template names block control " + std::to_string(id) + ", which the dialog lacks");
      int32_t blocks = b->current().counter > 0 ? b->current().counter : 1;
      for (int32_t k = 0; k < blocks; ++k) {
        pos_ = start;
        std::string text;
        bool filled = false;
        if (!sequence(text, filled, k, true)) return false;
        if (filled) out += text, any = true;
      }
    } else {
      std::string text;
      bool filled = false;
      if (!sequence(text, filled, block, true)) return false;
      bool keep = filled;
      if (sigil == '?' || sigil == '!') {
        const ControlRecord* c = control(id, block);
        if (!c) return fail("the template names control " + std::to_string(id) + ", which the dialog lacks");
        bool on = c->current().enabled && c->current().state != 0;
        keep = sigil == '?' ? on : !on;
      }
      if (keep) out += text, any = true;
    }
    ++pos_;  // the ']'
    return true;
  }
};

std::string trimRight(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

}  // namespace

bool composeText(const DialogRecord& dialog, std::string_view pattern, std::string& text, std::string& problem) {
  text.clear();
  return Expander(dialog, pattern).run(text, problem);
}

bool composeCommand(const DialogRecord& dialog, std::string& command, std::string& problem) {
  command.clear();
  if (dialog.command.empty()) {
    problem = "dialog " + std::to_string(dialog.number) + " has no command template";
    return false;
  }
  std::vector<std::string> lines;
  for (const std::string& line : dialog.command) {
    std::string text;
    if (!Expander(dialog, line).run(text, problem)) return false;
    text = trimRight(text);
    if (text.find_first_not_of(' ') != std::string::npos) lines.push_back(text);
  }
  for (size_t i = 0; i < lines.size(); ++i) command += (i ? "\n" : "") + lines[i];
  command += resourceString(3041).empty() ? "." : resourceString(3041);
  return true;
}

}  // namespace host::dlg
