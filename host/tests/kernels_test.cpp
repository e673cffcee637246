// Tests of the numeric kernels. Expected values come from tests/r/kernels.R (R's solve,
// MASS::ginv, lm, crossprod) or are worked by hand where stated.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "host/blocks.h"
#include "host/kernels.h"
#include "host/memsort.h"
#include "reference_data.h"

namespace host {
namespace {

using test::loadReference;
using test::record;

// The local static loads the records on the first call and hands the same const object to later
// callers. Tests that let a kernel overwrite a matrix therefore take a copy with auto, while
// read-only inputs are bound by const reference.
const test::ReferenceValues& matrices() {
  static const test::ReferenceValues values = loadReference("matrices.txt");
  return values;
}
const test::ReferenceValues& design() {
  static const test::ReferenceValues values = loadReference("design.txt");
  return values;
}

// An empty host set of the given capacity.
std::vector<int32_t> emptySet(int32_t capacity) {
  // Word 0 holds the capacity and the member bits start at word 1, 32 to a word. Capacity 4 takes
  // two words and capacity 40 takes three; the division rounds down, so exactly 32 gets one spare
  // word.
  std::vector<int32_t> set(2 + capacity / 32, 0);
  set[0] = capacity;
  return set;
}
// Members are numbered from 1: v is bit (v - 1) % 32 of word 1 + (v - 1) / 32, so 32 is the top
// bit of word 1 and 33 the lowest bit of word 2. The capacity is not checked, so v must lie in
// 1..capacity.
bool member(const std::vector<int32_t>& set, int32_t v) {
  return (static_cast<uint32_t>(set[1 + (v - 1) / 32]) >> ((v - 1) % 32)) & 1u;
}
void addMember(std::vector<int32_t>& set, int32_t v) {
  // The shift is done on an unsigned 1 because member 32 needs bit 31, the sign bit of the stored
  // int32_t.
  set[1 + (v - 1) / 32] |= static_cast<int32_t>(1u << ((v - 1) % 32));
}

// The packed lower triangle of an n x n column-major matrix.
std::vector<double> packed(const std::vector<double>& full, int32_t n) {
  // The triangle is stored row by row: (1,1), (2,1), (2,2), (3,1) and so on, so (3,2) is at index
  // 4. Only the lower half of the full matrix is read, and order 4 gives 10 elements.
  std::vector<double> t;
  for (int32_t i = 1; i <= n; ++i)
    for (int32_t j = 1; j <= i; ++j) t.push_back(full[(j - 1) * n + (i - 1)]);
  return t;
}
// Callers below pass the row and column in either order, such as (1,3) and (3,1), so this relies
// on packedIndex mapping both to the one stored element.
double tri(const std::vector<double>& t, int32_t i, int32_t j) { return t[packedIndex(i, j)]; }

void expectNear(const std::vector<double>& got, const std::vector<double>& want, double tol) {
  // A fatal assertion in a helper returns from the helper only. It keeps the loop from indexing
  // past the shorter vector, but the calling test goes on.
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], tol) << "at " << i;
}

// ---- Sweep family ---------------------------------------------------------------------

TEST(Sweep, TwiceOnEveryPivotOrderRestoresTheMatrix) {
  const auto a = packed(record(matrices(), "A"), 4);
  for (const std::vector<int32_t>& order :
       {std::vector<int32_t>{1, 2, 3, 4}, {3, 1}, {4, 2, 3}, {2}}) {
    // Each order starts from a fresh copy and an empty set. The set tells LTRSWP the direction: a
    // pivot not in it is swept in and added, a pivot in it is swept out and removed, which is why
    // the same call serves both loops.
    auto t = a;
    auto set = emptySet(4);
    for (int32_t k : order) LTRSWP(4, t.data(), k, set.data());
    for (int32_t k : order) EXPECT_TRUE(member(set, k));
    // The pivots are undone last in, first out. Both the values and the membership bits must come
    // back, or a later call on the same set would sweep in the wrong direction.
    for (auto it = order.rbegin(); it != order.rend(); ++it) LTRSWP(4, t.data(), *it, set.data());
    expectNear(t, a, 1e-13);
    for (int32_t k = 1; k <= 4; ++k) EXPECT_FALSE(member(set, k));
  }
}

// With every pivot swept, the triangle holds the inverse itself, not its negative as in some sweep
// conventions. The other tests that use a fully swept matrix build on this sign.
TEST(Sweep, AllPivotsGiveThePositiveInverse) {
  auto t = packed(record(matrices(), "A"), 4);
  auto set = emptySet(4);
  for (int32_t k = 1; k <= 4; ++k) LTRSWP(4, t.data(), k, set.data());
  expectNear(t, packed(record(matrices(), "Ainv"), 4), 1e-14);
}

