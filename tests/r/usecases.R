# Reference for the case selection (tests/app/usecases_test.cpp): R's veteran data with only
# the cases of trt 1, written as a CSV file of its own, and the figures the procedures give
# on that subset. Run from the repository root: Rscript tests/r/usecases.R
library(survival)
library(MASS)
out <- "tests/data/usecases"
dir.create(out, showWarnings = FALSE)
sub <- veteran[veteran$trt == 1, ]
write.csv(sub, file.path(out, "veteran_trt1.csv"), row.names = FALSE, na = "")

ref <- data.frame(name = character(), value = numeric())
add <- function(name, value) ref[nrow(ref) + 1, ] <<- list(name, value)

# Cox regression, Breslow's ties: B and SE of KARNO and AGE, -2 log likelihood.
fit <- coxph(Surv(time, status) ~ karno + age, data = sub, ties = "breslow")
add("cox_b_karno", coef(fit)[["karno"]])
add("cox_se_karno", sqrt(diag(vcov(fit)))[1])
add("cox_b_age", coef(fit)[["age"]])
add("cox_se_age", sqrt(diag(vcov(fit)))[2])
add("cox_m2ll", -2 * fit$loglik[2])
add("cox_m2ll_null", -2 * fit$loglik[1])

# Kaplan-Meier: the median (the first time survival is at or below 0.5), the events.
km <- survfit(Surv(time, status) ~ 1, data = sub)
add("km_median", unname(summary(km)$table["median"]))
add("km_events", unname(summary(km)$table["events"]))

# Logistic regression of status on karno: B and SE.
lr <- glm(status ~ karno, family = binomial, data = sub)
add("lr_b_karno", coef(lr)[["karno"]])
add("lr_se_karno", sqrt(diag(vcov(lr)))[["karno"]])

# Loglinear: the independence model of status (0, 1) by prior (0, 10) cases, its G2.
tab <- as.data.frame(table(status = sub$status, prior = sub$prior))
ind <- glm(Freq ~ status + prior, family = poisson, data = tab)
add("ll_g2_independence", deviance(ind))

write.csv(ref, file.path(out, "reference.csv"), row.names = FALSE, quote = FALSE)
print(ref, digits = 10)
