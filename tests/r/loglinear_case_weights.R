# Case weights of 0 under LOGLINEAR and HILOGLINEAR: MASS::Insurance as one case per cell,
# weighted by its claims, with the policy holders as the CWEIGHT variable. The one cell with no
# claims (district 4, group 4, age 1: 3 holders) must keep its cell weight, so the fit is the
# Poisson model with offset log(Holders). Writes the fixture and prints the figures quoted in
# tests/cases/loglinear_case_weights.vlk.
# Run from the repository root:  Rscript tests/r/loglinear_case_weights.R
library(MASS)
d <- Insurance
out <- data.frame(district = as.integer(d$District), group = as.integer(d$Group),
                  age = as.integer(d$Age), holders = d$Holders, claims = d$Claims)
write.csv(out, "tests/data/loglinear/insurance.csv", row.names = FALSE)
fit <- glm(claims ~ factor(district) + factor(group) + factor(age) + offset(log(holders)),
           family = poisson, data = out, control = glm.control(epsilon = 1e-14, maxit = 50))
pearson <- sum(residuals(fit, "pearson")^2)
cat(sprintf("weighted cases %d, G2 %.5f, Pearson %.5f, DF %d\n", sum(out$claims),
            deviance(fit), pearson, df.residual(fit)))
# Weights 1E12 times as large: every count, and so both statistics, 1E12 times as large.
cat(sprintf("times 1E12: weighted cases %.4E, G2 %.6E, Pearson %.6E\n", sum(out$claims) * 1e12,
            deviance(fit) * 1e12, pearson * 1e12))
cat(sprintf("the cell with no claims: expected %.3f\n", fitted(fit)[out$claims == 0]))