// Swept block +inverse, unswept block the Schur complement, and the sign rule: the stored
// L(r, c), r > c, is M(r, c), which is +coefficient when r is swept and c is not and
// -coefficient when c is swept and r is not.
TEST(Sweep, PartialSweepFollowsTheSignRule) {
  struct Case {
    std::vector<int32_t> swept, unswept;
    const char* tag;
  };
  // The two cases mirror each other so that both signs occur. The tag picks the reference records,
  // for example A_sw12_inv, whose 2 x 2 blocks are column-major, hence the index b * 2 + a.
  for (const Case& c : {Case{{1, 2}, {3, 4}, "sw12"}, Case{{3, 4}, {1, 2}, "sw34"}}) {
    auto t = packed(record(matrices(), "A"), 4);
    auto set = emptySet(4);
    for (int32_t k : c.swept) LTRSWP(4, t.data(), k, set.data());
    const auto& inv = record(matrices(), std::string("A_") + c.tag + "_inv");
    const auto& schur = record(matrices(), std::string("A_") + c.tag + "_schur");
    const auto& coef = record(matrices(), std::string("A_") + c.tag + "_coef");  // 2 x 2
    for (int32_t a = 0; a < 2; ++a)
      for (int32_t b = 0; b < 2; ++b) {
        EXPECT_NEAR(tri(t, c.swept[a], c.swept[b]), inv[b * 2 + a], 1e-14);
        EXPECT_NEAR(tri(t, c.unswept[a], c.unswept[b]), schur[b * 2 + a], 1e-14);
        // coef(a, b): coefficient of swept column a in the regression of unswept column b.
        const int32_t s = c.swept[a], u = c.unswept[b];
        // With 1 and 2 swept, s = 1 and u = 3 are stored as L(3,1), where the column is the swept
        // one, so the coefficient appears negated. With 3 and 4 swept, s = 3 and u = 1 are stored
        // as L(3,1) again, but now the row is swept and the sign is plus.
        const double sign = s > u ? 1.0 : -1.0;
        EXPECT_NEAR(tri(t, s, u), sign * coef[b * 2 + a], 1e-14) << c.tag << " " << s << "," << u;
      }
  }
}

TEST(Sweep, NewtonStepAndQuadraticFormOverTheSweptMatrix) {
  auto t = packed(record(matrices(), "A"), 4);
  auto set = emptySet(4);
  for (int32_t k = 1; k <= 4; ++k) LTRSWP(4, t.data(), k, set.data());
  const auto& rhs = record(matrices(), "rhs");
  const auto& solution = record(matrices(), "Asolve");
  std::vector<double> step(4);
  // Once the matrix is fully swept it holds the inverse, so multiplying it by rhs gives the
  // solution of the linear system without another factorisation.
  LTRSV(4, t.data(), rhs.data(), step.data());
  expectNear(step, solution, 1e-13);
  // The expected form rhs' inverse(A) rhs is built from the reference solution rather than from
  // step, so an error in LTRSV cannot hide one in LTRVSV.
  double form = 0.0;
  for (int i = 0; i < 4; ++i) form += rhs[i] * solution[i];
  EXPECT_NEAR(LTRVSV(4, rhs.data(), t.data()), form, 1e-12);
}

TEST(Sweep, ReverseSweepOfTheBorderedMatrixGivesConditionalCoefficients) {
  // The fit leaves the information swept on every column; beta borders it as row 5.
  auto info = packed(record(matrices(), "A"), 4);
  // The capacity is 5 although only 4 columns are swept at first, because the same set is passed
  // on to the sweep of the order 5 matrix. Member 5 stays out of it.
  auto set = emptySet(5);
  for (int32_t k = 1; k <= 4; ++k) LTRSWP(4, info.data(), k, set.data());
  const auto& beta = record(matrices(), "beta");
  std::vector<double> aug = info;
  // Packing by rows makes bordering a plain append: the first 10 elements keep their places, beta
  // becomes (5,1) to (5,4), and the final 0.0 is the corner (5,5).
  aug.insert(aug.end(), beta.begin(), beta.end());
  aug.push_back(0.0);
  // Column 2 is already in the set, so this call takes it out again. Row 5 then holds, in places
  // 1, 3 and 4, the coefficients that go with the remaining columns.
  LTRSWP(5, aug.data(), 2, set.data());
  EXPECT_FALSE(member(set, 2));
  const auto& want = record(matrices(), "cond_coef_c2");
  const int32_t rest[] = {1, 3, 4};
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(tri(aug, 5, rest[i]), want[i], 1e-13);
}

TEST(Sweep, ZeroPivotLeavesTheColumnOutOfTheInverse) {
  auto t = packed(record(matrices(), "A"), 4);
  auto set = emptySet(4);
  for (int32_t k = 1; k <= 4; ++k) {
    // The zero must be written just before pivot 2 is used, after the sweep on column 1 has
    // updated that element. Writing it earlier would let that sweep change it again.
    if (k == 2) t[packedIndex(2, 2)] = 0.0;  // the caller marks column 2 aliased as it comes
    LTRSWP(4, t.data(), k, set.data());
  }
  // A column with a zero pivot still enters the set, so membership means that the pivot was
  // processed, not that the column is part of the inverse. Its row and column are exact zeros, and
  // the later sweeps on 3 and 4 keep them so.
  EXPECT_TRUE(member(set, 2));
  for (int32_t j = 1; j <= 4; ++j) EXPECT_EQ(tri(t, 2, j), 0.0);
  // What remains over columns 1, 3 and 4 is the inverse of A with row and column 2 deleted, just
  // as if column 2 had not been there.
  const auto& want = record(matrices(), "A_without2_inv");
  const int32_t kept[] = {1, 3, 4};
  for (int a = 0; a < 3; ++a)
    for (int b = 0; b < 3; ++b) EXPECT_NEAR(tri(t, kept[a], kept[b]), want[b * 3 + a], 1e-14);
  // The aliased column adds nothing to the quadratic form.
  const double x[] = {0.0, 5.0, 0.0, 0.0};
  EXPECT_EQ(LTRVSV(4, x, t.data()), 0.0);
}

TEST(Sweep, PivotOutsideTheMatrixChangesNothing) {
  auto t = packed(record(matrices(), "A"), 4);
  const auto before = t;
  auto set = emptySet(4);
  // Pivots count from 1, so 0 and 5 are the nearest values outside an order 4 matrix. Neither the
  // triangle nor the set may change; word 1 holds the bits of all four possible members.
  LTRSWP(4, t.data(), 0, set.data());
  LTRSWP(4, t.data(), 5, set.data());
  EXPECT_EQ(t, before);
  EXPECT_EQ(set[1], 0);
}

