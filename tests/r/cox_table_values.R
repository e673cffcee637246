# Reference values of the COXREG survival-table file (coxreg/tests/files_table_test.cpp):
# for a cumulative hazard H at the covariate means with variance V, the offset m = -xbar'B of
# the baseline and the patterns' linear predictors xb:
#   baseline  H0 = H exp(m),          S0 = exp(-H0), SE0 = S0 exp(m) sqrt(V)
#   means     S  = exp(-H),           SE  = S sqrt(V)
#   pattern   Hp = H exp(xb + m),     Sp = exp(-Hp), SEp = Sp exp(xb + m) sqrt(V)
# Run from the repository root: Rscript tests/r/cox_table_values.R
row <- function(H, V, m, xb) {
  s0 <- exp(-H * exp(m)); sm <- exp(-H); sp <- exp(-H * exp(xb + m))
  c(SUR_0 = s0, SUR_M = sm, SUR_p = sp,
    SE_0 = s0 * exp(m) * sqrt(V), SE_M = sm * sqrt(V), SE_p = sp * exp(xb + m) * sqrt(V),
    HAZ_0 = H * exp(m), HAZ_M = H, HAZ_p = H * exp(xb + m))
}
xb <- c(0.2, 1.0); m <- -0.3
print(signif(row(0.5, 0.04, m, xb), 15), digits = 15)
print(signif(row(1.2, 0.09, m, xb), 15), digits = 15)
