// The token scanner over the current command, token streams, keyword matching and the
// variable-list readers.
//
// A command's text is scanned once when the command begins; streams are cursors over that
// token sequence, so re-reading from any position gives exactly the same tokens. Every token a
// stream delivers is copied into CMNSYM and CMASYM, where the procedures read it.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/activefile.h"
#include "host/blocks.h"
#include "host/session.h"
#include "host/workarea.h"

namespace host {

// ---- Scanning -------------------------------------------------------------------------------

// One token of a command. Class and code as in CMNSYM (kTokWord, kCodeLE ...).
struct Token {
  int32_t tokclass = 0;
  int32_t code = 0;
  double value = 0.0;  // numbers only
  std::string text;    // upper case for words and symbols; strings as written, no quotes
  int32_t line = 0;    // file line number of the first character
  int32_t column = 0;  // 1-based column of the first character
};

// A fault met while scanning: 601 (string not closed), 602 (stray character, skipped),
// 603 (number out of range).
struct ScanDiagnostic {
  int32_t number = 0;
  int32_t severity = 0;
  int32_t line = 0;
  int32_t column = 0;
  std::string text;        // the character or token concerned
  int32_t tokenIndex = 0;  // 0-based token it belongs to (602: the token after it)
};

// Scans a command's lines into tokens. With commandWordFirst the first token is read as a
// command word (letters, digits and "-", so "K-M" is one token).
std::vector<Token> tokenize(const std::vector<SourceLine>& lines,
                            std::vector<ScanDiagnostic>& diagnostics,
                            bool commandWordFirst = true);

// ---- Streams over the current command --------------------------------------------------------
// A stream cell holds a stream's handle; 0 names the command's implicit stream, which starts
// after the command word. Positions are token ordinals, the command word being 1.

// Opens a stream before the command word; status 0 (nonzero only under the test hook).
void SSTACK(WorkArea& wa, int32_t& stream, bool flag, int32_t& status);
// Makes the stream's next token current (the end of the command repeats as class 1).
void SSNXT1(WorkArea& wa, int32_t& stream);
// Makes the implicit stream's next token current.
void SSNXT2(WorkArea& wa);
// The next SSNXT1 on the stream delivers token p + 1.
void SSETPT(WorkArea& wa, int32_t& stream, int32_t p);
// Makes token p current at once; the next SSNXT1 delivers p + 1.
void SSDIRS(WorkArea& wa, int32_t& stream, int32_t p);
// Releases a stream; harmless on one already released.
void SSDELS(WorkArea& wa, int32_t& stream);

// The handle of the stream that delivered the current token (0 the implicit stream).
int32_t currentStream();
// The current token's text: CMASYM up to its length.
std::string_view tokenText();

// ---- Keyword matching -----------------------------------------------------------------------
// A keyword table is n stems of 8 blank-padded characters, one after the other.

// A documented keyword that is not a prefix of its stem (STRATA for the stem STRATUM): a
// token matching the alias selects the stem, at the stem's place in table order.
struct KeywordAlias {
  std::string_view stem;
  std::string_view alias;
};

// Index (1-based) of the first stem the token matches, 0 for none: the stem begins with the
// token's first min(8, length) characters and the token has 3 or more, or the token equals a
// stem shorter than 3 characters.
void QABMCH(std::string_view token, std::string_view table, int32_t n, int32_t& index,
            std::span<const KeywordAlias> aliases = {});
// Whether the current word equals the word exactly.
bool QABEQL(std::string_view word);
// Whether the current word's first three characters, blank-padded, equal the stem.
bool QEQUAL(std::string_view stem3);
// Whether the token's first 8 characters equal one of n 8-character names; index 1-based.
bool QMTQI8(std::string_view token, std::string_view names, int32_t n, int32_t& index);
// Whether the first n characters of a and b are equal (text and non-text storage alike).
bool QCMPCC(std::string_view a, std::string_view b, int32_t n);
bool QCMPNN(std::string_view a, std::string_view b, int32_t n);
// Whether two characters are equal, or differ.
bool QCHEQL(char a, char b);
bool QCHNEQ(char a, char b);
// Compares two 8-character strings as unsigned bytes: -1, 0 or 1.
int32_t ICMPCN(std::string_view a, std::string_view b);
// 0 when the first n characters are equal, else 1.
int32_t INAMCP(std::string_view a, std::string_view b, int32_t n);
// Whether x is finite and whole (sysmis counts as whole).
bool QDINT(double x);
// Whether n value cells suit the variable: no NaN pattern for a numeric one.
bool ITYPCP(int32_t variable, int32_t n, const Cell8* cells);

// ---- Variable-list readers ------------------------------------------------------------------
// Lists are names and "a TO b" ranges of the active file, read from the current token up to a
// word or symbol whose code is one of the delimiters, or the end of the command. Modes 1 and 2
// report a list longer than its room (653); mode 3 counts the rest silently.

// A subcommand keyword or a variable list. State 0 at the end of the command, 1 after a
// keyword (read past with an optional "="), a list, or a skipped unknown word, 3 when the list
// goes on beyond room (its next item current).
void PRKYVR(WorkArea& wa, int32_t& stream, bool flag, int32_t mode, const int32_t* delimiters,
            int32_t ndelimiters, int32_t* vars, int32_t room, int32_t& count, bool& failure,
            std::string_view table, int32_t nkeywords, int32_t variableKeyword,
            int32_t& keyword, int32_t& state, int32_t messageNumber,
            std::span<const KeywordAlias> aliases = {});
// The rest of a variable list, at most room variables stored. numericOnly refuses string
// variables (655), for lists whose values are read as numbers.
void PRVRLT(WorkArea& wa, int32_t& stream, bool flag, int32_t mode, const int32_t* delimiters,
            int32_t ndelimiters, int32_t* vars, int32_t room, int32_t& count, bool& failure,
            bool numericOnly = false);
// A variable list of any length into a new host-memory block; its Idx4 goes to `list` and is
// returned. The caller gives it back with FREMEM(list, 4, 4, count, wa).
Idx4 PRUVL(WorkArea& wa, int32_t& stream, bool flag, int32_t mode, const int32_t* delimiters,
           int32_t ndelimiters, int32_t& list, int32_t& count, bool& failure);
// Reports message `number` (a procedure's own "not a variable") at the current token; a word of
// more than 8 characters gets 657 instead, naming the variable its first 8 characters name.
void reportNotAVariable(int32_t number);
// Reads "(min [,] max)" from the current "(" on the current stream; LO/LOWEST and
// HI/HIGHEST are the extreme doubles. Status 0, 1 not of that form, 2 min above max.
void UTRNGE(WorkArea& wa, double& min, double& max, int32_t& status);

namespace test {
// Makes the next SSTACK refuse with status 1.
void failNextStreamOpen();
}  // namespace test

}  // namespace host