// Element (i, j) of the test triangle is 10 i + j, so extracted values name their origin.
std::vector<double> namedTriangle(int32_t n) {
  std::vector<double> t;
  for (int32_t i = 1; i <= n; ++i)
    for (int32_t j = 1; j <= i; ++j) t.push_back(10.0 * i + j);
  return t;
}

TEST(Sweep, ExtractsSubTrianglesAndVectors) {
  const auto t = namedTriangle(5);
  auto set = emptySet(5);
  addMember(set, 1);
  addMember(set, 3);
  addMember(set, 4);
  struct Case {
    int32_t first, last;
    std::vector<double> triangle, vector;
  };
  const std::vector<double> x = {101, 102, 103, 104, 105};
  // The set is {1, 3, 4} and the range first..last narrows it further: 2..4 leaves 3 and 4, giving
  // the triangle 33, 43, 44. The range 5..5 contains no member and must give a count of 0, not an
  // error.
  for (const Case& c : {Case{1, 5, {11, 31, 33, 41, 43, 44}, {101, 103, 104}},
                        Case{2, 4, {33, 43, 44}, {103, 104}}, Case{5, 5, {}, {}}}) {
    std::vector<double> b(10, -1.0), y(5, -1.0);
    // The counts start at -1 so that the empty case shows the kernel really stored 0. For k
    // members the vector has k elements and the triangle k (k + 1) / 2, so 3 members give 6.
    int32_t k = -1, kv = -1;
    LTRXTR(t.data(), set.data(), c.first, c.last, k, b.data());
    VCTXTR(x.data(), set.data(), c.first, c.last, kv, y.data());
    EXPECT_EQ(k, static_cast<int32_t>(c.vector.size()));
    EXPECT_EQ(kv, k);
    EXPECT_EQ(std::vector<double>(b.begin(), b.begin() + c.triangle.size()), c.triangle);
    EXPECT_EQ(std::vector<double>(y.begin(), y.begin() + kv), c.vector);
  }
  std::vector<double> block(6);
  // LTRXTC takes no set: it copies the whole diagonal block of rows and columns 2 to 4.
  LTRXTC(t.data(), 2, 4, block.data());
  EXPECT_EQ(block, (std::vector<double>{22, 32, 33, 42, 43, 44}));
}

TEST(Sweep, SetMembersBeyondTheFirstWordAreRead) {
  std::vector<double> x(40);
  for (int i = 0; i < 40; ++i) x[i] = i + 1;
  auto set = emptySet(40);
  // Members 32 and 33 sit on either side of the word boundary, the first of them in the sign bit,
  // and 40 is the last member the set can hold. Since x[i] is i + 1, each extracted value is its
  // own member number.
  addMember(set, 32);
  addMember(set, 33);
  addMember(set, 40);
  std::vector<double> y(40);
  int32_t k = 0;
  VCTXTR(x.data(), set.data(), 1, 40, k, y.data());
  ASSERT_EQ(k, 3);
  EXPECT_EQ(y[0], 32);
  EXPECT_EQ(y[1], 33);
  EXPECT_EQ(y[2], 40);
}

// ---- Vector kernels (hand-worked values) ----------------------------------------------

TEST(VectorKernels, StridedSums) {
  const double x[] = {1, 2, 3, 4, 5, 6};
  const double y[] = {6, 5, 4, 3, 2, 1};
  const double z[] = {1, -1, 2, -2, 3, -3};
  // Small whole numbers and simple halves are exact in double, so the sums are compared without a
  // tolerance. The first argument counts the terms, not the array length: 3 terms with stride 2
  // read elements 1, 3 and 5.
  EXPECT_EQ(DDOT(6, x, 1, y, 1), 56.0);          // 6+10+12+12+10+6
  EXPECT_EQ(YDOT(3, x, 2, y, 2), 6 + 12 + 10.0);  // x1y1 + x3y3 + x5y5
  // A negative stride starts at element 1 + (3 - 1) * 2 = 5 of x and walks back, pairing 5, 3, 1
  // with 6, 5, 4 for a sum of 49.
  EXPECT_EQ(DDOT(3, x, -2, y, 1), 5 * 6 + 3 * 5 + 1 * 4.0);  // x read from the far end
  // DDOT2 sums triple products: 1*6*1 - 2*5*1 + 3*4*2 = 20. DOTP below adds a two-term product, 6
  // + 10, to its starting value 1.5.
  EXPECT_EQ(DDOT2(3, x, 1, y, 1, z, 1), 6 - 10 + 24.0);
  EXPECT_EQ(DOTP(1.5, x, 1, 2, y, 1), 1.5 + 16.0);
  EXPECT_EQ(YASUM(6, z, 1), 12.0);
  EXPECT_EQ(YASUM(3, z, 2), 6.0);
  // A count of zero or less means an empty sum, which is 0.
  EXPECT_EQ(DDOT(0, x, 1, y, 1), 0.0);
  EXPECT_EQ(DDOT(-3, x, 1, y, 1), 0.0);
}

TEST(VectorKernels, UpdatesInPlace) {
  std::vector<double> y = {1, 1, 1, 1};
  const double x[] = {1, 2, 3, 4};
  // The steps build on each other: every expected vector starts from the y left by the call
  // before, and elements outside the count or between strides must stay as they were.
  DAXPY(4, 2.0, x, 1, y.data(), 1);
  EXPECT_EQ(y, (std::vector<double>{3, 5, 7, 9}));
  DAXPY(2, -1.0, x, 2, y.data(), 1);  // y1 -= x1, y2 -= x3
  EXPECT_EQ(y, (std::vector<double>{2, 2, 7, 9}));
  DSCAL(2, 0.5, y.data(), 2);  // y1, y3 halved
  EXPECT_EQ(y, (std::vector<double>{1, 2, 3.5, 9}));
}

