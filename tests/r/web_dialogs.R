# Reference figures of the browser tests of the dialogs page (web/tests/): the models the
# tests build in the dialogs, fitted in R. Writes web/tests/expected.json.
# Run from the repository root: Rscript tests/r/web_dialogs.R
suppressMessages(library(survival))
lung <- read.csv("examples/lung.csv")
birthwt <- read.csv("tests/data/logistic/birthwt.csv")

# Cox: time, status 2 the event, age and sex with an indicator coding whose reference is the
# last category (2), so the coefficient is that of sex = 1. Ties as Breslow.
cox <- coxph(Surv(time, status == 2) ~ age + I(sex == 1), data = lung, ties = "breslow")

# Kaplan-Meier by sex: the medians and the log rank statistic.
km <- survfit(Surv(time, status == 2) ~ sex, data = lung)
medians <- unname(summary(km)$table[, "median"])
logrank <- survdiff(Surv(time, status == 2) ~ sex, data = lung)$chisq

# Logistic regression of low birth weight on smoking, uterine irritability and their
# interaction (binary factors: the fit converges well before the procedure's default
# criteria stop it, so its four decimals agree with the fully converged fit).
lr <- glm(low ~ smoke + ui + smoke:ui, family = binomial, data = birthwt,
          control = glm.control(epsilon = 1e-14, maxit = 100))

num <- function(x) formatC(x, digits = 10, format = "g")
lines <- c(
  "{",
  sprintf('  "cox": {"AGE": %s, "SEX": %s},', num(coef(cox)[1]), num(coef(cox)[2])),
  sprintf('  "km": {"medians": [%s, %s], "logrank": %s},', num(medians[1]), num(medians[2]), num(logrank)),
  sprintf('  "logistic": {"SMOKE": %s, "UI": %s, "SMOKE by UI": %s, "Constant": %s}',
          num(coef(lr)["smoke"]), num(coef(lr)["ui"]), num(coef(lr)["smoke:ui"]), num(coef(lr)["(Intercept)"])),
  "}")
writeLines(lines, "web/tests/expected.json")
