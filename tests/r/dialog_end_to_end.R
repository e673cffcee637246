# Reference figures for the end-to-end dialog runs (dialogs/tests/end_to_end/*.json): each dialog
# script composes a command, velk runs it, and the figures its listing prints must be these.
# Run from the repository root: Rscript tests/r/dialog_end_to_end.R
# Writes tests/data/dialogs/end_to_end.csv, one row per printed figure:
#   case      the script's name
#   section   the figure is looked for after the first listing line holding this text
#   label     the words the listing row starts with
#   numbers   how many numbers follow the label on that row (tells apart rows with one label)
#   column    which of them (0 = the first)
#   value     the reference figure
#   tolerance half a unit in the last place the listing prints, and 1% more for the rounding
#             of a figure that lies on a half
#             ("#" in a label stands for a number inside the row, counted before those after it)
# Every figure comes from survival::coxph(ties = "breslow"), survfit, survdiff, glm and loglm; the
# Breslow and Tarone-Ware statistics (not in survdiff) are written out from their definition.
suppressMessages({
  library(survival)
  library(MASS)
})
rows <- list()
put <- function(case, section, label, numbers, column, value, decimals) {
  rows[[length(rows) + 1]] <<- data.frame(case = case, section = section, label = label,
    numbers = numbers, column = column, value = sprintf("%.10g", value),
    tolerance = sprintf("%.6g", 0.505 * 10^-decimals))
}
# A row of "Variables in the Equation": B, S.E., Wald (4 decimals each) and Exp(B).
coefficient_row <- function(case, label, numbers, b, se, exp_column) {
  put(case, "Variables in the Equation", label, numbers, 0, b, 4)
  put(case, "Variables in the Equation", label, numbers, 1, se, 4)
  put(case, "Variables in the Equation", label, numbers, 2, (b / se)^2, 4)
  if (!is.na(exp_column)) put(case, "Variables in the Equation", label, numbers, exp_column, exp(b), 4)
}

# ---- Cox dialog 76 on lung: SEX categorical, INDICATOR with the first category as reference --
lung <- read.csv("examples/lung.csv")
f <- coxph(Surv(time, status == 2) ~ age + factor(sex) + ph.ecog, data = lung, ties = "breslow")
se <- sqrt(diag(f$var))
put("cox76_lung", "Beginning Block Number 0", "-2 Log Likelihood", 1, 0, -2 * f$loglik[1], 3)
put("cox76_lung", "Beginning Block Number 1", "-2 Log Likelihood", 1, 0, -2 * f$loglik[2], 3)
put("cox76_lung", "Overall (score)", "Overall (score)", 3, 0, f$score, 3)
for (j in 1:3) coefficient_row("cox76_lung", c("AGE", "SEX", "PH.ECOG")[j], 7, coef(f)[j], se[j], 6)

# ---- Cox dialog 22 on veteran: T_COV_ = KARNO * LN(T_) from the compute window -------------
vet <- read.csv("tests/data/veteran.csv")
f <- coxph(Surv(time, status) ~ tt(karno) + trt + karno, data = vet, ties = "breslow",
           tt = function(x, t, ...) x * log(t))
se <- sqrt(diag(f$var))
put("cox22_veteran", "Beginning Block Number 0", "-2 Log Likelihood", 1, 0, -2 * f$loglik[1], 3)
put("cox22_veteran", "Beginning Block Number 1", "-2 Log Likelihood", 1, 0, -2 * f$loglik[2], 3)
for (j in 1:3) coefficient_row("cox22_veteran", c("T_COV_", "TRT", "KARNO")[j], 7, coef(f)[j], se[j], 6)

# ---- Logistic dialog on birthwt: RACE INDICATOR(first), AGE*SMOKE from the a*b> button -------
bw <- read.csv("tests/data/logistic/birthwt.csv")
stopifnot(nrow(bw) == nrow(MASS::birthwt), all(bw$low == MASS::birthwt$low), all(bw$race == MASS::birthwt$race))
g <- glm(low ~ age + lwt + factor(race) + smoke + age:smoke, family = binomial, data = bw,
         control = glm.control(epsilon = 1e-12, maxit = 50))
b <- coef(g); se <- sqrt(diag(vcov(g)))
put("logistic79_birthwt", "Beginning Block Number  0", "-2 Log Likelihood", 1, 0, g$null.deviance, 3)
put("logistic79_birthwt", "Beginning Block Number  1", "-2 Log Likelihood", 1, 0, g$deviance, 3)
put("logistic79_birthwt", "Beginning Block Number  1", "Model Chi-Square", 3, 0,
    g$null.deviance - g$deviance, 3)
labels <- c(age = "AGE", lwt = "LWT", "factor(race)2" = "RACE(1)", "factor(race)3" = "RACE(2)",
            smoke = "SMOKE", "age:smoke" = "AGE by SMOKE")
for (n in names(labels)) coefficient_row("logistic79_birthwt", labels[[n]], 7, b[[n]], se[[n]], 6)
coefficient_row("logistic79_birthwt", "Constant", 5, b[["(Intercept)"]], se[["(Intercept)"]], NA)