// ---- Matrix kernels -------------------------------------------------------------------

TEST(MatrixKernels, ProductTransposeAndQuadraticForm) {
  const auto& p = record(matrices(), "P");  // 3 x 2
  const auto& q = record(matrices(), "Q");  // 2 x 4
  std::vector<double> pq(12);
  YMMUL(p.data(), 3, 3, 2, q.data(), 2, 4, pq.data(), 3);
  expectNear(pq, record(matrices(), "PQ"), 1e-14);

  std::vector<double> pt(6);
  YMTRAN(3, 2, p.data(), pt.data());
  // P is column-major, so its first row is p[0], p[3]. That row becomes the first column of the 2
  // x 3 transpose.
  EXPECT_EQ(pt, (std::vector<double>{p[0], p[3], p[1], p[4], p[2], p[5]}));

  std::vector<double> form(4);
  // LMATBA forms P' A3 P, which is 2 x 2 because P has two columns. With a single column, as
  // below, the result shrinks to one number.
  LMATBA(3, p.data(), 3, 2, 3, record(matrices(), "A3").data(), 2, form.data());
  expectNear(form, record(matrices(), "PtA3P"), 1e-13);
  // One column: a quadratic form, (1,1,1) A3 (1,1,1)' = the sum of A3's entries.
  const double ones[] = {1, 1, 1};
  double single = 0.0, sum = 0.0;
  for (double v : record(matrices(), "A3")) sum += v;
  LMATBA(3, ones, 3, 1, 3, record(matrices(), "A3").data(), 1, &single);
  EXPECT_NEAR(single, sum, 1e-13);
}

TEST(MatrixKernels, ProductMayOverwriteAnOperand) {
  // (1 2; 3 4) squared is (7 10; 15 22), written over the left operand.
  std::vector<double> a = {1, 3, 2, 4};
  const std::vector<double> b = a;
  // The output is also the left operand, so the kernel may not store an element while its old
  // value is still needed. Element (1,2) is 1*2 + 2*4 = 10; with the new 7 already in place of the
  // 1 it would come out as 22.
  YMMUL(a.data(), 2, 2, 2, b.data(), 2, 2, a.data(), 2);
  EXPECT_EQ(a, (std::vector<double>{7, 15, 10, 22}));
}

TEST(MatrixKernels, GeneralisedInverseOfRegularAndSingularMatrices) {
  auto a = record(matrices(), "A");
  int32_t status = -1, iwork[4];
  double out1 = 0, out2 = 0, dwork[16];
  // The inverse replaces the input matrix. The status starts at -1 so that a 0 can only have come
  // from the call.
  YSIINV(a.data(), 4, 4, 1, status, out1, out2, iwork, dwork);
  EXPECT_EQ(status, 0);
  expectNear(a, record(matrices(), "Ainv"), 1e-14);

  // Rank 2 of order 4: status 0, and u'Gu equals R's with MASS::ginv for u in S's range.
  auto s = record(matrices(), "S");
  // A singular matrix has many generalised inverses, so the elements of this one are not compared
  // with R's. For u in the range of S the form u'Gu is the same for all of them, which makes it a
  // fair check.
  YSIINV(s.data(), 4, 4, 1, status, out1, out2, iwork, dwork);
  EXPECT_EQ(status, 0);
  const auto& u = record(matrices(), "us");
  double form = 0.0;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) form += u[i] * s[j * 4 + i] * u[j];
  EXPECT_NEAR(form, record(matrices(), "us_G_us")[0], 1e-10);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_EQ(s[j * 4 + i], s[i * 4 + j]);  // symmetric
}

TEST(MatrixKernels, GeneralisedInverseWorksOnTheLeadingBlock) {
  // Order 2 inside a leading dimension of 3; the third row and column stay as they were.
  std::vector<double> a = {2, 1, 9, 1, 1, 9, 9, 9, 9};
  int32_t status = -1;
  double o1, o2;
  YSIINV(a.data(), 3, 2, 1, status, o1, o2, nullptr, nullptr);
  EXPECT_EQ(status, 0);
  expectNear(a, {1, -1, 9, -1, 2, 9, 9, 9, 9}, 1e-14);  // inverse of (2 1; 1 1) by hand
}

TEST(MatrixKernels, GeneralisedInverseRefusals) {
  int32_t status = 0;
  double o1, o2, a[4] = {1, 0, 0, 1};
  // An order of 0 and a NaN element are reported through a nonzero status, whereas an all-zero
  // matrix is a valid input of rank 0 whose generalised inverse is zero.
  YSIINV(a, 2, 0, 1, status, o1, o2, nullptr, nullptr);
  EXPECT_NE(status, 0);
  a[1] = std::numeric_limits<double>::quiet_NaN();
  YSIINV(a, 2, 2, 1, status, o1, o2, nullptr, nullptr);
  EXPECT_NE(status, 0);
  double zero[1] = {0.0};
  YSIINV(zero, 1, 1, 1, status, o1, o2, nullptr, nullptr);  // all-zero: the zero g-inverse
  EXPECT_EQ(status, 0);
  EXPECT_EQ(zero[0], 0.0);
}

