// Dictionary services: the selected dictionary (the active one, or a file dictionary being
// built for an output file), its current entry in CMNDIC/CMADIC, new variables, labels and
// value labels, print formats, name builders and missing values.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "host/activefile.h"
#include "host/workarea.h"

namespace host {

// ---- The selection (CMNDIC.dicsel) ----

// The dictionary the services address now: the active one, or the file dictionary selected.
const Dictionary& selectedDictionary();
// The file dictionary with this handle, nullptr when there is none.
Dictionary* fileDictionary(int32_t handle);
// The variable made current by the last DICGET, nullptr when it named none.
const Variable* currentVariable();
// Entries of the active dictionary when the command began: later ones are its new variables.
int32_t commandStartEntries();

// ---- Entries ----

// The number of entries of the selected dictionary (also left in CMNDIC.nvars).
int32_t DICGNV();
// The index of the variable named by the first 8 characters (any case), 0 when none.
int32_t DICSCH(std::string_view name8);
// Makes entry `index` current: CMNDIC and CMADIC; out of range gives width -1, blank name.
void DICGET(int32_t index);
// DICGET with the work area first.
void DICGET(WorkArea& wa, int32_t index);
// Appends the prepared entry (CMADIC name, CMNDIC attributes, VRLBLC label) to the selected
// dictionary; on the active one it may refuse with 701, 702 or 703. `hint` is not read.
void DICPUT(int32_t position, int32_t hint);
// DICPUT with the work area last.
void DICPUT(int32_t position, int32_t hint, WorkArea& wa);
// A new, empty file dictionary; x := its handle.
void DICRDI(int32_t& x);
// Copies the listed active variables, with all their attributes, into file dictionary x.
void DICRDA(int32_t x, const int32_t* variables, int32_t count, int32_t room);
// Keeps the first k entries of the selected dictionary; k == 0 on a file dictionary frees it.
void DICTRU(int32_t k);
// Whether some name stem(1..stemLength) followed by k (k = 1..m) names a variable.
bool DICSC2(std::string_view stem, int32_t stemLength, int32_t m);
// 0 when text(1..length) can name a new variable (existence not tested), else nonzero.
int32_t DIVART(int32_t length, std::string_view text);
// The 8-character names of n variables into names (8 characters each, blank-padded).
void DIVNML(int32_t n, const int32_t* variables, std::span<char> names, WorkArea& wa);

// ---- Variable labels ----

// The current entry's label, blank-padded to max characters; length 0 when it has none.
void VRLABG(int32_t max, std::span<char> label, int32_t& length);
// VRLABG with the label first.
void VARLAB(std::span<char> label, int32_t max, int32_t& length);
// Sets the label of the entry being prepared for DICPUT (length <= 0 clears it).
void VRLBLC(std::string_view label, int32_t length);
// VRLBLC; cell := 1 when a label is set, else 0 (also in CMNDIC.varlab).
void VRLBLC(std::string_view label, int32_t length, int32_t& cell);

// ---- Value labels of the current variable ----

// The width of the current variable's widest value label, 0 when it has none.
int32_t VLBLNG();
// The labels of n values into labels (width characters each, at most 60; blank when none).
void VLBLST(int32_t n, const Cell8* values, int32_t width, std::span<char> labels);
// VLBLST over numbers.
void VLBLST(int32_t n, const double* values, int32_t width, std::span<char> labels);
// Takes the current variable's value-label set (CMNDIC.vlabref) for the walk.
void VLBGDE();
// Puts the walk at the first (smallest) value.
void FVPNT();
// The next value and its label (blank-padded to max, length out); false at the end.
bool VLBGNN(Cell8& value, std::span<char> text, int32_t max, int32_t& length);
// VLBGNN with a character text.
bool VLBGNC(Cell8& value, std::span<char> text, int32_t max, int32_t& length);
// Labels of the integer values first, first + 1, ... (n of them), width characters each.
void VLBINT(WorkArea& wa, int32_t first, int32_t n, std::span<char> labels, int32_t width);

// ---- Formats ----

// The format code type*65536 + width*256 + decimals (type 1 A, 5 F).
int32_t DIFENC(int32_t type, int32_t width, int32_t decimals);
// Splits a format code into type, width and decimals.
void DIFDEC(int32_t code, int32_t& type, int32_t& width, int32_t& decimals);

// ---- Name builders ----

// root(1..position-1) then number in shortest decimal, cut at 8 characters; count := digits.
void JOIN(std::span<char> name, std::string_view root, int32_t number, int32_t position,
          int32_t& count);
// root(1..rootLength), n1 when >= 0, "_" and n2 when n2 >= 0; error when over 8 characters.
void NVNAME(std::string_view root, int32_t rootLength, int32_t n1, int32_t n2,
            std::span<char> name, bool& error);
// The name of attempt `attempt` for a saved value (valueNumber -1 for a single value).
void SVNAME(std::string_view root, int32_t rootLength, int32_t valueNumber, int32_t attempt,
            std::span<char> name, bool& failed);

// ---- Missing values ----

// Whether a value is missing for a variable: sysmis (numeric), or user-missing unless include.
bool isMissingValue(const Variable& var, const Cell8& value, bool include);
// Whether a number is one of the user-missing values (or in the range) of a specification.
bool isUserMissingNumber(const MissingSpec& missing, double x);
// Whether a value of active variable `variable` is missing (see isMissingValue).
bool QAMISS(const Cell8& value, int32_t variable, bool include, WorkArea& wa);
// QAMISS of a number.
bool QAMISS(double value, int32_t variable, bool include, WorkArea& wa);
// Whether any variable list(1..n) is missing in the case's values (slot v-1 holds variable v).
bool QLMISS(const Cell8* values, int32_t n, const int32_t* list, bool include, WorkArea& wa);
// QLMISS over a case held as doubles.
bool QLMISS(const double* values, int32_t n, const int32_t* list, bool include, WorkArea& wa);

}  // namespace host