# ---- Kaplan-Meier dialog on veteran by TRT ------------------------------------------------
km <- survfit(Surv(time, status) ~ trt, data = vet)
s <- summary(km, censored = FALSE)
level <- sub("trt=", "", as.character(s$strata))
for (l in unique(level)) {
  at <- level == l
  section <- paste0("Factor TRT = ", l)
  t <- s$time[at]; S <- s$surv[at]; ev <- s$n.event[at]; risk <- s$n.risk[at]; err <- s$std.err[at]
  for (i in seq_along(t)) {
    # The estimate stands on the last line of its time: status 1, then four numbers.
    label <- paste(t[i], 1)
    put("km78_veteran", section, label, 4, 0, S[i], 4)
    put("km78_veteran", section, label, 4, 1, ifelse(S[i] == 0, 0, err[i]), 4)
    put("km78_veteran", section, label, 4, 2, sum(ev[1:i]), 0)
    put("km78_veteran", section, label, 4, 3, risk[i] - ev[i], 0)
  }
  tab <- summary(km, rmean = "individual")$table[paste0("trt=", l), ]
  put("km78_veteran", section, "Mean:", 4, 0, tab[["rmean"]], 0)
  # The median is the first event time whose estimate is at most one half; survfit takes the
  # midpoint to the next event time when the estimate equals one half exactly (52.5 for TRT 2),
  # so the reference is taken from survfit's curve, and equals survfit's median otherwise.
  median <- t[which(S <= 0.5 + 1e-12)[1]]
  if (abs(S[which(S <= 0.5 + 1e-12)[1]] - 0.5) > 1e-12) stopifnot(median == tab[["median"]])
  put("km78_veteran", section, "Median:", 4, 0, median, 0)
  n <- sum(vet$trt == as.numeric(l)); e <- sum(vet$status[vet$trt == as.numeric(l)])
  put("km78_veteran", "Percent", paste("TRT", l), 4, 0, n, 0)
  put("km78_veteran", "Percent", paste("TRT", l), 4, 1, e, 0)
  put("km78_veteran", "Percent", paste("TRT", l), 4, 2, n - e, 0)
  put("km78_veteran", "Percent", paste("TRT", l), 4, 3, 100 * (n - e) / n, 2)
}
# Two-group weighted log-rank statistics: weight 1 (log rank, equal to survdiff's), the number
# at risk (Breslow) and its square root (Tarone-Ware), hypergeometric variance.
weighted_test <- function(weight) {
  times <- sort(unique(vet$time[vet$status == 1]))
  u <- 0; v <- 0
  for (tm in times) {
    risk <- vet$time >= tm
    n <- sum(risk); n1 <- sum(risk & vet$trt == 1)
    d <- sum(vet$time == tm & vet$status == 1); d1 <- sum(vet$time == tm & vet$status == 1 & vet$trt == 1)
    w <- weight(n)
    u <- u + w * (d1 - d * n1 / n)
    if (n > 1) v <- v + w^2 * d * (n1 / n) * (1 - n1 / n) * (n - d) / (n - 1)
  }
  u^2 / v
}
logrank <- survdiff(Surv(time, status) ~ trt, data = vet)$chisq
stopifnot(abs(logrank - weighted_test(function(n) 1)) < 1e-10)
tests <- list("Log Rank" = logrank, "Breslow" = weighted_test(function(n) n),
              "Tarone-Ware" = weighted_test(function(n) sqrt(n)))
for (name in names(tests)) {
  put("km78_veteran", "Test Statistics", name, 3, 0, tests[[name]], 2)
  put("km78_veteran", "Test Statistics", name, 3, 1, 1, 0)
  put("km78_veteran", "Test Statistics", name, 3, 2, pchisq(tests[[name]], 1, lower.tail = FALSE), 4)
}

# ---- General loglinear dialog 43 on UCBAdmissions: Admit*Dept + Gender*Dept ----------------
# The chi-squares (5 decimals), their degrees of freedom and probabilities (3 decimals).
fit_rows <- function(case, section, labels, lr, pearson, df) {
  for (k in 1:2) {
    x <- c(lr, pearson)[k]
    put(case, section, labels[k], 0, 0, x, 5)
    put(case, section, labels[k], 0, 1, df, 0)
    put(case, section, labels[k], 0, 2, pchisq(x, df, lower.tail = FALSE), 3)
  }
}
ucb <- as.data.frame(UCBAdmissions)
g <- glm(Freq ~ Admit * Dept + Gender * Dept, family = poisson, data = ucb)
fit_rows("loglinear43_ucb", "Goodness-of-Fit",
         c("Likelihood Ratio Chi Square = # DF = # P = #", "Pearson Chi Square = # DF = # P = #"),
         deviance(g), sum(residuals(g, type = "pearson")^2), df.residual(g))

# ---- Hierarchical loglinear dialog 44 on HairEyeColor: Hair*Eye + Sex from the term builder --
h <- loglm(~ Hair * Eye + Sex, data = HairEyeColor)
fit_rows("hiloglinear44_haireye", "Goodness-of-fit",
         c("Likelihood ratio chi square = # DF = # P = #", "Pearson chi square = # DF = # P = #"),
         h$lrt, h$pearson, h$df)

dir.create("tests/data/dialogs", showWarnings = FALSE, recursive = TRUE)
write.csv(do.call(rbind, rows), "tests/data/dialogs/end_to_end.csv", row.names = FALSE, quote = FALSE)