TEST(MatrixKernels, CholeskySolveAndSweepInverse) {
  auto a = record(matrices(), "A");
  auto rhs = record(matrices(), "rhs");
  int32_t ierr = -1;
  // The solution overwrites the right-hand side. Both kernels get the matrix through a writable
  // pointer, so A and S are loaded afresh before the second kernel uses them.
  LSISLV(a.data(), 4, 4, rhs.data(), nullptr, nullptr, ierr);
  EXPECT_EQ(ierr, 0);
  expectNear(rhs, record(matrices(), "Asolve"), 1e-13);

  a = record(matrices(), "A");
  double o1, o2;
  LSINVT(a.data(), 4, 4, 1, 1e-8, ierr, o1, o2, nullptr, nullptr);
  EXPECT_EQ(ierr, 0);
  expectNear(a, record(matrices(), "Ainv"), 1e-14);

  // Here lies the difference from YSIINV: it returns a generalised inverse of S with status 0,
  // while these two report 1 and give no answer to rely on.
  auto s = record(matrices(), "S");  // singular: both refuse
  auto b = record(matrices(), "us");
  LSISLV(s.data(), 4, 4, b.data(), nullptr, nullptr, ierr);
  EXPECT_EQ(ierr, 1);
  s = record(matrices(), "S");
  LSINVT(s.data(), 4, 4, 1, 1e-8, ierr, o1, o2, nullptr, nullptr);
  EXPECT_EQ(ierr, 1);
}

TEST(MatrixKernels, CovarianceChecksAndCorrelations) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    std::vector<double> v;
    int32_t want;
  };
  // A covariance matrix is refused with 1 when a diagonal element is zero or negative, or when it
  // contains a NaN. The first case, with variances 2 and 3, passes.
  for (const Case& c : {Case{{2, 1, 1, 3}, 0}, Case{{2, 1, 1, 0}, 1}, Case{{-1, 0, 0, 1}, 1},
                        Case{{2, nan, nan, 3}, 1}}) {
    int32_t ierr = -1;
    CHKCOV(2, c.v.data(), 2, ierr);
    EXPECT_EQ(ierr, c.want);
  }
  auto a = record(matrices(), "A");
  int32_t ierr = -1;
  // Input and output are the same array, so the variances on the diagonal must be used before they
  // are replaced by ones. A zero variance, as in bad below, has no correlation and gives 1.
  COVCOR(4, a.data(), 4, 4, a.data(), ierr);  // in place
  EXPECT_EQ(ierr, 0);
  expectNear(a, record(matrices(), "corA"), 1e-15);
  double bad[4] = {1, 0, 0, 0}, c[4];
  COVCOR(2, bad, 2, 2, c, ierr);
  EXPECT_EQ(ierr, 1);
}

TEST(MatrixKernels, ExtractsSubMatrix) {
  std::vector<double> a(12);  // 4 x 3, element (i, j) = 10 i + j
  for (int j = 1; j <= 3; ++j)
    for (int i = 1; i <= 4; ++i) a[(j - 1) * 4 + (i - 1)] = 10 * i + j;
  std::vector<double> s(4);
  // The 2 x 2 block starts at element (2,2). Its columns lie 4 apart in the source but are packed
  // 2 apart in the result.
  EXTSUB(4, a.data(), 2, 2, 2, 2, 2, s.data());
  EXPECT_EQ(s, (std::vector<double>{22, 32, 23, 33}));
}

TEST(MatrixKernels, CompressesAndExpandsVectorsInPlace) {
  const int32_t flags[] = {0, 1, 0, 0, 1};
  std::vector<double> v = {1, 2, 3, 4, 5};
  // A flag of 1 marks a position to leave out, so 1, 3 and 4 move to the front and only those
  // three are compared; what lies behind them is left open.
  CMPRVC(v.data(), 1, 5, v.data(), 1, 3, flags, 1, true, 0.0);
  EXPECT_EQ(std::vector<double>(v.begin(), v.begin() + 3), (std::vector<double>{1, 3, 4}));
  // Expanding in place has to protect values not yet moved: putting 3 back at position 3 first
  // would destroy the 4 waiting there. Flagged positions receive the fill value -9. The source
  // comes first and the target second, so the lengths 3 and 5 swap places.
  CMPRVC(v.data(), 1, 3, v.data(), 1, 5, flags, 2, true, -9.0);
  EXPECT_EQ(v, (std::vector<double>{1, -9, 3, 4, -9}));
}

TEST(MatrixKernels, CompressesAndExpandsMatricesInPlace) {
  // 3 x 3, element (i, j) = 10 i + j; row and column 2 flagged.
  std::vector<double> a = {11, 21, 31, 12, 22, 32, 13, 23, 33};
  const int32_t flags[] = {0, 1, 0};
  auto m = a;
  // The compact 2 x 2 result keeps leading dimension 3, so its second column starts at m[3], and
  // m[2] is not part of it.
  CMPRMX(0.0, true, 13, flags, flags, 3, 3, m.data(), 3, 2, 2, m.data(), 3);
  EXPECT_EQ(m[0], 11);
  EXPECT_EQ(m[1], 31);
  EXPECT_EQ(m[3], 13);
  EXPECT_EQ(m[4], 33);
  // The same arrays are passed back to undo the compression; the flagged row and column, lost
  // before, now hold the fill value -1.
  CMPRMX(-1.0, true, 23, flags, flags, 3, 3, m.data(), 3, 2, 2, m.data(), 3);
  EXPECT_EQ(m, (std::vector<double>{11, -1, 31, -1, -1, -1, 13, -1, 33}));

  // Rows only: 3 x 2 with row 2 flagged, compact leading dimension 2.
  std::vector<double> full = {11, 21, 31, 12, 22, 32}, compact(4);
  CMPRMX(0.0, true, 11, flags, flags, 3, 2, full.data(), 3, 2, 2, compact.data(), 2);
  EXPECT_EQ(compact, (std::vector<double>{11, 31, 12, 32}));
  std::vector<double> back(6, 0.0);
  // The full matrix stays in the first array position and the compact one in the second, whichever
  // way the data moves. So back is the output here although it comes before its source, unlike the
  // order CMPRVC uses.
  CMPRMX(7.0, true, 21, flags, flags, 3, 2, back.data(), 3, 2, 2, compact.data(), 2);
  EXPECT_EQ(back, (std::vector<double>{11, 7, 31, 12, 7, 32}));
}

