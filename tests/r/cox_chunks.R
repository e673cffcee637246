# Reference figures for the listing tests/cases/cox_chunks.vlk: 30,000 cases in two strata
# with tied times and whole-number case weights, enough cases that the risk-set sums run in
# several chunks per stratum (the fit must not depend on how many threads run them).
# Run from the repository root: Rscript tests/r/cox_chunks.R
# Writes tests/data/cox/chunks.csv (the cases) and tests/data/cox/chunks.txt (the figures the
# listing must show, rounded as it prints them), from survival::coxph with ties = "breslow".
suppressMessages(library(survival))
set.seed(30)
n <- 30000
x1 <- round(rnorm(n), 3)
x2 <- rbinom(n, 1, 0.4)
x3 <- round(rnorm(n, 2, 3), 2)
g <- rbinom(n, 1, 0.5)
w <- sample(1:3, n, replace = TRUE)
lp <- 0.5 * x1 - 0.3 * x2 + 0.2 * x3
t <- round(rexp(n, 0.01 * exp(lp + 0.4 * g)), 1)
c <- round(runif(n, 0, 150), 1)
d <- data.frame(time = pmin(t, c) + 0.1, status = as.integer(t <= c), x1 = x1, x2 = x2,
                x3 = x3, g = g, w = w)
write.csv(d, "tests/data/cox/chunks.csv", row.names = FALSE)
d <- read.csv("tests/data/cox/chunks.csv")
f <- coxph(Surv(time, status) ~ x1 + x2 + x3 + strata(g), data = d, weights = w,
           ties = "breslow", control = coxph.control(eps = 1e-10))
out <- file("tests/data/cox/chunks.txt", "w")
say <- function(...) cat(..., "\n", file = out, sep = "")
say("cases ", n, "  weighted events ", sum(d$w * d$status))
say("-2LL initial ", sprintf("%.3f", -2 * f$loglik[1]), "  final ", sprintf("%.3f", -2 * f$loglik[2]),
    "  score ", sprintf("%.3f", f$score))
se <- sqrt(diag(f$var))
for (j in seq_along(coef(f)))
  say(sprintf("  %-8s B %9.4f  SE %7.4f  Wald %9.4f  Exp(B) %9.4f", names(coef(f))[j],
              coef(f)[j], se[j], (coef(f)[j] / se[j])^2, exp(coef(f)[j])))
close(out)
