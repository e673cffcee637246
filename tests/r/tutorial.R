# Reference figures for the tutorial (docs/tutorial.md, examples/tutorial.vlk on R's lung data):
# every figure the tutorial quotes, as R computes it.
# Run from the repository root: Rscript tests/r/tutorial.R
# Writes tests/data/tutorial/figures.csv, one row per printed figure, in the form the dialogs'
# end-to-end reference uses:
#   section   the figure is looked for after the first output line holding this text
#   label     the words the output row starts with
#   numbers   how many numbers follow the label on that row
#   column    which of them (0 = the first)
#   value     the reference figure
#   tolerance half a unit in the last place printed, and 1% more for a figure on a half
# Sources: survfit and survdiff (KM), coxph(ties = "breslow") and survfit(stype = 1) (COXREG).
# The KM percentiles and their standard errors are written out from their definition (the
# first time at which survival falls to the value; Greenwood's error over the slope of the
# curve between survival 0.05 above and below), as tests/r/km_reference.R does.
suppressMessages(library(survival))
rows <- list()
put <- function(section, label, numbers, column, value, decimals) {
  rows[[length(rows) + 1]] <<- data.frame(section = section, label = label, numbers = numbers,
    column = column, value = sprintf("%.10g", value), tolerance = sprintf("%.6g", 0.505 * 10^-decimals))
}

lung <- read.csv("examples/lung.csv")
lung$dead <- as.numeric(lung$status == 2)

# ---- DESCRIBE: age (no missing values) --------------------------------------------------------
put("Variable", "AGE", 5, 0, sum(!is.na(lung$age)), 0)
put("Variable", "AGE", 5, 1, mean(lung$age), 3)
put("Variable", "AGE", 5, 2, sd(lung$age), 3)

# ---- KM time BY sex ----------------------------------------------------------------------------
tol <- 5e-5
reaches <- function(S, p) abs(p - S) <= tol | S < p
atleast <- function(S, p) abs(p - S) <= tol | S > p
km_summary <- function(d) {
  fit <- survfit(Surv(time, dead) ~ 1, data = d)
  s <- summary(fit, censored = FALSE)
  t <- s$time; S <- s$surv; se <- s$std.err
  quant <- function(q) {
    i <- which(reaches(S, q))[1]
    u <- rev(which(atleast(S[seq_len(i - 1)], q + 0.05)))[1]
    l <- which(reaches(S, q - 0.05))[1]
    c(t[i], se[i] / ((S[u] - S[l]) / (t[l] - t[u])))
  }
  # The mean over the group's own range (its largest time, censored in both groups here).
  tab <- summary(fit, rmean = "individual")$table
  list(mean = tab["rmean"], mean_se = tab["se(rmean)"], limit = max(d$time),
       q = sapply(c(0.25, 0.5, 0.75), quant))
}
for (level in 1:2) {
  name <- c("Male", "Female")[level]
  section <- paste("Factor SEX =", name)
  k <- km_summary(lung[lung$sex == level, ])
  put(section, "Mean:", 4, 0, k$mean, 0)
  put(section, "Mean:", 4, 1, k$mean_se, 0)
  put(section, "Mean:", 4, 2, k$mean - 1.96 * k$mean_se, 0)
  put(section, "Mean:", 4, 3, k$mean + 1.96 * k$mean_se, 0)
  put(section, "Limited to", 1, 0, k$limit, 0)
  med <- k$q[, 2]
  put(section, "Median:", 4, 0, med[1], 0)
  put(section, "Median:", 4, 1, med[2], 0)
  put(section, "Median:", 4, 2, med[1] - 1.96 * med[2], 0)
  put(section, "Median:", 4, 3, med[1] + 1.96 * med[2], 0)
  for (j in 1:3) {
    put(section, "Value", 3, j - 1, k$q[1, j], 2)
    put(section, "Standard Error", 3, j - 1, k$q[2, j], 2)
  }
  d <- lung[lung$sex == level, ]
  put("Total", paste("SEX", name), 4, 0, nrow(d), 0)
  put("Total", paste("SEX", name), 4, 1, sum(d$dead), 0)
  put("Total", paste("SEX", name), 4, 2, sum(1 - d$dead), 0)
  put("Total", paste("SEX", name), 4, 3, 100 * mean(1 - d$dead), 2)
}
lr <- survdiff(Surv(time, dead) ~ sex, data = lung)
put("Test Statistics", "Log Rank", 3, 0, lr$chisq, 2)
put("Test Statistics", "Log Rank", 3, 1, 1, 0)
put("Test Statistics", "Log Rank", 3, 2, pchisq(lr$chisq, 1, lower.tail = FALSE), 4)

