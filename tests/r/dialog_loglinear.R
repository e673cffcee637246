# Reference figures of the loglinear dialogs' end-to-end runs: the models the scripts in
# tests/dialogs/ build, fitted by R. Run from the repository root:
#   Rscript tests/r/dialog_loglinear.R
# Writes tests/data/dialogs/loglinear.csv: script, statistic (lr, pearson), value, df.
library(MASS)
ucb <- as.data.frame(UCBAdmissions)
general <- glm(Freq ~ Admit * Dept + Gender * Dept, family = poisson, data = ucb)
hierarchical <- loglm(~ Hair * Eye + Sex, data = HairEyeColor)
pearson <- function(fit) sum(residuals(fit, type = "pearson")^2)
out <- data.frame(
  script = c("loglinear43_ucb", "loglinear43_ucb", "hiloglinear44_haireye", "hiloglinear44_haireye"),
  statistic = c("lr", "pearson", "lr", "pearson"),
  value = sprintf("%.8f", c(deviance(general), pearson(general),
                            hierarchical$lrt, hierarchical$pearson)),
  df = c(df.residual(general), df.residual(general), hierarchical$df, hierarchical$df))
write.csv(out, "tests/data/dialogs/loglinear.csv", row.names = FALSE, quote = FALSE)
