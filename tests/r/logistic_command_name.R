# Reference for tests/cases/logistic_command_name: birthwt's low on age and lwt.
bw <- read.csv("tests/data/logistic/birthwt.csv")
fit <- glm(low ~ age + lwt, family = binomial, data = bw)
print(signif(coef(fit), 6))
print(signif(sqrt(diag(vcov(fit))), 6))
cat("-2LL", format(-2 * as.numeric(logLik(fit)), digits = 9), "\n")
