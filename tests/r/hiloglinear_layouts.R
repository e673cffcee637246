# Figures of tests/cases/hiloglinear_layouts.vlk: independence of colour and size on a 2 x 3
# table of counts (52 cases). Prints the expected counts, the percentages of the observed and
# expected counts, the residuals and standardized residuals, G2 and X2 with df and p.
# Run: Rscript tests/r/hiloglinear_layouts.R
tab <- matrix(c(12, 7, 5, 4, 9, 15), 2, byrow = TRUE)
fit <- loglin(tab, list(1, 2), fit = TRUE, print = FALSE)
e <- t(fit$fit); o <- t(tab)
cat(sprintf("cell %d: exp %.2f, obs pct %.2f, exp pct %.2f, resid %.3f, std resid %.3f\n",
            1:6, c(e), 100 * c(o) / sum(o), 100 * c(e) / sum(o), c(o - e), c((o - e) / sqrt(e))),
    sep = "")
cat(sprintf("G2 %.5f X2 %.5f df %d p %.3f %.3f\n", fit$lrt, fit$pearson, fit$df,
            pchisq(fit$lrt, fit$df, lower.tail = FALSE),
            pchisq(fit$pearson, fit$df, lower.tail = FALSE)))
