// The wrapped term-list message line and the matrix printer in column groups.
#include "logistic/command/lr_listing.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <span>

#include "host/blocks.h"
#include "host/editing.h"
#include "host/listing.h"
#include "host/rowprint.h"

namespace lgr {

namespace {

constexpr int32_t kLineLength = 255;
using Line = std::array<char, kLineLength>;

void blank(Line& line) { line.fill(' '); }

// Clamping to kLineLength keeps positions derived from the page width inside a Line; the floor of
// 1 covers a page width of zero or less.
int32_t pageWidth() { return std::clamp(host::CMNGLB.pagewidth, 1, kLineLength); }

// The last position of text(1..n) that is not a blank; 0 when all are.
int32_t usedWidth(const char* text, int32_t n) {
  for (int32_t k = n; k >= 1; --k)
    if (text[k - 1] != ' ') return k;
  return 0;
}

// Copies n characters to line columns from..from+n-1, cut at the line's end.
void place(Line& line, int32_t from, const char* text, int32_t n) {
  if (from < 1 || n <= 0) return;
  // Text past the end is dropped: from = 254 leaves room for 2 characters, and from = 256 leaves
  // none.
  const int32_t room = std::max(0, kLineLength - from + 1);
  std::memcpy(line.data() + from - 1, text, static_cast<size_t>(std::min(n, room)));
}

int32_t widthOf(const int32_t* widths, bool common, int32_t j) { return widths[common ? 0 : j - 1]; }

// Prints a title, broken into at most two lines, the later ones from its continuation column.
void printTitle(std::string_view title, int32_t length, int32_t continuation,
                const std::array<int32_t, 2>& starts, const std::array<int32_t, 2>& ends,
                int32_t count) {
  length = std::clamp(length, 0, static_cast<int32_t>(title.size()));
  if (count <= 1) {
    host::PUTSTR(title, length);
    return;
  }
  // A continuation column below 1 would place text before the line: column 1 is used.
  const int32_t column2 = std::max(1, continuation);
  for (int32_t i = 0; i < count; ++i) {
    Line line;
    blank(line);
    const int32_t column = i == 0 ? 1 : column2;
    const int32_t n = ends[size_t(i)] - starts[size_t(i)] + 1;
    place(line, column, title.data() + starts[size_t(i)] - 1, n);
    host::PUTSTR(std::string_view(line.data(), kLineLength), std::min(kLineLength, n + column - 1));
  }
}

void breakTitle(std::string_view title, int32_t length, std::array<int32_t, 2>& starts,
                std::array<int32_t, 2>& ends, int32_t& count) {
  count = 0;
  // length may be larger than the view, so it is cut first; an empty title leaves count at 0
  // without calling CHWRPC.
  length = std::clamp(length, 0, static_cast<int32_t>(title.size()));
  if (length == 0) return;
  host::CHWRPC(title, 1, length, pageWidth(), 2, starts.data(), ends.data(), count);
}

}  // namespace

// pos is the number of columns already filled. Pieces of the body are placed after it until a line
// is full, which is then sent out and replaced by a blank one starting at the continuation column.
// The last emit is unconditional, so an empty body still prints lead and tail.
void LrPrintTermList(std::string_view lead, int32_t leadLength, std::string_view body,
                     int32_t indent, int32_t bodyLength, std::string_view tail,
                     int32_t tailLength) {
  const int32_t width = pageWidth();
  leadLength = std::min(leadLength, static_cast<int32_t>(lead.size()));
  bodyLength = std::clamp(bodyLength, 0, static_cast<int32_t>(body.size()));
  tailLength = std::min(tailLength, static_cast<int32_t>(tail.size()));
  Line line;
  blank(line);
  int32_t pos = 0;
  if (leadLength > 0) {
    place(line, 1, lead.data(), leadLength);
    pos = std::min(leadLength, kLineLength);
  }
  // An indent of 10 after a lead of 5 moves pos to 9, so the body starts in column 10; a lead that
  // reaches that far is followed directly.
  if (indent > pos + 1) pos = std::min(indent - 1, kLineLength - 1);
  const int32_t used = usedWidth(body.data(), bodyLength);
  // Staying below the page width leaves at least one free column on a continuation line, so there
  // is room for the next piece.
  const int32_t continuation = std::min(std::max(4, indent - 1), width - 1);
  int32_t done = 0;
  auto emit = [&] {
    host::DSPLCK(1, 1);
    host::DSPLST(1, 1, std::string_view(line.data(), kLineLength), pos);
  };
  while (done < used) {
    // With 10 columns free, the body "alpha beta gamma" gives n = 10, which ends on the last
    // letter of beta without its blank, so n falls back to 6 and beta starts the next line.
    int32_t n = used - done;
    if (n > width - pos) {
      n = std::max(1, width - pos);
      // A piece ends with its blank; a word with no blank in reach goes one character a line.
      while (n > 1 && body[static_cast<size_t>(done + n - 1)] != ' ') --n;
    }
    place(line, pos + 1, body.data() + done, n);
    pos += n;
    done += n;
    // The line also goes out when the tail would not fit behind the last piece, so the tail is
    // moved to the next line whole.
    if (done < used || pos + std::max(tailLength, 0) > width) {
      emit();
      blank(line);
      pos = continuation;
    }
  }
  if (tailLength > 0) {
    place(line, pos + 1, tail.data(), tailLength);
    pos = std::min(kLineLength, pos + tailLength);
  }
  emit();
}

// pos is stepped by the column width before PUTRIT is called, so it names the column's last
// position: with labels of 10 and widths of 8, the first two columns end at 18 and 26. Strides
// count words of four characters, hence the factor 4.
void LrPrintMatrixHeadings(const char* headings, int32_t headStride, int32_t headWords,
                           int32_t headingLines, int32_t labelWidth, bool commonFormat,
                           const int32_t* widths, int32_t first, int32_t last) {
  if (last < first) return;
  for (int32_t l = 1; l <= headingLines; ++l) {
    Line line;
    blank(line);
    int32_t pos = std::max(0, labelWidth);
    for (int32_t j = first; j <= last; ++j) {
      pos += widthOf(widths, commonFormat, j);
      if (pos > kLineLength) return;
      const char* h = headings + 4 * ((l - 1) * headStride + (j - 1) * headWords);
      host::PUTRIT(std::string_view(h, 4 * static_cast<size_t>(headWords)), 4 * headWords, line,
                   pos);
    }
    host::PUTSTR(std::string_view(line.data(), kLineLength), pos);
  }
}

void LrPrintMatrixRows(const char* labels, int32_t labelStride, int32_t labelWidth,
                       const double* matrix, int32_t ld, bool commonFormat,
                       const int32_t* widths, const int32_t* decimals, int32_t nrows,
                       int32_t first, int32_t last, bool rounding) {
  if (nrows <= 0 || last < first) return;
  const int32_t lw = std::max(0, labelWidth);
  int32_t total = lw;
  for (int32_t j = first; j <= last; ++j) total += widthOf(widths, commonFormat, j);
  // The whole group is refused when it is wider than a line, so the writes below stay inside it.
  if (total > kLineLength) return;
  const int32_t copied = labels ? std::min(4 * labelStride, lw) : 0;
  for (int32_t i = 1; i <= nrows; ++i) {
    Line line;
    blank(line);
    if (copied > 0) place(line, 1, labels + 4 * (i - 1) * labelStride, copied);
    int32_t col = lw + 1;
    for (int32_t j = first; j <= last; ++j) {
      const int32_t w = widthOf(widths, commonFormat, j);
      const int32_t d = decimals[commonFormat ? 0 : j - 1];
      // The number field has at most 15 positions and gives up one from 8 on, which leaves a gap
      // to the column before: a width of 10 gives 9, a width of 20 gives 14, a width of 7 stays 7.
      // It is set against the right edge of the column.
      int32_t fw = std::min(15, w);
      if (fw >= 8) --fw;
      const double limit = rounding ? 0.999999 * std::pow(10.0, -d) : 0.0;
      const double x = matrix[static_cast<size_t>(j - 1) * static_cast<size_t>(ld) + static_cast<size_t>(i - 1)];
      if (fw > 0) host::ENCDCC(x, line, col + w - fw, fw, d, limit);
      col += w;
    }
    host::PUTSTR(std::string_view(line.data(), kLineLength), col - 1);
  }
}

void LrPrintMatrix(bool titleFlag, std::string_view title, int32_t titleLength,
                   int32_t titleContinuation, bool titleBlank, bool secondFlag,
                   std::string_view second, int32_t secondLength, int32_t secondContinuation,
                   bool secondBlank, bool labelFlag, const char* labels, int32_t labelStride,
                   int32_t labelWidth, bool captionFlag, const char* caption,
                   int32_t captionLength, bool captionLine, bool headingFlag,
                   const char* headings, int32_t headStride, int32_t headWords,
                   int32_t headingLines, bool widthsGiven, bool commonFormat, int32_t* widths,
                   const int32_t* decimals, bool rounding, const double* matrix, int32_t ld,
                   int32_t nrows, int32_t ncols) {
  (void)widthsGiven;  // every caller gives its widths
  if (nrows <= 0 || ncols <= 0) return;
  const int32_t width = pageWidth();
  std::array<int32_t, 2> s1{}, e1{}, s2{}, e2{};
  int32_t n1 = 0, n2 = 0;
  // The titles are broken before anything is printed because their line counts go into keep, which
  // PUTCPG is given ahead of the first line.
  if (titleFlag) breakTitle(title, titleLength, s1, e1, n1);
  if (secondFlag) breakTitle(second, secondLength, s2, e2, n2);
  const bool captionOwnLine = captionFlag && captionLine;
  int32_t keep = nrows;
  if (titleFlag) keep += std::max(n1, 1) + 1;
  if (secondFlag) keep += std::max(n2, 1);
  if (headingFlag) keep += headingLines;
  if (captionOwnLine) keep += 1;
  host::PUTCPG(keep);
  if (titleFlag) {
    printTitle(title, titleLength, titleContinuation, s1, e1, n1);
    if (titleBlank) host::PUTSKP(1);
  }
  if (secondFlag) {
    printTitle(second, secondLength, secondContinuation, s2, e2, n2);
    if (secondBlank) host::PUTSKP(1);
  }
  int32_t lw = 0;
  if (labelFlag) {
    if (labelWidth > 0) {
      lw = labelWidth;
    } else {
      // Without a given width the longest label plus one blank decides; in either case a longer
      // caption widens the column further.
      for (int32_t i = 1; i <= nrows && labels; ++i)
        lw = std::max(lw, 1 + usedWidth(labels + 4 * (i - 1) * labelStride, 4 * labelStride));
    }
    lw = std::max(lw, captionLength);
  }
  for (int32_t first = 1; first <= ncols;) {
    int32_t total = lw;
    int32_t last = ncols;
    // Columns are taken while they fit: with a page of 80, labels of 20 and five columns of 15,
    // the total reaches 80 at column 4 and 95 at column 5, so the first group is 1 to 4.
    for (int32_t j = first; j <= ncols; ++j) {
      total += widthOf(widths, commonFormat, j);
      if (total > width) {
        last = j - 1;
        break;
      }
    }
    // Not even one column fits, so it is taken alone and narrowed; otherwise first would not
    // advance. With commonFormat the narrowed width is entry 0 and so holds for the later columns
    // too.
    if (last < first) {
      last = first;
      widths[commonFormat ? 0 : first - 1] = std::max(1, width - lw);
    }
    if (first > 1) host::PUTCSK(2, nrows + (headingFlag ? headingLines + 2 : 0));
    if (headingFlag)
      LrPrintMatrixHeadings(headings, headStride, headWords, headingLines, lw, commonFormat,
                            widths, first, last);
    if (captionOwnLine && lw > 0 && captionLength > 0 && captionLength <= lw && caption) {
      Line line;
      blank(line);
      place(line, 1, caption, captionLength);
      host::PUTSTR(std::string_view(line.data(), kLineLength), captionLength);
    }
    LrPrintMatrixRows(labelFlag ? labels : nullptr, labelStride, lw, matrix, ld, commonFormat,
                      widths, decimals, nrows, first, last, rounding);
    first = last + 1;
  }
}

}  // namespace lgr
