# A small split file for the LOGISTIC REGRESSION command case logistic_split: three split groups
# of y on x, the second with a constant dependent variable (its group cannot be estimated and is
# reported, the others go on). Writes the data, then prints the figures the listing must show
# for groups 1 and 3: -2 log likelihood of the constant-only and of the fitted model, and B.
# Run from the repository root:  Rscript tests/r/logistic_command.R
out <- "tests/data/logistic"
dir.create(out, showWarnings = FALSE, recursive = TRUE)
set.seed(3)
g1 <- data.frame(g = 1, x = round(seq(-2, 2, length.out = 20), 2))
g1$y <- rbinom(20, 1, plogis(0.3 + 1.1 * g1$x))
g2 <- data.frame(g = 2, x = c(0.5, 1.5, -0.5, 2.5, 0, 1), y = 1)
g3 <- data.frame(g = 3, x = round(seq(-1, 3, length.out = 15), 2))
g3$y <- rbinom(15, 1, plogis(-0.5 + 0.6 * g3$x))
d <- rbind(g1, g2, g3)
write.csv(d, file.path(out, "split_groups.csv"), row.names = FALSE)
for (k in c(1, 3)) {
  s <- d[d$g == k, ]
  fit <- glm(y ~ x, family = binomial, data = s, control = glm.control(epsilon = 1e-12))
  cat(sprintf("group %d: -2LL start %.3f, fitted %.3f, B %.4f %.4f, first PRED %.4f\n", k,
              fit$null.deviance, fit$deviance, coef(fit)[2], coef(fit)[1], fitted(fit)[1]))
}
