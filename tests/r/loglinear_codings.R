# Coding matrices of the LOGLINEAR contrasts, derived independently: every kind but SPECIAL is
# the inverse of its contrast matrix whose first row is the mean row (DEVIATION from R's
# contr.sum, POLYNOMIAL from contr.poly with the metric as scores). Writes one line per
# matrix element: case, kind, k, reference, metric, row, column, value.
# Run from the repository root: Rscript tests/r/loglinear_codings.R
coding <- function(C, k) solve(rbind(rep(1 / k, k), C))
contrast_rows <- function(kind, k) {
  C <- matrix(0, k - 1, k)
  for (c in 2:k) {
    j <- c - 1
    if (kind == "DIFFERENCE") { C[j, 1:(c - 1)] <- -1 / (c - 1); C[j, c] <- 1 }
    if (kind == "HELMERT") { C[j, j] <- 1; C[j, (j + 1):k] <- -1 / (k - j) }
    if (kind == "SIMPLE") { C[j, j] <- 1; C[j, k] <- -1 }
    if (kind == "REPEATED") { C[j, j] <- 1; C[j, j + 1] <- -1 }
  }
  C
}
rows <- list()
add <- function(case, kind, k, ref, metric, M) {
  for (c in 1:k) for (r in 1:k)
    rows[[length(rows) + 1]] <<- data.frame(case = case, kind = kind, k = k, ref = ref,
      metric = paste(metric, collapse = " "), row = r, col = c, value = M[r, c])
}
for (k in c(2, 3, 4, 6)) {
  add(paste0("dev", k), "DEVIATION", k, 0, "", cbind(1, contr.sum(k)))
  for (kind in c("DIFFERENCE", "HELMERT", "SIMPLE", "REPEATED"))
    add(paste0(tolower(kind), k), kind, k, 0, "", coding(contrast_rows(kind, k), k))
  add(paste0("poly", k), "POLYNOMIAL", k, 0, 1:k, cbind(1, contr.poly(k)))
}
# Reference categories: level n is compared in place of the last one.
for (n in 1:3) {
  C <- matrix(0, 3, 4); others <- setdiff(1:4, n)
  for (j in 1:3) { C[j, others[j]] <- 1; C[j, n] <- -1 }
  add(paste0("simple4ref", n), "SIMPLE", 4, n, "", coding(C, 4))
  D <- t(sapply(others, function(j) replace(rep(-1 / 4, 4), j, 3 / 4)))
  add(paste0("dev4ref", n), "DEVIATION", 4, n, "", coding(D, 4))
}
for (metric in list(c(1, 2, 4), c(10, 20, 40), c(1, 3, 4, 9, 10))) {
  k <- length(metric)
  add(paste0("polymetric", paste(metric, collapse = "_")), "POLYNOMIAL", k, 0, metric,
      cbind(1, contr.poly(k, scores = metric)))
}
basis <- rbind(c(1, 1, 1), c(1, -1, 0), c(0, 1, -1))
add("basis3", "BASISSPECIAL", 3, 0, "", solve(rbind(basis[1, ] / sum(basis[1, ]), basis[-1, ])))
out <- do.call(rbind, rows)
write.csv(out, "tests/data/loglinear/codings.csv", row.names = FALSE)
