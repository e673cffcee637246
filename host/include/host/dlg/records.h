// The dialog manager's records: dialogs, controls with their stored and live values, string
// lists whose elements carry item data, and the dictionary mirror the dialogs read.
#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace host::dlg {

struct VarList;
struct VlNode;

// Item data routines. A VarList's routines free or copy the whole record with its nodes;
// a node's routines free or copy its payload only.
using VarFreeFn = void (*)(VarList* data);
using VarCopyFn = VarList* (*)(const VarList* data);
using PayloadFreeFn = void (*)(void* payload);
using PayloadCopyFn = void* (*)(const void* payload);

// Node kinds the dialogs attach to items.
inline constexpr int16_t kNodeTerm = 6;        // MOREDATA (order items) or TERMINFO (terms)
inline constexpr int16_t kNodeCount = 7;       // a use count of a categorical or plot item
inline constexpr int16_t kNodeChain = 8;       // ARROFIND chain of an interaction item
inline constexpr int16_t kNodeConstraint = 10; // NLREXPR of a nonlinear constraint
inline constexpr int16_t kNodeFactorChain = 11; // within-subjects factor partner chain

struct VlNode {
  PayloadFreeFn payloadFree = nullptr;
  PayloadCopyFn payloadCopy = nullptr;
  VlNode* next = nullptr;  // the chain of a VarList's nodes
  void* payload = nullptr;
  int16_t kind = 0;
};

inline constexpr int16_t kCompoundTerm = -1;  // use count of an interaction item

struct VarList {
  VarFreeFn freeFn = nullptr;
  VarCopyFn copyFn = nullptr;
  int32_t key = 0;         // dictionary index, factor identifier ...; -1 none
  int16_t useCount = 0;    // terms using the variable; kCompoundTerm for a compound term
  VlNode* first = nullptr;
};

// A string-list element: its text and its data word. The data word is item data, or (in the
// few hidden lists that keep one) a raw key or position with no data.
struct Element {
  std::string text;
  VarList* data = nullptr;
  int32_t word = 0;
};

// A toolkit string list. Elements are owned by value; their item data is owned by the list
// and released through the data's free routine when the list disposes it.
struct StringList {
  std::vector<Element> elements;
  int32_t count() const { return static_cast<int32_t>(elements.size()); }
};

// The on-screen list box of a list control: texts and their selection.
struct ListBox {
  std::vector<std::string> texts;
  std::vector<bool> selected;
  int32_t extent = 0;    // horizontal scroll extent in pixels
  int32_t suspend = 0;   // nested redraw suspensions
  int32_t capacity = std::numeric_limits<int32_t>::max();  // items the box can hold
};

enum class ControlKind { Button, Check, Option, Edit, List, ListButton, Arrow, Display, Hidden, HiddenList, Block };

// What the host does after a user event the callback has not vetoed.
// Handover: this dialog is accepted and closed, then dialog `target` is shown (unless it is on
// screen already). Show: dialog `target` is shown in front of this one. Reset: the dialog's
// records start afresh from the template while it stays on screen.
enum class StandardAction { None, Ok, Paste, Cancel, Continue, Open, Transfer, Add, Change, Remove, NextBlock, PreviousBlock,
                            Handover, Show, Reset };

inline constexpr int32_t kEventArgument = std::numeric_limits<int32_t>::min();  // "pass the event"

struct ControlTemplate {
  std::string label;
  int32_t args[4] = {kEventArgument, 0, 0, 0};  // template arguments 2..5 of form A
  int32_t group = 0;                 // option group: options of one group exclude each other
  StandardAction action = StandardAction::None;
  int32_t target = 0;                // Open: sub-dialog number; Add/Change/Remove: the list
  int32_t from = 0, to = 0;          // Transfer: source and target lists; Add/Change: the edit
  bool factorList = false;           // items are written "name(? ?)" on transfer
  int32_t typeFilter = 0;            // 0 any, 1 numeric only, 2 string only
  int32_t maxItems = std::numeric_limits<int32_t>::max();
  std::string text;                  // initial text
  int16_t state = 0;                 // initial state
  bool enabled = true;               // initial enabled flag
  bool sourceVariables = false;      // filled from the dictionary when the dialog opens
  int32_t inputMode = 0;
  std::string compose;               // a text the host keeps from edits, "{440}({401})": empty
                                     // while one of the edits is
  int32_t after = 0;                 // Add/Change: the control sent once the list holds the item
  bool quoted = false;               // a text field: the command takes it between apostrophes
  bool expression = false;           // an expression field: its '/' and parentheses are the
                                     // expression's own; the dialog checks it as an expression
};

