// The case summaries of a split group: the counts of cases read, dropped and available, the
// dependent-variable line, and the weighted events and censored cases of every stratum.
#include "coxreg/report/case_summaries.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

#include "coxreg/command/cox_block.h"
#include "coxreg/shared/output_line.h"
#include "host/blocks.h"
#include "host/cases.h"
#include "host/dict.h"
#include "host/editing.h"
#include "host/errors.h"
#include "host/files.h"
#include "host/listing.h"
#include "host/pool.h"
#include "host/workarea.h"

namespace cox {
namespace {

// Prints the case counts of a split group, the line naming the dependent variable, and a table of
// weighted events and censored cases. CxStatusTable measures the label column, has the stratum
// labels written into the work area, and picks one of three row printers by where the cases are
// kept. Each of these passes statusRows a callback that fetches one case, so the layout is written
// once. statusTableLines feeds both the dependent-variable line and the table, which lets the two
// agree on when to start a page.
inline constexpr int32_t kMsgNoRoomForLabels = 18924;
using Line = std::array<char, 256>;

void countLine(Line& line, int32_t value, int32_t width, std::string_view text, int32_t keep,
               int32_t space) {
  velkreg::LineStart(line);
  velkreg::LineAppendInteger(line, value, width);
  velkreg::LineAppendText(line, text);
  host::DSPLCK(1, keep);
  velkreg::LineEmit(1, space, line);
}

// The text of a table's first column: the strata variable's label (or name), one blank
// without STRATA; and how wide that column is.
struct LabelColumn {
  std::string text = " ";
  int32_t width = 5;
};

std::string trimmed(std::string_view s) {
  const size_t end = s.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string() : std::string(s.substr(0, end + 1));
}

// Makes the strata variable current and measures its column; fmt gets its print format.
LabelColumn strataColumn(int32_t stratvar, int32_t& type, int32_t& fmtWidth, int32_t& decimals) {
  LabelColumn c;
  host::DICGET(stratvar);
  std::array<char, 120> label;
  int32_t length = 0;
  host::VRLABG(int32_t(label.size()), label, length);
  c.text = length > 0 ? std::string(label.data(), length)
                      : trimmed(std::string_view(host::CMADIC.varname, 8));
  host::DIFDEC(host::CMNDIC.prtfmt, type, fmtWidth, decimals);
  // At least 5, to hold the word "Total" that starts the last row.
  c.width = std::max({5, host::VLBLNG(), fmtWidth, int32_t(c.text.size())});
  // Keeps 25 columns of the page for the counts: at a page width of 80 the label column stops at
  // 55.
  c.width = std::min(c.width, host::CMNGLB.pagewidth - 25);
  return c;
}

// Labels of the strata (`cells` 8-character cells each): value labels, else the value edited
// by the print format, else "?" over the format's width.
void CxStratumLabels(int32_t nstrat, const host::Cell8* values, char* labels, int32_t cells,
                     int32_t width, int32_t type, int32_t fmtWidth, int32_t decimals) {
  // Each label takes a fixed slot of cells * 8 bytes, and statusRows finds it again by the same
  // stride.
  const auto room = static_cast<size_t>(cells) * 8;
  for (int32_t s = 0; s < nstrat; ++s) {
    std::span<char> label(labels + room * s, room);
    // The slot is blanked first because the test below takes any other character as proof that a
    // value label was found.
    std::fill(label.begin(), label.end(), ' ');
    host::VLBLST(1, &values[s], std::min(width, 60), label);
    if (std::any_of(label.begin(), label.end(), [](char ch) { return ch != ' '; })) continue;
    std::array<char, 40> edited;
    edited.fill(' ');
    const int32_t n = host::OBOCV(values[s], type, fmtWidth, decimals, edited);
    // The buffer was filled with blanks, so copying the column width rather than n characters pads
    // the label.
    if (n > 0)
      std::copy_n(edited.begin(), std::min<size_t>(width, edited.size()), label.begin());
    else
      std::fill_n(label.begin(), std::min<size_t>(std::max(fmtWidth, 0), room), '?');
  }
}

// Appends events, censored and the censored percentage in the row format.
void appendCounts(Line& line, double events, double censored) {
  velkreg::LineAppendReal(line, events, 9, 0, 0.0);
  velkreg::LineAppendText(line, " ");
  velkreg::LineAppendReal(line, censored, 9, 0, 0.0);
  const double total = events + censored;
  if (total <= 0.0) return;  // no weight: no percentage to give
  velkreg::LineAppendText(line, " (");
  velkreg::LineAppendReal(line, 100.0 * censored / total, 0, 3, 0.0);
  velkreg::LineAppendText(line, "%)");
}

// The lines the table of events and censored cases needs on one page.
int32_t statusTableLines() { return CXBLK.stratvar != 0 ? CXBLK.nstrat + 5 : 4; }

// The rows of the table; caseAt(k) gives case k's weight and whether it is an event.
template <class CaseAt>
void statusRows(const LabelColumn& column, const char* labels, int32_t cells, CaseAt&& caseAt) {
  const CoxBlock& b = CXBLK;
  host::WorkArea& wa = host::theWorkArea();
  const bool strata = b.stratvar != 0;
  // The demand is capped at 30 lines: 40 strata need 45, yet a page with 30 left is accepted and
  // the table runs on from there.
  if (host::DSPLRM(1) < std::min(statusTableLines(), 30)) host::DSPLCK(1, -1);
  Line line;
  velkreg::LineStart(line);
  velkreg::LineAppendText(line, column.text);
  velkreg::LineFillToColumn(line, column.width + 2, " ");
  velkreg::LineAppendText(line, "   Events  Censored");
  host::DSPLCK(1, 2);
  velkreg::LineEmit(1, 2, line);
  if (strata) {
    host::DSPLCK(1, 1);
    host::DSPLST(1, 1, " ", 1);
  }
  const int32_t* strlast = &wa.i32(host::Idx4{b.strlast});
  double allEvents = 0.0, allCensored = 0.0;
  for (int32_t s = 1; s <= b.nstrat; ++s) {
    double events = 0.0, censored = 0.0;
    // strlast holds the 1-based last case of each stratum: limits 40 and 65 make stratum 2 cases
    // 41 to 65. An empty stratum repeats its predecessor's limit, so the loop is skipped and both
    // sums stay 0.
    for (int32_t k = (s == 1 ? 0 : strlast[s - 2]) + 1; k <= strlast[s - 1]; ++k) {
      double weight = 0.0;
      (caseAt(k, weight) ? events : censored) += weight;
    }
    allEvents += events;
    allCensored += censored;
    if (!strata) continue;
    velkreg::LineStart(line);
    velkreg::LineAppendName(line, std::string_view(labels + size_t(cells) * 8 * (s - 1),
                                                   size_t(cells) * 8),
                            1, column.width);
    velkreg::LineAppendText(line, "  ");
    appendCounts(line, events, censored);
    host::DSPLCK(1, 1);
    velkreg::LineEmit(1, 1, line);
  }
  velkreg::LineStart(line);
  if (strata) velkreg::LineAppendText(line, "Total");
  velkreg::LineFillToColumn(line, column.width + 2, " ");
  appendCounts(line, allEvents, allCensored);
  host::DSPLCK(1, 2);
  velkreg::LineEmit(1, 2, line);
}

// The three stores, each read its own way.
void CxStatusRowsFile(const LabelColumn& column, const char* labels, int32_t cells) {
  const CoxBlock& b = CXBLK;
  host::WorkArea& wa = host::theWorkArea();
  double* record = &wa.f64(host::Idx8{b.recbuf});
  statusRows(column, labels, cells, [&](int32_t k, double& weight) {
    bool failed = false;
    host::FDREAD(host::CMNGLB.iodawk, record, b.recl, 8, k, failed);
    if (failed) {
      host::ASSERT(".not. qerr", "cxsspf");
      // If ASSERT returns, the case is taken as censored with weight 0, which leaves both sums
      // unchanged.
      weight = 0.0;
      return false;
    }
    // Weight and status follow the covariates in the record: with 3 covariates they are record[7]
    // and record[5], counted from 0.
    weight = record[b.ncovar + 4];
    return record[b.ncovar + 2] != 0.0;
  });
}

void CxStatusRowsMemory(const LabelColumn& column, const char* labels, int32_t cells) {
  const CoxBlock& b = CXBLK;
  host::WorkArea& wa = host::theWorkArea();
  const int32_t* cstat = &wa.i32(host::Idx4{b.cstat});
  const double* cwgt = &wa.f64(host::Idx8{b.cwgt});
  statusRows(column, labels, cells, [&](int32_t k, double& weight) {
    weight = cwgt[k - 1];
    // In this store 0 marks a censored case and any other value an event.
    return cstat[k - 1] != 0;
  });
}

void CxStatusRowsTimeDependent(const LabelColumn& column, const char* labels, int32_t cells) {
  const CoxBlock& b = CXBLK;
  host::WorkArea& wa = host::theWorkArea();
  const int32_t* cstat = &wa.i32(host::Idx4{b.cstat});
  const double* cwgt = &wa.f64(host::Idx8{b.cwgt});
  statusRows(column, labels, cells, [&](int32_t k, double& weight) {
    weight = cwgt[k - 1];
    // The coding differs from the in-memory store: here 0 is an event too, and only a negative
    // status is censored.
    return cstat[k - 1] >= 0;
  });
}

}  // namespace

void CxCaseCounts(int32_t casesRead, int32_t missing, int32_t nonPositive,
                  int32_t earlyCensored, int32_t available) {
  host::DPHEAD(host::theWorkArea());
  Line line;
  countLine(line, casesRead, 8, "  Total cases read", 2, 2);
  // Width 10 against 8 sets the three reasons for dropping a case two columns in from the totals.
  countLine(line, missing, 10, "  Cases with missing values", 1, 1);
  countLine(line, nonPositive, 10, "  Valid cases with non-positive times", 1, 1);
  countLine(line, earlyCensored, 10,
            "  Censored cases before the earliest event in a stratum", 1, 1);
  // The sum is formed here, so the caller must count a case under one reason alone: 5, 2 and 3
  // show as 10. The available count is printed as passed and not checked against it.
  countLine(line, missing + nonPositive + earlyCensored, 8, "  Total cases dropped", 1, 1);
  countLine(line, available, 8, "  Cases available for the analysis", 1, 1);
}

void CxDependentVariableLine(host::WorkArea& /*wa*/) {
  host::DICGET(CXBLK.timevar);
  Line line;
  velkreg::LineStart(line);
  velkreg::LineAppendText(line, "Dependent Variable:  ");
  velkreg::LineAppendText(line, std::string_view(host::CMADIC.varname, 8));
  // The name is passed at its full 8 characters; trimming has to come before the two blanks are
  // added, or it would remove them as well.
  velkreg::LineTrim(line);
  velkreg::LineAppendText(line, "  ");
  std::array<char, 120> label;
  int32_t length = 0;
  host::VRLABG(int32_t(label.size()), label, length);
  if (length > 0) velkreg::LineAppendText(line, std::string_view(label.data(), length));
  // The line heads the table of events and censored cases: start a page for both together.
  if (host::DSPLRM(1) < std::min(statusTableLines() + 2, 30)) host::DSPLCK(1, -1);
  host::DSPLCK(1, 2);
  velkreg::LineEmit(1, 2, line);
}

void CxStatusTable(host::WorkArea& wa) {
  const CoxBlock& b = CXBLK;
  LabelColumn column;
  int32_t cells = 1;
  const char* labels = nullptr;
  if (b.stratvar != 0) {
    int32_t type = 0, fmtWidth = 0, decimals = 0;
    column = strataColumn(b.stratvar, type, fmtWidth, decimals);
    // Rounds up to whole 8-byte cells: a width of 13 takes 2 cells, 16 characters, so a slot is
    // never narrower than the column.
    cells = (column.width + 7) / 8;
    int32_t index = 0;
    host::SPLGTB(wa, 9, index, 8, b.nstrat * cells, 8);
    // An index of 0 means the space was not granted; no row has been printed yet, so the table is
    // dropped whole.
    if (index == 0) {
      host::ERROR(kMsgNoRoomForLabels, 2, 2);
      return;
    }
    char* cellsOut = reinterpret_cast<char*>(&wa.cell(host::Idx8{index}));
    CxStratumLabels(b.nstrat, &wa.cell(host::Idx8{b.strval}), cellsOut, cells, column.width,
                    type, fmtWidth, decimals);
    labels = cellsOut;
  }
  if (b.tvar != 0)
    CxStatusRowsTimeDependent(column, labels, cells);
  else if (b.external)
    CxStatusRowsFile(column, labels, cells);
  else
    CxStatusRowsMemory(column, labels, cells);
  // The labels lie in this area, so it is released after the rows are out.
  host::SPLFRE(wa, 9);
}

}  // namespace cox
