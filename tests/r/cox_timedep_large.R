# Reference figures for the listing tests/cases/cox_timedep_large.vlk: a time-dependent fit on
# 20,000 cases with continuous (untied) event times, so that every event time has a risk set
# of its own and the store holds about a million and a half case-by-event-time rows.
# Run from the repository root: Rscript tests/r/cox_timedep_large.R
# Writes tests/data/cox/timedep_large.csv (the cases) and tests/data/cox/timedep_large.txt
# (the figures the listing must show, rounded as it prints them), from survival::coxph with
# tt() and ties = "breslow".
suppressMessages(library(survival))
set.seed(20)
n <- 20000
x1 <- round(rnorm(n), 3)
x2 <- rbinom(n, 1, 0.4)
lp <- 0.5 * x1 - 0.3 * x2
t <- rexp(n, 0.0003 * exp(lp))
c <- runif(n, 0, 40)
d <- data.frame(time = round(pmin(t, c), 6), status = as.integer(t <= c), x1 = x1, x2 = x2)
write.csv(d, "tests/data/cox/timedep_large.csv", row.names = FALSE)
d <- read.csv("tests/data/cox/timedep_large.csv")
lt <- function(x, t, ...) x * log(t)
f <- coxph(Surv(time, status) ~ x1 + x2 + tt(x1), data = d, ties = "breslow", tt = lt,
           control = coxph.control(eps = 1e-10))
out <- file("tests/data/cox/timedep_large.txt", "w")
say <- function(...) cat(..., "\n", file = out, sep = "")
ev <- sort(unique(d$time[d$status == 1]))
say("cases ", n, "  events ", sum(d$status), "  distinct event times ", length(ev),
    "  risk-set rows ", sum(findInterval(d$time, ev)))
say("-2LL initial ", sprintf("%.3f", -2 * f$loglik[1]), "  final ", sprintf("%.3f", -2 * f$loglik[2]),
    "  score ", sprintf("%.3f", f$score))
se <- sqrt(diag(f$var))
for (j in seq_along(coef(f)))
  say(sprintf("  %-8s B %9.4f  SE %7.4f  Wald %9.4f  Exp(B) %9.4f", names(coef(f))[j],
              coef(f)[j], se[j], (coef(f)[j] / se[j])^2, exp(coef(f)[j])))
close(out)
