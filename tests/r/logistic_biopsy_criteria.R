# The stopping rule and glm: MASS::biopsy (699 cases; V6 left out, as it has missing values),
# malignant coded 1. glm's estimates to five decimals, quoted in
# tests/cases/logistic_criteria.vlk: under the default BCON(.001) LCON(.01 percent) velk's
# fourth decimal can differ (V7), under BCON(1E-8) LCON(0) every printed digit agrees.
# Run from the repository root:  Rscript tests/r/logistic_biopsy_criteria.R
library(MASS)
d <- biopsy
d$y <- as.integer(d$class == "malignant")
write.csv(d[, c(paste0("V", c(1:5, 7:9)), "y")], "tests/data/logistic/biopsy.csv",
          row.names = FALSE)
fit <- glm(y ~ V1 + V2 + V3 + V4 + V5 + V7 + V8 + V9, family = binomial, data = d,
           control = glm.control(epsilon = 1e-14, maxit = 50))
print(round(coef(fit), 5))
cat(sprintf("-2LL %.3f\n", deviance(fit)))
