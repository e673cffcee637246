# Casewise DfBeta across split groups whose final models differ in kind: group 1 enters x
# (forward stepwise), groups 2 and 3 (two cases) keep the constant alone: x does not enter.
# Writes the fixture and prints the reference figures
# quoted in tests/cases/logistic_casewise_constant_only.vlk.
# Run from the repository root:  Rscript tests/r/logistic_casewise_constant_only.R
d <- data.frame(
  g = c(rep(1, 16), rep(2, 12), 3, 3),
  x = c(-2, -1.73, -1.47, -1.2, -0.93, -0.67, -0.4, -0.13, 0.13, 0.4, 0.67, 0.93, 1.2, 1.47,
        1.73, 2, 1.93, 1.86, 0.62, 0.46, -1.37, -1.94, 0.11, -1.76, -1.24, -1.03, -1.88, -0.14,
        0.5, 1.5),
  y = c(0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 1, 1, 1, 1, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1))
write.csv(d, "tests/data/logistic/casewise_constant_only.csv", row.names = FALSE)
dfbeta <- function(fit) {
  X <- model.matrix(fit)
  p <- fitted(fit)
  (X %*% vcov(fit)) * ((fit$y - p) / (1 - hatvalues(fit)))
}
ctl <- glm.control(epsilon = 1e-14, maxit = 50)
g1 <- glm(y ~ x, family = binomial, data = d[d$g == 1, ], control = ctl)
g2 <- glm(y ~ 1, family = binomial, data = d[d$g == 2, ], control = ctl)
cat(sprintf("group 1: B %.4f %.4f, -2LL %.3f\n", coef(g1)[1], coef(g1)[2], deviance(g1)))
cat("group 1 DfBeta (constant, x):\n")
print(round(dfbeta(g1), 4))
cat("group 2 score of x:", {
  p <- mean(d$y[d$g == 2]); x <- d$x[d$g == 2]; u <- sum(x * (d$y[d$g == 2] - p))
  round(u^2 / (p * (1 - p) * sum((x - mean(x))^2)), 4)
}, "\n")
cat("group 2 DfBeta (constant):\n")
print(round(dfbeta(g2), 4))
g3 <- glm(y ~ 1, family = binomial, data = d[d$g == 3, ], control = ctl)
cat("group 3 DfBeta (constant):\n")
print(round(dfbeta(g3), 4))
