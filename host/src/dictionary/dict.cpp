// The selected dictionary, its current entry and new entries.
#include "host/dict.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "dictionary/dictfields.h"
#include "host/blocks.h"
#include "host/errors.h"
#include "host/session.h"

namespace host {

namespace detail {

// Reads and extends dictionaries for callers that pass most data through the shared blocks CMNDIC
// and CMADIC. CMNDIC.dicsel picks the dictionary: 0 is the active file, any other value a file
// dictionary's handle. DICGET makes an entry current and copies it into the blocks, and VRLABG
// then reads that entry's label. DICPUT works the other way and appends an entry made from the
// blocks, so VRLBLC must set a label before it. A hook at each command start forgets the current
// entry and pending label and notes the dictionary's size, from which new variables are counted.
void putPadded(std::span<char> out, std::string_view text, int32_t n) {
  size_t width = std::min(out.size(), static_cast<size_t>(std::max(n, 0)));
  std::fill_n(out.begin(), width, ' ');
  std::copy_n(text.begin(), std::min(width, text.size()), out.begin());
}

// Trailing NULs are removed as well as blanks, since the name may come from a fixed field of eight
// characters.
std::string dictionaryName(std::string_view text) {
  std::string n(text.substr(0, std::min<size_t>(text.size(), 8)));
  for (char& c : n) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  while (!n.empty() && (n.back() == ' ' || n.back() == '\0')) n.pop_back();
  return n;
}

}  // namespace detail

namespace {

// The current entry is held as a selection and an index, not as a pointer, because adding entries
// can move them in memory.
struct EntryState {
  int32_t dicsel = 0;        // the selection when the current entry was taken
  int32_t index = 0;         // the current entry, 0 none
  std::string pendingLabel;  // the label VRLBLC set for the next DICPUT
  int32_t startEntries = 0;  // active entries when the command began
};

EntryState& state() {
  static EntryState s;
  return s;
}

// Remember where the command's new variables begin.
[[maybe_unused]] const bool registered = [] {
  // The constant exists so that this registration runs during static initialisation, without a
  // call from elsewhere.
  registerCommandStartHook([] {
    state().startEntries = activeFile().dict.size();
    state().pendingLabel.clear();
    state().index = 0;
  });
  return true;
}();

Dictionary& emptyDictionary() {
  static Dictionary d;
  // The one shared object is emptied at each call, so entries added through an unknown handle do
  // not last.
  d.clear();
  return d;
}

// The selected dictionary, writable; an unknown handle gives an empty one and a note.
Dictionary& selected() {
  if (CMNDIC.dicsel == 0) return activeFile().dict;
  if (Dictionary* d = fileDictionary(CMNDIC.dicsel)) return *d;
  internalNote(952, "dictionary handle " + std::to_string(CMNDIC.dicsel) + " is not open");
  return emptyDictionary();
}

void setVarname(std::string_view name) {
  detail::putPadded(std::span<char>(CMADIC.varname, 8), name, 8);
}

void fillEntry(const Dictionary& d, int32_t index) {
  const Variable& var = d.at(index);
  CMNDIC.width = var.width;
  CMNDIC.prtfmt = var.prtfmt;
  CMNDIC.wrtfmt = var.wrtfmt;
  CMNDIC.missty = var.missing.kind;
  // A string's missing values travel as eight raw bytes in the dmiss cells; preparedEntry copies
  // them back the same way, with no numeric conversion.
  for (int k = 0; k < 3; ++k) {
    if (var.isString())
      std::memcpy(&CMNDIC.dmiss[k], var.missing.s[k].c, 8);
    else
      CMNDIC.dmiss[k] = var.missing.v[k];
  }
  CMNDIC.nvlab = static_cast<int32_t>(var.valueLabels.size());
  CMNDIC.vlabref = index;
  CMNDIC.varlab = var.label.empty() ? 0 : 1;
  setVarname(var.name);
}

int32_t variablesAddedThisCommand() {
  const Dictionary& d = activeFile().dict;
  int32_t added = 0;
  // startEntries counts slots: with 10 at the start and 12 now, slots 11 and 12 are looked at, and
  // continuations among them are not counted.
  for (int32_t v = state().startEntries + 1; v <= d.size(); ++v)
    if (!d.at(v).isContinuation()) ++added;
  return added;
}

// The entry DICPUT appends, from CMADIC, CMNDIC and the pending label.
Variable preparedEntry() {
  Variable var;
  var.name = detail::dictionaryName(std::string_view(CMADIC.varname, 8));
  // A width of -1, as DICGET leaves for an index out of range, becomes 0 and so gives a numeric
  // variable.
  var.width = std::clamp(CMNDIC.width, 0, 255);
  var.prtfmt = CMNDIC.prtfmt;
  var.wrtfmt = CMNDIC.wrtfmt;
  var.label = state().pendingLabel.substr(0, 120);
  int32_t kind = CMNDIC.missty;
  // Numeric variables keep the kinds -3, -2 and 0 to 3, strings only 0 to 3; any other kind
  // becomes 0.
  if (kind < -3 || kind > 3 || kind == -1 || (var.isString() && kind < 0)) kind = 0;
  var.missing.kind = kind;
  for (int k = 0; k < 3; ++k) {
    if (var.isString())
      std::memcpy(var.missing.s[k].c, &CMNDIC.dmiss[k], 8);
    else
      var.missing.v[k] = CMNDIC.dmiss[k];
  }
  return var;
}

}  // namespace

const Dictionary& selectedDictionary() { return selected(); }

const Variable* currentVariable() {
  const EntryState& s = state();
  if (s.index <= 0) return nullptr;
  // The dictionary is looked up again at each call, so a handle no longer found or an index past
  // the end gives nullptr.
  const Dictionary* d = s.dicsel == 0 ? &activeFile().dict : fileDictionary(s.dicsel);
  if (d == nullptr || s.index > d->size()) return nullptr;
  return &d->at(s.index);
}

int32_t commandStartEntries() { return state().startEntries; }

int32_t DICGNV() {
  const Dictionary& d = selected();
  // nvars counts slots and is the highest index DICGET accepts; dicextra counts variables without
  // continuations.
  CMNDIC.nvars = d.size();
  CMNDIC.dicextra = d.variableCount();
  return CMNDIC.nvars;
}

int32_t DICSCH(std::string_view name8) { return selected().find(name8); }

void DICGET(int32_t index) {
  const Dictionary& d = selected();
  CMNDIC.nvars = d.size();
  CMNDIC.dicextra = d.variableCount();
  // Keeping the selection with the index means that a later change of dicsel does not alter the
  // current entry.
  state().dicsel = CMNDIC.dicsel;
  if (index < 1 || index > d.size()) {
    state().index = 0;
    // Width -1 is also what a continuation entry gives, so the width alone does not tell the two
    // cases apart.
    CMNDIC.width = -1;
    CMNDIC.prtfmt = CMNDIC.wrtfmt = CMNDIC.missty = 0;
    CMNDIC.nvlab = CMNDIC.vlabref = CMNDIC.varlab = 0;
    CMNDIC.dmiss[0] = CMNDIC.dmiss[1] = CMNDIC.dmiss[2] = 0.0;
    setVarname("");
    return;
  }
  state().index = index;
  fillEntry(d, index);
}

void DICGET(WorkArea&, int32_t index) { DICGET(index); }

void DICPUT(int32_t position, int32_t /*hint*/) {
  Dictionary& d = selected();
  // The position is only compared, and the entry is appended whatever it says. With 10 entries, 0
  // and 11 pass without a note.
  if (position != 0 && position != d.size() + 1)
    internalNote(952, "DICPUT at position " + std::to_string(position) + " of a dictionary of " +
                          std::to_string(d.size()) + " entries");
  Variable var = preparedEntry();
  // The label is dropped even if the entry is refused below, so it cannot end up on the next
  // variable.
  state().pendingLabel.clear();
  // The limit, name, duplicate and width checks apply to the active file only; a file dictionary
  // takes the prepared entry as it is.
  if (CMNDIC.dicsel == 0) {
    // New variables of the active file take one slot each, so the case buffer has room.
    if (variablesAddedThisCommand() >= CMNGLB.newvarmax) {
      ERROR(701, 1, 3);
      return;
    }
    if (!isValidVariableName(var.name)) {
      ERROR(703, 1, 3);
      return;
    }
    if (d.find(var.name) != 0) {
      ERROR(702, 1, 3);
      return;
    }
    if (var.width > 8) {
      internalNote(952, "a new variable of width " + std::to_string(var.width) + " is cut to 8");
      var.width = 8;
    }
  }
  d.add(std::move(var));
  CMNDIC.nvars = d.size();
  CMNDIC.dicextra = d.variableCount();
}

void DICPUT(int32_t position, int32_t hint, WorkArea&) { DICPUT(position, hint); }

bool DICSC2(std::string_view stem, int32_t stemLength, int32_t m) {
  const Dictionary& d = selected();
  std::string root(stem.substr(0, std::min<size_t>(stem.size(), std::max(stemLength, 0))));
  // A stem of "SCORE" with m = 3 looks for SCORE1, SCORE2 and SCORE3 and stops at the first one
  // found.
  for (int32_t k = 1; k <= m; ++k)
    if (d.find(root + std::to_string(k)) != 0) return true;
  return false;
}

int32_t DIVART(int32_t length, std::string_view text) {
  // The result is 0 for a usable name and 1 for a bad one; a length beyond the text is refused
  // before substr is used.
  if (length < 1 || length > 8 || static_cast<size_t>(length) > text.size()) return 1;
  return isValidVariableName(text.substr(0, static_cast<size_t>(length))) ? 0 : 1;
}

void DIVNML(int32_t n, const int32_t* variables, std::span<char> names, WorkArea&) {
  const Dictionary& d = selected();
  for (int32_t i = 0; i < n; ++i) {
    // Names lie in fields of eight characters, so the third starts at 16. Names written before the
    // field runs out stay in place.
    size_t at = static_cast<size_t>(i) * 8;
    if (at + 8 > names.size()) {
      internalNote(952, "DIVNML names field holds fewer than " + std::to_string(n) + " names");
      return;
    }
    int32_t v = variables[i];
    // An index outside the dictionary gives eight blanks, which keeps the later names in their
    // fields.
    std::string_view name = v >= 1 && v <= d.size() ? std::string_view(d.at(v).name) : "";
    detail::putPadded(names.subspan(at, 8), name, 8);
  }
}

void VRLABG(int32_t max, std::span<char> label, int32_t& length) {
  const Variable* var = currentVariable();
  std::string_view text = var != nullptr ? std::string_view(var->label) : "";
  int32_t room = std::min(max, static_cast<int32_t>(label.size()));
  detail::putPadded(label, text, room);
  // length leaves out the padding: a label of 5 characters gives 5 in a room of 40 and 3 in a room
  // of 3.
  length = std::min(static_cast<int32_t>(text.size()), std::max(room, 0));
}

void VARLAB(std::span<char> label, int32_t max, int32_t& length) { VRLABG(max, label, length); }

void VRLBLC(std::string_view label, int32_t length) {
  // The label is cut to 120 characters before trailing blanks are removed, and one of blanks alone
  // counts as no label, leaving varlab at 0.
  size_t n = static_cast<size_t>(std::clamp<int32_t>(length, 0, 120));
  std::string text(label.substr(0, std::min(n, label.size())));
  while (!text.empty() && text.back() == ' ') text.pop_back();
  state().pendingLabel = std::move(text);
  CMNDIC.varlab = state().pendingLabel.empty() ? 0 : 1;
}

void VRLBLC(std::string_view label, int32_t length, int32_t& cell) {
  VRLBLC(label, length);
  cell = CMNDIC.varlab;
}

}  // namespace host