TEST(MatrixKernels, SquareSweepIsSelfInverseWithoutSymmetry) {
  std::vector<double> a = {2, 1, 4, 3, 5, 1, 0.5, 2, 6};  // not symmetric
  const auto before = a;
  // The square sweep keeps no set of swept pivots: the same call goes in and comes out. After the
  // first call the pivot 5 has become 1/5.
  sweepSquare(a.data(), 3, 3, 2);
  EXPECT_NEAR(a[4], 1.0 / 5, 1e-15);
  sweepSquare(a.data(), 3, 3, 2);
  expectNear(a, before, 1e-14);
  std::vector<double> z = {0, 1, 2, 3, 4, 5, 6, 7, 8};  // zero pivot 1
  // A zero pivot clears its row and column and leaves the rest alone, so this case cannot be
  // undone by a second call.
  LSWEEP(z.data(), 3, 1);
  EXPECT_EQ(z, (std::vector<double>{0, 0, 0, 0, 4, 5, 0, 7, 8}));
}

// ---- Design accumulation and the redundancy sweep -------------------------------------

struct Accumulated {
  std::vector<double> means, scratch, cross, unused;
  double total = 0.0;
};

// Rows first..end-1 of the reference design accumulated by YNRACC.
Accumulated accumulateDesign(int first = 0, int end = 8) {
  const auto& x = record(design(), "X");  // 8 x 5, column by column
  const auto& w = record(design(), "w");
  Accumulated acc{std::vector<double>(5), std::vector<double>(5), std::vector<double>(15, 7.0),
                  std::vector<double>(25, -3.0)};  // the triangle starts dirty on purpose
  for (int r = first; r < end; ++r) {
    double row[5];
    for (int c = 0; c < 5; ++c) row[c] = x[c * 8 + r];
    YNRACC(acc.means.data(), acc.scratch.data(), acc.cross.data(), acc.total, acc.unused.data(),
           row, 5, w[r]);
    // The weight is added after the call because YNRACC expects the total of the rows before this
    // one. With the first row that total is 0, which makes it start the triangle anew and discard
    // the 7.0s.
    acc.total += w[r];
  }
  return acc;
}

TEST(Design, WeightedMeansAndCentredCrossProducts) {
  const Accumulated acc = accumulateDesign();
  EXPECT_DOUBLE_EQ(acc.total, 12.0);
  expectNear(acc.means, record(design(), "means"), 1e-9);
  EXPECT_EQ(acc.means[0], 1.0);  // the constant stays exact
  expectNear(acc.cross, packed(record(design(), "cross"), 5), 1e-7);
  EXPECT_EQ(acc.unused, std::vector<double>(25, -3.0));
}

// The sums of rows taken in parts and then combined are those of the rows taken one by one,
// up to rounding, wherever the rows are cut; a part of no weight changes nothing.
TEST(Design, CombinedPartsGiveTheSumsOfTheWhole) {
  const Accumulated whole = accumulateDesign();
  // Cuts at 1 and 7 leave one part with a single row, whose centred cross products are all zero,
  // so the combined spread must come partly from the distance between the two means.
  for (const int cut : {1, 3, 7}) {
    Accumulated acc = accumulateDesign(0, cut);
    const Accumulated rest = accumulateDesign(cut, 8);
    combineCrossProducts(acc.means.data(), acc.cross.data(), acc.total, rest.means.data(),
                         rest.cross.data(), rest.total, 5);
    acc.total += rest.total;
    EXPECT_DOUBLE_EQ(acc.total, 12.0) << cut;
    expectNear(acc.means, record(design(), "means"), 1e-9);
    EXPECT_EQ(acc.means[0], 1.0) << cut;  // the constant stays exact
    expectNear(acc.cross, packed(record(design(), "cross"), 5), 1e-7);
    expectNear(acc.cross, whole.cross, 1e-8);
  }
  // The first part has weight 0 and holds 9s, which must be replaced outright, not blended in.
  // Hence the exact comparison with the whole.
  Accumulated empty{std::vector<double>(5, 9.0), {}, std::vector<double>(15, 9.0), {}};
  combineCrossProducts(empty.means.data(), empty.cross.data(), 0.0, whole.means.data(),
                       whole.cross.data(), whole.total, 5);
  EXPECT_EQ(empty.means, whole.means);
  EXPECT_EQ(empty.cross, whole.cross);
  Accumulated same = whole;
  // By now empty holds a full copy of the whole's sums. Passing it with weight 0 must still add
  // nothing; if its cross products were counted, the result would double.
  combineCrossProducts(same.means.data(), same.cross.data(), same.total, empty.means.data(),
                       empty.cross.data(), 0.0, 5);
  EXPECT_EQ(same.means, whole.means);
  EXPECT_EQ(same.cross, whole.cross);
}