# ---- COXREG time WITH age sex ph.ecog, sex by indicator coding (female = 1) ----------------------
cc <- lung[complete.cases(lung[, c("time", "status", "age", "sex", "ph.ecog")]), ]
cc$female <- as.numeric(cc$sex == 2)
fit <- coxph(Surv(time, dead) ~ age + female + ph.ecog, data = cc, ties = "breslow",
             control = coxph.control(eps = 1e-10))
b <- coef(fit); se <- sqrt(diag(fit$var))
put("Beginning Block Number 0", "-2 Log Likelihood", 1, 0, -2 * fit$loglik[1], 3)
put("Beginning Block Number 1", "-2 Log Likelihood", 1, 0, -2 * fit$loglik[2], 3)
put("Overall (score)", "Overall (score)", 3, 0, fit$score, 3)
put("Change (-2LL)", "Previous Block", 3, 0, 2 * diff(fit$loglik), 3)
labels <- c("AGE", "SEX", "PH.ECOG")
for (j in 1:3) {
  put("Variables in the Equation", labels[j], 6, 0, b[j], 4)
  put("Variables in the Equation", labels[j], 6, 1, se[j], 4)
  put("Variables in the Equation", labels[j], 6, 2, (b[j] / se[j])^2, 4)
  put("Variables in the Equation", labels[j], 6, 4, pchisq((b[j] / se[j])^2, 1, lower.tail = FALSE), 4)
  ci <- summary(fit, conf.int = 0.95)$conf.int
  put("95% CI for Exp(B)", labels[j], 3, 0, ci[j, "exp(coef)"], 4)
  put("95% CI for Exp(B)", labels[j], 3, 1, ci[j, "lower .95"], 4)
  put("95% CI for Exp(B)", labels[j], 3, 2, ci[j, "upper .95"], 4)
  put("Covariate Means", labels[j], 1, 0, mean(model.matrix(fit)[, j]), 4)
}

# ---- The files read with sqlite3 ---------------------------------------------------------------
# The coefficients file: one record holding B (its full digits: to the fit's convergence).
for (j in 1:3) put("AGE_1", "1", 3, j - 1, b[j], 8)
# The saved variables of case 1: the linear predictor centred at the covariate means, the survival
# at its own time for its covariates (Kalbfleisch-Prentice baseline: survfit's stype = 1) and the
# one-step change of the SEX coefficient when the case is left out (b(-1) - b: the model with an
# indicator of the case, one step from (b, 0)).
x <- model.matrix(fit)
eta <- drop(sweep(x, 2, colMeans(x)) %*% b)
s1 <- survfit(fit, newdata = cc[1, ], stype = 1)
surv1 <- summary(s1, times = cc$time[1])$surv
mart <- residuals(fit, type = "martingale")
aug <- cc; aug$ind <- as.numeric(seq_len(nrow(cc)) == 1)
f2 <- coxph(Surv(time, dead) ~ age + female + ph.ecog + ind, data = aug, ties = "breslow",
            init = c(b, 0), control = coxph.control(iter.max = 0))
dfbeta1 <- f2$var[1:3, 4] * mart[1]
stopifnot(rownames(cc)[1] == "1")
put("XBE_1", "1", 5, 0, cc$time[1], 1)
put("XBE_1", "1", 5, 2, eta[1], 8)
put("XBE_1", "1", 5, 3, surv1, 8)
put("XBE_1", "1", 5, 4, dfbeta1[2], 9)
# R's own dfbeta estimates b - b(-1), by the score residuals: the opposite sign, a near value.
stopifnot(sign(residuals(fit, type = "dfbeta")[3, 2]) == -sign(
  { a <- cc; a$ind <- as.numeric(seq_len(nrow(cc)) == 3)
    coxph(Surv(time, dead) ~ age + female + ph.ecog + ind, data = a, ties = "breslow",
          init = c(b, 0), control = coxph.control(iter.max = 0))$var[2, 4] * mart[3] }))

dir.create("tests/data/tutorial", showWarnings = FALSE, recursive = TRUE)
write.csv(do.call(rbind, rows), "tests/data/tutorial/figures.csv", row.names = FALSE, quote = FALSE)
