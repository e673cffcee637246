# Reference figures for the listing tests/cases/cox_outfile.vlk: the fit of split group 1 of
# its last command (group 2 overflows and ends the command), from survival::coxph with
# ties = "breslow". The listing shows them rounded as printed here.
# Run from the repository root: Rscript tests/r/cox_outfile.R
suppressMessages(library(survival))
g1 <- data.frame(t = c(5, 8, 3, 9, 12, 7), d = c(1, 0, 1, 1, 0, 1),
                 x = c(1.5, 2.1, 0.3, 4.0, 2.2, 1.1))
f <- coxph(Surv(t, d) ~ x, data = g1, ties = "breslow")
change <- 2 * diff(f$loglik)
cat(sprintf("-2LL initial %.3f final %.3f\n", -2 * f$loglik[1], -2 * f$loglik[2]))
cat(sprintf("score %.3f Sig %.4f  change %.3f Sig %.4f\n", f$score,
            pchisq(f$score, 1, lower.tail = FALSE), change,
            pchisq(change, 1, lower.tail = FALSE)))
b <- coef(f)
se <- sqrt(diag(vcov(f)))
cat(sprintf("X B %.4f SE %.4f Wald %.4f Sig %.4f Exp(B) %.4f\n", b, se, (b / se)^2,
            pchisq((b / se)^2, 1, lower.tail = FALSE), exp(b)))
cat(sprintf("mean of X %.4f\n", mean(g1$x)))