TEST(Design, ZeroWeightRowsAddNothing) {
  std::vector<double> means(2), scratch(2), cross(3, 0.0);
  const double a[] = {5, 6}, b[] = {1, 2}, c[] = {3, 4};
  // The weight so far is passed as 0, 0, 1, 1. This puts a zero-weight row both before any real
  // data and between two real rows, where it must not shift the means.
  YNRACC(means.data(), scratch.data(), cross.data(), 0.0, nullptr, a, 2, 0.0);
  YNRACC(means.data(), scratch.data(), cross.data(), 0.0, nullptr, b, 2, 1.0);
  YNRACC(means.data(), scratch.data(), cross.data(), 1.0, nullptr, a, 2, 0.0);
  YNRACC(means.data(), scratch.data(), cross.data(), 1.0, nullptr, c, 2, 1.0);
  // Two rows (1,2), (3,4): means (2,3), centred cross products all 2 (by hand).
  EXPECT_EQ(means, (std::vector<double>{2, 3}));
  EXPECT_EQ(cross, (std::vector<double>{2, 2, 2}));
}

// Sweeps the XTRUNC matrix of the listed columns on pivots 1..n-1 and returns it.
std::vector<double> sweptDesign(const Accumulated& acc, const std::vector<int32_t>& columns,
                                int32_t pivots) {
  const auto n = static_cast<int32_t>(columns.size());
  std::vector<double> work(n * n);
  XTRUNC(acc.means.data(), nullptr, acc.cross.data(), acc.total, n, work.data(), columns.data());
  // pivots counts positions in the columns list, not design columns. With columns {1, 2, 5} and
  // pivots 2, design columns 1 and 2 are swept and design column 5, in position 3, is the one
  // regressed on them.
  for (int32_t k = 1; k <= pivots; ++k) LSWEEP(work.data(), n, k);
  return work;
}

TEST(Design, SweepWithConstantGivesUnscaledCoefficientsAndOneMinusRSquared) {
  const Accumulated acc = accumulateDesign();
  auto at = [](const std::vector<double>& m, int n, int i, int j) { return m[(j - 1) * n + i - 1]; };
  // After the constant: each non-constant column has unit spread.
  auto m = sweptDesign(acc, {1, 2, 3, 4}, 1);
  EXPECT_NEAR(at(m, 4, 2, 2), 1.0, 1e-14);
  EXPECT_NEAR(at(m, 4, 3, 3), 1.0, 1e-14);
  // x2 on (1, x1).
  m = sweptDesign(acc, {1, 2, 3, 4}, 2);
  // For an unswept column the diagonal holds the share of its variation left unexplained by the
  // swept ones, and the elements beside the swept positions hold its coefficients in original
  // units, constant first.
  EXPECT_NEAR(at(m, 4, 3, 3), record(design(), "x2_on_1_x1_1mR2")[0], 1e-12);
  EXPECT_NEAR(at(m, 4, 1, 3), record(design(), "x2_on_1_x1")[0], 1e-10);
  EXPECT_NEAR(at(m, 4, 2, 3), record(design(), "x2_on_1_x1")[1], 1e-12);
  // x3 = x1 + 2 x2 is found dependent, with coefficients 0, 1, 2.
  m = sweptDesign(acc, {1, 2, 3, 4}, 3);
  // A diagonal that falls to rounding level is the sign of redundancy: nothing of x3 is left once
  // the constant, x1 and x2 are in.
  EXPECT_LE(std::fabs(at(m, 4, 4, 4)), 1e-12);
  const auto& c = record(design(), "x3_on_1_x1_x2");
  for (int k = 1; k <= 3; ++k) EXPECT_NEAR(at(m, 4, k, 4), c[k - 1], 1e-9);
}

TEST(Design, LargeMeanColumnKeepsItsAccuracy) {
  const Accumulated acc = accumulateDesign();
  auto m = sweptDesign(acc, {1, 2, 5}, 2);
  // In the 3 x 3 column-major result, m[8] is (3,3), the unexplained share, m[7] is (2,3), the
  // slope, and m[6] is (1,3), the intercept, which is given a wider tolerance.
  EXPECT_NEAR(m[8], record(design(), "x4_on_1_x1_1mR2")[0], 1e-8);
  EXPECT_NEAR(m[7], record(design(), "x4_on_1_x1")[1], 1e-8);
  EXPECT_NEAR(m[6], record(design(), "x4_on_1_x1")[0], 1e-6);
}

TEST(Design, WithoutConstantTheResidualIsUncentred) {
  const Accumulated acc = accumulateDesign();
  // Leaving column 1 out of the list drops the constant, so the result must match a regression
  // through the origin: m[3] is the unexplained share and m[2] the single coefficient.
  auto m = sweptDesign(acc, {2, 3}, 1);
  EXPECT_NEAR(m[3], record(design(), "x2_on_x1_noconst_1mR2")[0], 1e-12);
  EXPECT_NEAR(m[2], record(design(), "x2_on_x1_noconst")[0], 1e-12);
}

TEST(Design, NoWeightGivesTheZeroMatrix) {
  Accumulated acc = accumulateDesign();
  acc.total = 0.0;
  // With no pivots the matrix comes straight from XTRUNC. It must be zero even though the means
  // and cross products still hold data, because the total weight alone decides.
  auto m = sweptDesign(acc, {1, 2}, 0);
  EXPECT_EQ(m, std::vector<double>(4, 0.0));
}

// ---- Scalar helpers (hand-worked values) ----------------------------------------------

TEST(ScalarHelpers, UndefinedMarkerIsSysmis) {
  double cell = 0.0;
  PCINMS(cell);
  EXPECT_EQ(cell, CMNGLB.sysmis);
}

