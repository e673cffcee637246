# The k x (k-1) coding matrices of every contrast kind of logistic regression, built with R's
# own contrast functions, for k = 2..6 and every reference category. One row per matrix: the
# contrast code (1 DEVIATION, 2 DIFFERENCE, 3 SIMPLE, 4 HELMERT, 5 POLYNOMIAL, 6 REPEATED,
# 7 INDICATOR, 8 SPECIAL), the reference (0 none), k, then the k(k-1) elements by columns.
# Run from the repository root:  Rscript tests/r/logistic_contrasts.R
library(MASS)
out <- "tests/data/logistic"
dir.create(out, showWarnings = FALSE, recursive = TRUE)
rows <- list()
add <- function(code, ref, C) {
  k <- nrow(C)
  rows[[length(rows) + 1]] <<- c(code, ref, k, as.vector(C))
}
deviation <- function(k, r) { C <- contr.treatment(k, base = r); C[r, ] <- -1; C }
difference <- function(k) sweep(contr.helmert(k), 2, 2:k, "/")
helmert <- function(k) difference(k)[k:1, (k - 1):1, drop = FALSE]
for (k in 2:6) {
  for (r in 1:k) {
    add(1, r, deviation(k, r))
    add(3, r, contr.treatment(k, base = r) - 1 / k)
    add(7, r, contr.treatment(k, base = r))
  }
  add(2, 0, difference(k))
  add(4, 0, helmert(k))
  add(6, 0, -contr.sdif(k))
  add(5, 0, contr.poly(k))
}
# POLYNOMIAL with an unequal metric, and one SPECIAL matrix (its rows L, then the coding).
add(5, 0, contr.poly(3, scores = c(1, 2, 4)))
L <- rbind(c(1, -1, 0), c(0, 1, -1))
add(8, 0, solve(rbind(rep(1 / 3, 3), L))[, -1])
m <- do.call(rbind, lapply(rows, function(x) c(x, rep(NA, 3 + 30 - length(x)))))
write.table(m, file.path(out, "contrasts.csv"), sep = ",", row.names = FALSE, col.names = FALSE,
            na = "", quote = FALSE)
