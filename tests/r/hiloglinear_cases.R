# Expected counts of tests/cases/hiloglinear_cases.vlk: the independence model of the 2 x 2
# table each split group's accepted cases give (weights summed per cell), without and with the
# cell weights (the weighted mean of c within each cell), by stats::loglin.
# Run from the repository root: Rscript tests/r/hiloglinear_cases.R
d <- data.frame(g = c(1, 1, 1, 1, 1, 2, 2, 2, 2), a = c(1, 1, 1, 2, 2, 1, 1, 2, 2),
                b = c(1, 1, 2, 1, 2, 1, 2, 1, 2), w = c(2, 1.5, 1, 3, 1, 1, 2, 2, 1),
                c = c(1, 2, 1, 1, 1, 1, 1, 1, 1))
for (g in 1:2) {
  s <- d[d$g == g, ]
  tab <- xtabs(w ~ a + b, s)
  z <- xtabs(w * c ~ a + b, s) / tab
  cat("group", g, "weighted cases", sum(tab), "\n")
  for (start in list(array(1, dim(tab)), z)) {
    f <- loglin(tab, list(1, 2), start = unclass(start), fit = TRUE, print = FALSE)$fit
    cat("  observed", format(as.vector(t(tab))), " expected", format(round(as.vector(t(f)), 4)), "\n")
  }
}