TEST(ScalarHelpers, PrecisionComparisons) {
  const double eps = CMNMCH.mcheps;
  struct Case {
    double a, b, f;
    bool equal;
  };
  // The allowance is f times eps, relative to the operands: with f = 5 a relative gap of 4 eps
  // passes and 8 eps fails, and at 1e6 a gap of 3e6 eps still passes. Near zero there is an
  // absolute floor, so 1e-17 equals 0 but 1e-15 does not.
  for (const Case& c : {Case{0.0, 0.0, 1, true}, Case{1e-17, 0.0, 1, true},
                        Case{1e-15, 0.0, 1, false}, Case{1.0, 1.0 + 4 * eps, 5, true},
                        Case{1.0, 1.0 + 8 * eps, 5, false}, Case{1e6, 1e6 * (1 + 3 * eps), 5, true},
                        Case{100.0, 100.0 + 1e-12, 5, false}}) {
    EXPECT_EQ(QZRDIF(c.a, c.b, c.f), c.equal) << c.a << " " << c.b;
  }
  EXPECT_TRUE(QMNMXC(2.0, 2.0 + 1e-9, 1e-8));
  EXPECT_FALSE(QMNMXC(2.0, 2.0 + 1e-7, 1e-8));
  EXPECT_TRUE(QMNMXC(0.0, 5e-9, 1e-8));  // the scale is at least 1
  // The allowance here is 1e10 * 1e-8 = 100, so a gap of 50 passes.
  EXPECT_TRUE(QMNMXC(1e10, 1e10 + 50, 1e-8));
}

TEST(ScalarHelpers, RationalApproximation) {
  const double pi = 3.14159265358979323846;
  struct Case {
    double x, tol, maxden, num, den;
  };
  // The tolerance is relative to x. For 0.123456789 the limit is about 1.23e-9 and 10/81 is off by
  // about 1.12e-9, so it just qualifies. When no fraction within the largest denominator is close
  // enough, x itself comes back over 1. A negative sign goes to the numerator.
  for (const Case& c : {Case{2.0 / 3.0, 1e-8, 200, 2, 3}, Case{0.1, 1e-8, 99, 1, 10},
                        Case{-1.5, 1e-8, 99, -3, 2}, Case{5.0, 1e-8, 99, 5, 1},
                        Case{1.0 / 7.0 + 1e-12, 1e-8, 99, 1, 7},
                        Case{pi, 1e-3, 99, 22, 7},       // |pi - 22/7| = 0.00126 <= 0.00314
                        Case{pi, 1e-8, 99, pi, 1},       // 355/113 is beyond 99: decimal
                        Case{0.123456789, 1e-8, 200, 10, 81},  // 10/81 = 0.1234567901...
                        Case{std::sqrt(2.0), 1e-8, 200, std::sqrt(2.0), 1}}) {  // 239/169 off by 1e-5
    double num = 0, den = 0;
    RATAPP(c.x, c.tol, c.maxden, num, den);
    EXPECT_EQ(num, c.num) << c.x;
    EXPECT_EQ(den, c.den) << c.x;
  }
}

TEST(ScalarHelpers, BoundToAStep) {
  struct Case {
    double step, x, result;
  };
  // The result is the multiple of the step at or below x, so -1 with step 2 gives -2 and not 0. In
  // double, 0.3 / 0.1 falls just under 3, and a plain floor would give 0.2; the expected 3 * 0.1
  // requires the quotient to be treated as 3.
  for (const Case& c : {Case{0.5, 1.7, 1.5}, Case{0.1, 0.3, 0.30000000000000004},
                        Case{2.0, 5.0, 4.0}, Case{2.0, -1.0, -2.0}, Case{0.25, 1.0, 1.0}}) {
    int32_t code = -1;
    double result = 0;
    FBOUND(c.step, c.x, 1, code, result);
    EXPECT_EQ(code, 0);
    EXPECT_DOUBLE_EQ(result, c.result) << c.step << " " << c.x;
  }
  int32_t code = 0;
  double result = 0;
  // A step of zero has no multiples to choose from: the code is 1 and x is returned unchanged.
  FBOUND(0.0, 3.0, 1, code, result);
  EXPECT_EQ(code, 1);
  EXPECT_EQ(result, 3.0);
}

// ---- In-memory sorts ------------------------------------------------------------------

TEST(MemorySort, SortsRealsWithMissingFirstAndNaNLast) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  std::vector<double> x = {3, nan, -1, kSysmis, 2, 2, 0};
  SRTL(x.data(), 7);
  // NaN is unequal to itself, so a comparison of all seven elements would fail; the first six are
  // compared as a vector and the last is tested on its own.
  EXPECT_EQ(std::vector<double>(x.begin(), x.begin() + 6),
            (std::vector<double>{kSysmis, -1, 0, 2, 2, 3}));
  EXPECT_TRUE(std::isnan(x[6]));
  std::vector<float> f = {2.5f, -1.0f, kSysmis4, 0.0f};
  SRTR(f.data(), 4);
  EXPECT_EQ(f, (std::vector<float>{kSysmis4, -1.0f, 0.0f, 2.5f}));
  SRTL(x.data(), 0);  // nothing to do
}

TEST(MemorySort, IntegerSortIsStableAndCarriesTheCompanion) {
  std::vector<int32_t> keys = {3, 1, 2, 1, 3, 1};
  std::vector<int32_t> entries = {10, 20, 30, 40, 50, 60};
  SRTI1(keys.data(), 6, entries.data());
  EXPECT_EQ(keys, (std::vector<int32_t>{1, 1, 1, 2, 3, 3}));
  // Equal keys keep their input order: key 1 stood at positions 2, 4 and 6, so its entries come
  // out as 20, 40, 60, and key 3 gives 10 before 50.
  EXPECT_EQ(entries, (std::vector<int32_t>{20, 40, 60, 30, 10, 50}));
}

}  // namespace
}  // namespace host
