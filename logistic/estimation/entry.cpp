// The entry test of a stepwise step: the candidate with the smallest score significance below
// PIN enters; and the table " Variables not in the Equation " with the residual chi-square.
#include <algorithm>
#include <array>
#include <string>

#include "host/blocks.h"
#include "host/editing.h"
#include "host/listing.h"
#include "host/lists.h"
#include "host/rowprint.h"
#include "logistic/command/lr_blocks.h"
#include "logistic/estimation/estimation_support.h"
#include "logistic/estimation/lr_models.h"
#include "logistic/estimation/lr_reports.h"

namespace lgr {

using est::Doubles;
using est::Ints;

// Reads the score statistics of a fitted model's candidate terms, once to choose the next term to
// enter and once to print them. Both functions find their data through the model record, where
// candterms holds score, significance and R as three consecutive runs of C values, and candparms
// holds the same three in runs of N. The selection returns a term number, or 0 when nothing
// qualifies, with the status telling a missing or unfitted model from a plain "no candidate". The
// table prints nothing, with status kLrOk, when the model is not fitted or has no usable
// candidates.
int32_t LrEntryCandidate(host::WorkArea& wa, int32_t model, const int32_t* set, int32_t n,
                         int32_t& status) {
  status = kLrModelNotInUse;
  const LrModelRecord* rec = LrModelInUse(wa, model);
  if (!rec) return 0;
  status = kLrFitPassFailed;
  if (rec->state != kStateFitted) return 0;
  status = kLrOk;
  const int32_t C = rec->ncands;
  if (C <= 0) return 0;
  const double miss = host::CMNGLB.sysmis;
  const double* ct = Doubles(wa, rec->candterms);
  const int32_t* cands = Ints(wa, rec->cands);
  int32_t best = -1;
  // Because the comparison is strict, a candidate whose significance is exactly 1.0 is never
  // chosen, whatever PIN is.
  double smallest = 1.0;
  for (int32_t i = 0; i < C; ++i) {
    if (host::QSTIIN(cands[i], set, n) == 0) continue;
    const double s = ct[C + i];
    // A missing significance has to be passed over before the comparisons, which would otherwise
    // treat it as an ordinary number.
    if (s == miss) continue;
    if (s < smallest) {
      best = i;
      // Equal significances are decided by the larger R. With significances 0.02, 0.01, 0.01 and R
      // values 0.1, 0.2, 0.3, the second candidate displaces the first and the third then
      // displaces the second. If R ties as well, the earlier candidate stays.
      smallest = s;
    } else if (best >= 0 && s == smallest && ct[2 * C + i] > ct[2 * C + best]) {
      best = i;
    }
  }
  // The limit itself does not qualify: a significance of 0.05 with PIN 0.05 returns 0.
  return best >= 0 && smallest < LROPT.pin ? cands[best] : 0;
}

namespace {

void residualChiSquare(const double* st) {
  if (st[kStResidChi - 1] == host::CMNGLB.sysmis) {
    host::DSPLCK(1, 1);
    host::DSPLST(1, 1, "Residual Chi Square not computed because of redundancies.", 57);
    return;
  }
  // The wording leaves gaps that the stops fill: the chi-square goes before "with" at column 32,
  // the degrees of freedom before "df" at 44, and the significance at the end of the 63 columns.
  std::array<char, 80> text{};
  text.fill(' ');
  host::CHMVCC("Residual Chi Square", 1, text, 1, 19);
  host::CHMVCC("with", 1, text, 32, 4);
  host::CHMVCC("df     Sig =", 1, text, 44, 12);
  const std::array<double, 3> values = {st[kStResidChi - 1], st[kStResidDf - 1],
                                        st[kStResidSig - 1]};
  static constexpr std::array<int32_t, 3> kWidths = {10, 5, 5}, kDecimals = {3, 0, 4},
                                          kStops = {31, 43, 63};
  std::array<char, 256> line{};
  host::PUTQRW(line, 63, std::string_view(text.data(), text.size()), 63, 2, 3, values.data(),
               kWidths.data(), kDecimals.data(), kStops.data(), false);
}

}  // namespace

// Fills one label slot block for the candidates first, since the widest label fixes every column
// position, then walks parameters P + 1 to P + N. A term with several columns gets a row of its
// own above its columns.
void LrPrintNotInEquation(host::WorkArea& wa, int32_t model, int32_t& status) {
  status = kLrModelNotInUse;
  const LrModelRecord* rec = LrModelInUse(wa, model);
  if (!rec) return;
  status = kLrOk;
  const int32_t N = rec->ncandparms, C = rec->ncands, P = rec->nparms;
  if (rec->state != kStateFitted || N <= 0 || N <= rec->ncandredund) return;
  const int32_t page = host::CMNGLB.pagewidth;
  // The numbers take 39 columns and the labels need at least 8, hence 47.
  if (page < 47) return;
  const int32_t room = page - 39;
  // Label width in whole 4-byte words, rounded up: a page of 80 leaves 41 characters, which take
  // 11 words or 44 bytes.
  const int32_t cells = (room + 3) / 4;
  int32_t labels = 0, labelSize = 0;
  if (!est::TakeInts(wa, N * cells, labels, labelSize)) {
    status = kLrExhausted;
    return;
  }
  std::span<char> text(wa.bytes(host::Idx4{labels}), static_cast<size_t>(4 * N * cells));
  int32_t widest = 0;
  LrTableLabels(wa, model, P + 1, N, text, std::min(room, 80), cells, widest);
  // The label span and the record are looked up afresh after the label call, so nothing below
  // depends on addresses obtained before it.
  text = std::span<char>(wa.bytes(host::Idx4{labels}), static_cast<size_t>(4 * N * cells));
  rec = LrModelInUse(wa, model);
  // At least 8, the length of the heading "Variable", and at most the room on the page: a widest
  // label of 5 gives 8, one of 60 on an 80-column page gives 41.
  const int32_t D = std::min(std::max(widest, 8), room);
  const int32_t L = D + 39;
  std::array<char, 256> line{};
  auto put = [&](int32_t column, std::string_view t) {
    host::CHMVCC(t, 1, line, column, static_cast<int32_t>(t.size()));
  };
  host::PUTSKP(1);
  host::PUTCPG(C + N + 6);
  line.fill(' ');
  host::CHNFLC(line, 1, 63, '-');
  put(16, " Variables not in the Equation ");
  host::PUTSTR(std::string_view(line.data(), line.size()), 63);
  residualChiSquare(Doubles(wa, rec->stats));
  host::PUTSKP(1);
  line.fill(' ');
  put(1, "Variable");
  put(D + 11, "Score");
  put(D + 20, "df");
  put(D + 28, "Sig");
  put(D + 38, "R");
  host::PUTSTR(std::string_view(line.data(), line.size()), L);
  host::PUTSKP(1);

  const double* cp = Doubles(wa, rec->candparms);
  const double* ct = Doubles(wa, rec->candterms);
  const int32_t* flags = Ints(wa, rec->redund);
  // The flags cover the model's parameters first and the candidates after them, so they are
  // indexed by p and not by j. A null array means no parameter is redundant.
  auto redundant = [&](int32_t p) { return flags && flags[p - 1] != 0; };
  static constexpr std::array<int32_t, 4> kWidths = {11, 5, 8, 7}, kDecimals = {4, 0, 4, 4};
  const std::array<int32_t, 4> stops = {D + 16, D + 22, D + 31, D + 39};
  auto row = [&](std::string_view label, int32_t column, double score, double df, double sig,
                 double r) {
    const std::array<double, 4> values = {score, df, sig, r};
    std::array<char, 256> out{};
    host::PUTIRW(out, L, label, static_cast<int32_t>(label.size()), column, 4, values.data(),
                 kWidths.data(), kDecimals.data(), stops.data(), false);
  };
  // t is the term's position in candterms, and slot the position in the label block. slot moves on
  // for redundant columns too, but not for terms with k == 0, so it must be stepped apart from j.
  int32_t t = 0, last = -1, column = 1, slot = 0;
  for (int32_t j = 1; j <= N; ++j) {
    const int32_t p = P + j;
    int32_t e = 0, k = 0, c = 0;
    LrParameterTerm(wa, model, p, e, k, c);
    if (e <= 0) continue;
    if (k == 0) {
      ++t;
      if (!redundant(p))
        row(est::TermName(wa, e), 1, cp[j - 1], 1.0, cp[N + j - 1], cp[2 * N + j - 1]);
      continue;
    }
    if (e != last) {
      // Counting at the first column keeps t right even if that column is redundant. The term row
      // then waits for the first column that is not, because last is set when the row is printed.
      if (k == 1) ++t;
      if (!redundant(p)) {
        if (c < 2) {
          column = 1;
        } else {
          // p - k + 1 is the term's first column, so a term of 3 columns with one flagged gets 2
          // degrees of freedom.
          const double df = c - est::FlagsSet(flags, p - k + 1, c);
          row(est::TermName(wa, e), 1, ct[t - 1], df, ct[C + t - 1], ct[2 * C + t - 1]);
          last = e;
          column = 2;
        }
      }
    }
    if (!redundant(p)) {
      const char* s = text.data() + static_cast<int64_t>(slot) * 4 * cells;
      const int32_t used = host::ICHWDN(std::string_view(s, static_cast<size_t>(4 * cells)),
                                        std::min(4 * cells, D), ' ');
      row(std::string_view(s, static_cast<size_t>(used)), column, cp[j - 1], 1.0, cp[N + j - 1],
          cp[2 * N + j - 1]);
    }
    ++slot;
  }
  est::GiveInts(wa, labels, labelSize);
}

}  // namespace lgr