// One value record. The count or state word, the text, the item list and an edit's input
// mode are separate fields; `items` is null for a list that is "not valid".
struct ValueRecord {
  bool enabled = true;
  int16_t state = 0;     // check/option 1 on; list: item count; arrow 1 forward, 2 back; list button: item
  std::string text;
  StringList* items = nullptr;
  int16_t inputMode = 0; // edits: 36 numbers only, 1 a text the callback quotes, 0 a value
  int32_t counter = 0;   // a counting control (dialog 29's 78)
};

inline constexpr int16_t kInputNumbers = 36;
// The callback that reads the field puts its text between apostrophes (a string value).
inline constexpr int16_t kInputQuoted = 1;
inline constexpr int16_t kArrowForward = 1;
inline constexpr int16_t kArrowBack = 2;

struct ControlRecord {
  int32_t id = 0;
  ControlKind kind = ControlKind::Button;
  int32_t window = 0;     // the (sub-)dialog window the control belongs to
  int32_t block = 0;      // block of a per-block control; 0 otherwise
  int32_t blockControl = 0;  // the block control of a per-block control, 0 when not per block
  bool onScreen = false;  // the live record is current while the window exists
  int32_t lo = 0, hi = 0; // edit limits; lists: type filter and maximum item count
  ValueRecord stored, live;
  std::vector<std::string> choices;  // list-button items
  ControlTemplate tmpl;
  ListBox box;            // while on screen (lists)
  bool focused = false;
  int32_t selectFrom = -1, selectTo = -1;  // the part of an edit's text selected, from..past the end

  ValueRecord& current() { return onScreen ? live : stored; }
  const ValueRecord& current() const { return onScreen ? live : stored; }
  bool isList() const { return kind == ControlKind::List || kind == ControlKind::HiddenList; }
};

enum class CallForm { None, A, B };

// A window of a dialog: the main window or a sub-dialog.
struct WindowTemplate {
  int32_t number = 0;
  std::string title;
  int32_t openNotice = -1;  // control id sent when the window opens (-1 none)
  // Controls copied (from, to) when the window opens, and when it is accepted.
  std::vector<std::pair<int32_t, int32_t>> copiesOnOpen, copiesOnAccept;
  // Lists whose items the window marks when it is accepted: each item becomes its name
  // followed by "(" + the mark, composed from the window's fields + ")", or its bare name
  // while the mark composes to nothing (Define Event: "STATUS(2)").
  std::vector<std::pair<int32_t, std::string>> marksOnAccept;
};

struct DialogRecord {
  int32_t number = 0;
  std::string title;
  std::string callback;     // the callback's exported name
  CallForm form = CallForm::None;
  int32_t mainWindow = 0;
  std::vector<WindowTemplate> windows;
  std::vector<ControlRecord> controls;
  std::vector<std::string> command;   // command template lines
  std::string procedure;              // the procedure the command runs, "" when outside the system
  // Controls that must hold something before OK and Paste are enabled (a list in any of its
  // blocks; a marked list with every item marked); none: the callback keeps them.
  std::vector<int32_t> required;
  bool available = true;              // false: the procedure is not in velk, OK refuses (Paste composes)
  int32_t window = 0;       // window in front, 0 when not on screen
  // Control id the callback gets in place of the initialise event when the dialog is shown
  // again with the records it kept (-1: it is initialised at every showing).
  int32_t rememberNotice = -1;
  int32_t field28 = 0;
  int32_t stamp = 0;        // > 0 while the dialog exists: the dictionary stamp it was built at
  int16_t remembered = 0;
  int16_t stayOpen = 0;     // 1 vetoes the host's standard action on the current event
  int32_t openings = 0;     // how often the dialog has been opened
};

// The dictionary mirror. Types: 1 numeric, 2 string; host-made variables carry their codes.
inline constexpr int16_t kTypeNumeric = 1;
inline constexpr int16_t kTypeString = 2;
inline constexpr int16_t kTypeTimeVariable = 1664;   // T_
inline constexpr int16_t kTypeTimeProgram = 352;     // other variables of the T_ program
inline constexpr int16_t kTypeModelProgram = 576;    // variables of a model program

struct DictEntry {
  std::string name;
  int32_t listPos = 0;  // position in source lists; negative: not listed, skip
  int16_t type = kTypeNumeric;
};

struct DictMirror {
  std::vector<DictEntry> entries;
  int32_t stamp = 0;
  int32_t count() const { return static_cast<int32_t>(entries.size()); }
};

}  // namespace host::dlg
