# Reference figures of the LOGLINEAR listing cases on cell weights, cell covariates and the
# order of the designs (tests/cases/loglinear_cweight_designs.vlk, loglinear_structural_cells.vlk,
# loglinear_overflow.vlk, loglinear_ucb_saturated_then_admit.vlk, and the tiny case weights
# of loglinear/tests/command_driver_test.cpp): Poisson glm fits with
# sum-to-zero codings (DEVIATION), structural zeros left out of the fit. Prints, per design,
# G2, X2, df, and where the listing shows them the cells' expected counts, residuals,
# standardized and adjusted residuals, and the covariate's estimate, to
# tests/data/loglinear/cell_weights_reference.txt. The listing cases read the same table from
# tests/data/loglinear/housing.csv, which tests/r/hiloglinear_plots.R writes from MASS::housing.
# Run from the repository root: Rscript tests/r/loglinear_cell_weights.R
library(MASS)
out <- file("tests/data/loglinear/cell_weights_reference.txt", "w")
say <- function(...) cat(..., "\n", file = out, sep = "")
options(contrasts = c("contr.sum", "contr.poly"))
ctl <- glm.control(epsilon = 1e-12, maxit = 100)
# The sat x infl table of MASS::housing in the procedure's cell order (infl fastest).
h <- aggregate(Freq ~ Infl + Sat, data = housing, FUN = sum)
h <- data.frame(sat = factor(as.integer(h$Sat)), infl = factor(as.integer(h$Infl)), Freq = h$Freq)
h <- h[order(h$sat, h$infl), ]
stats <- function(title, fit, cells = FALSE) {
  say(title)
  say(sprintf("  G2 %.5f  X2 %.5f  DF %d", deviance(fit), sum(residuals(fit, "pearson")^2),
              df.residual(fit)))
  if (cells) {
    e <- fitted(fit); r <- fit$y - e
    for (i in seq_along(e))
      say(sprintf("    cell %s  exp %.2f  resid %.4f  std %.4f  adj %.4f", names(e)[i], e[i], r[i],
                  r[i] / sqrt(e[i]), rstandard(fit, type = "pearson")[i]))
  }
}
rownames(h) <- sprintf("(%s,%s)", h$sat, h$infl)
stats("housing sat infl, all cells", glm(Freq ~ sat + infl, poisson, h, control = ctl))
stats("housing sat infl, cell (2,2) structural",
      glm(Freq ~ sat + infl, poisson, h, subset = rownames(h) != "(2,2)", control = ctl))
# The same two designs in each split group of cont (1 low, 2 high contact).
for (k in 1:2) {
  g <- aggregate(Freq ~ Infl + Sat, data = subset(housing, as.integer(Cont) == k), FUN = sum)
  g <- data.frame(sat = factor(as.integer(g$Sat)), infl = factor(as.integer(g$Infl)), Freq = g$Freq)
  stats(sprintf("cont %d: housing sat infl, all cells", k),
        glm(Freq ~ sat + infl, poisson, g, control = ctl))
  stats(sprintf("cont %d: housing sat infl, cell (2,2) structural", k),
        glm(Freq ~ sat + infl, poisson, g, subset = !(sat == 2 & infl == 2), control = ctl))
}
stats("housing sat infl, the diagonal structural (quasi-independence)",
      glm(Freq ~ sat + infl, poisson, h, subset = sat != infl, control = ctl), cells = TRUE)
# Linear-by-linear association: the covariate u = sat x infl, and u scaled by 1E150 (its
# estimate scales by 1E-150; the fit is the same).
h$u <- as.integer(h$sat) * as.integer(h$infl)
fit <- glm(Freq ~ sat + infl + u, poisson, h, control = ctl)
stats("housing sat infl u, u = sat x infl", fit)
say(sprintf("  u %.10f  SE %.5f", coef(fit)["u"], sqrt(vcov(fit)["u", "u"])))
# UCBAdmissions: admission alone with the gender x dept populations.
u <- as.data.frame(UCBAdmissions)
stats("UCBAdmissions admit BY gender dept: admit",
      glm(Freq ~ Gender * Dept + Admit, poisson, u, control = ctl))
# Case weights of 1E-12 times the counts of a 2 x 3 table (LoglinearDriver tests of
# loglinear/tests/command_driver_test.cpp): the estimates are those of the counts themselves.
t <- data.frame(a = factor(c(1, 1, 1, 2, 2, 2)), b = factor(c(1, 2, 3, 1, 2, 3)),
                n = c(12, 7, 9, 5, 11, 8))
fit <- glm(n ~ a + b, poisson, t, control = ctl)
say("2 x 3 table a b, counts 12 7 9 5 11 8")
say(sprintf("  a(1) %.9f  b(1) %.9f  b(2) %.9f", coef(fit)[2], coef(fit)[3], coef(fit)[4]))
close(out)
