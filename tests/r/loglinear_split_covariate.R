# Figures of tests/cases/loglinear_split_covariate.vlk: two split groups, each a 2 x 3 table
# of counts with the cell covariate x, the design a + b + a BY x with deviation codings
# (contr.sum columns; the covariate term is x times a's coding column). Prints per group
# G2, X2, df, p, the estimates with their standard errors and the fitted counts.
# Run: Rscript tests/r/loglinear_split_covariate.R
d <- data.frame(g = rep(1:2, each = 6), a = rep(rep(1:2, each = 3), 2), b = rep(1:3, 4),
                x = rep(c(1, 2, 4), 4),
                n = c(14, 9, 6, 7, 11, 16, 5, 8, 13, 10, 6, 4))
for (grp in 1:2) {
  s <- d[d$g == grp, ]
  A <- ifelse(s$a == 1, 1, -1)
  B <- contr.sum(3)[s$b, ]
  fit <- glm(s$n ~ A + B + I(s$x * A), family = poisson)
  e <- fitted(fit); x2 <- sum((s$n - e)^2 / e)
  cat(sprintf("group %d: G2 %.5f X2 %.5f df %d p %.3f %.3f\n", grp, deviance(fit), x2,
              df.residual(fit), pchisq(deviance(fit), df.residual(fit), lower.tail = FALSE),
              pchisq(x2, df.residual(fit), lower.tail = FALSE)))
  cf <- summary(fit)$coefficients[-1, ]
  cat(sprintf("  estimate %.10f se %.5f z %.5f\n", cf[, 1], cf[, 2], cf[, 3]), sep = "")
  cat("  fitted", sprintf("%.3f", e), "\n")
}
