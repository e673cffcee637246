// Contrast builders: each fills C, the k x (k-1) coding matrix of k categories (column-major,
// leading dimension ld). Apart from INDICATOR, C is columns 2..k of the inverse of the matrix
// whose first row is 1/k everywhere and whose other rows are the contrasts. The trailing
// option arguments the procedures pass are accepted and not read. A reference category
// outside 1..k leaves C untouched.
#pragma once

#include <cstdint>

namespace host {

// Deviation: each category but the reference against the mean of all.
void CTRDEV(int32_t k, double* c, int32_t ld, int32_t ref, int32_t opt1 = 0, int32_t opt2 = 1,
            int32_t opt3 = 0);
// Simple: each category but the reference against the reference.
void CTRSMP(int32_t k, double* c, int32_t ld, int32_t ref, int32_t opt1 = 0, int32_t opt2 = 1,
            int32_t opt3 = 0);
// Indicator: 0/1 dummies of every category but the reference.
void CTRIND(int32_t k, double* c, int32_t ld, int32_t ref, int32_t opt1 = 1, int32_t opt2 = 0);
// Difference: each category against the mean of the earlier ones.
void CTRDIF(int32_t k, double* c, int32_t ld, int32_t opt1 = 0, int32_t opt2 = 1,
            int32_t opt3 = 0);
// Helmert: each category against the mean of the later ones.
void CTRHEL(int32_t k, double* c, int32_t ld, int32_t opt1 = 0, int32_t opt2 = 1,
            int32_t opt3 = 0);
// Repeated: each category against the next.
void CTRREB(int32_t k, double* c, int32_t ld, int32_t opt1 = 0);
// Repeated, under the name the logistic procedure uses.
void CTRRPT(int32_t k, double* c, int32_t ld, int32_t opt1 = 0, int32_t opt2 = 1,
            int32_t opt3 = 0);
// Polynomial: orthonormal polynomials of degree 1..k-1 over the metric (k values); `work`
// (3k doubles) is not needed. Repeated metric values make the higher columns 0.
void CTROPL(int32_t k, double* c, int32_t ld, const double* metric, double* work,
            int32_t opt1 = 1, int32_t opt2 = 0, int32_t opt3 = 1);
// Special: the user's km1 = k-1 contrast rows (a km1 x k matrix, leading dimension km1);
// status 1 (C untouched) when they and the row of means form a singular matrix, else 0.
// `work` and `iwork` are not needed.
void CTRSPE(int32_t km1, const double* rows, int32_t k, int32_t ld, double* c, double* work,
            int32_t* iwork, int32_t& status);

}  // namespace host
