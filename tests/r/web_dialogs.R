# Reference figures of the browser tests of the dialogs page (web/tests/): the models the
# tests build in the dialogs, fitted in R. Writes web/tests/expected.json.
# Run from the repository root: Rscript tests/r/web_dialogs.R
suppressMessages(library(survival))
lung <- read.csv("examples/lung.csv")
birthwt <- read.csv("tests/data/logistic/birthwt.csv")
haireye <- read.csv("examples/haireye.csv")
ucb <- read.csv("examples/ucbadmissions.csv")
veteran <- read.csv("tests/data/veteran.csv")

# Cox: time, status 2 the event, age and sex with an indicator coding whose reference is the
# last category (2), so the coefficient is that of sex = 1. Ties as Breslow.
cox <- coxph(Surv(time, status == 2) ~ age + I(sex == 1), data = lung, ties = "breslow")

# Kaplan-Meier by sex: the medians and the log rank statistic; the median of all cases.
km <- survfit(Surv(time, status == 2) ~ sex, data = lung)
medians <- unname(summary(km)$table[, "median"])
median.all <- unname(summary(survfit(Surv(time, status == 2) ~ 1, data = lung))$table["median"])
logrank <- survdiff(Surv(time, status == 2) ~ sex, data = lung)$chisq

# Logistic regression of low birth weight on smoking, uterine irritability and their
# interaction (binary factors: the fit converges well before the procedure's default
# criteria stop it, so its four decimals agree with the fully converged fit).
lr <- glm(low ~ smoke + ui + smoke:ui, family = binomial, data = birthwt,
          control = glm.control(epsilon = 1e-14, maxit = 100))

# The hierarchical loglinear model sex + eye*hair of HairEyeColor (one line per cell, the
# counts as case weights): its likelihood-ratio and Pearson chi-squares.
ll <- glm(Freq ~ factor(sex) + factor(eye) * factor(hair), family = poisson, data = haireye)
ll.lr <- deviance(ll)
ll.pearson <- sum(residuals(ll, type = "pearson")^2)

# The general loglinear model admit*dept + gender*dept of UCBAdmissions.
gl <- glm(Freq ~ factor(admit) * factor(dept) + factor(gender) * factor(dept), family = poisson, data = ucb)

# Cox on veteran with the time-dependent covariate karno * ln(t), trt and karno; Breslow ties.
td <- coxph(Surv(time, status) ~ tt(karno) + trt + karno, data = veteran, ties = "breslow",
            tt = function(x, t, ...) x * log(t))

num <- function(x) formatC(x, digits = 10, format = "g")
lines <- c(
  "{",
  sprintf('  "cox": {"AGE": %s, "SEX": %s},', num(coef(cox)[1]), num(coef(cox)[2])),
  sprintf('  "km": {"medians": [%s, %s], "logrank": %s, "median": %s},', num(medians[1]), num(medians[2]),
          num(logrank), num(median.all)),
  sprintf('  "logistic": {"SMOKE": %s, "UI": %s, "SMOKE by UI": %s, "Constant": %s},',
          num(coef(lr)["smoke"]), num(coef(lr)["ui"]), num(coef(lr)["smoke:ui"]), num(coef(lr)["(Intercept)"])),
  sprintf('  "hiloglinear": {"Likelihood ratio chi square": %s, "Pearson chi square": %s, "DF": %d},',
          num(ll.lr), num(ll.pearson), df.residual(ll)),
  sprintf('  "loglinear": {"Likelihood Ratio Chi Square": %s, "Pearson Chi Square": %s, "DF": %d},',
          num(deviance(gl)), num(sum(residuals(gl, type = "pearson")^2)), df.residual(gl)),
  sprintf('  "coxTimeDependent": {"T_COV_": %s, "TRT": %s, "KARNO": %s}',
          num(coef(td)[1]), num(coef(td)[2]), num(coef(td)[3])),
  "}")
writeLines(lines, "web/tests/expected.json")
