# Reference points of the HILOGLINEAR residual and normal plots (hiloglinear/tests/
# plots_test.cpp): per plotted cell in the procedure's cell order (the last factor varies
# fastest) the observed and fitted counts (stats::loglin) and the standardized residual
# (observed - fitted) / sqrt(fitted); then the normal-plot points: the residuals in ascending
# order, their expected normal values qnorm(ppoints(n, a = 1/3)) = qnorm((3i - 1) / (3n + 1))
# and the detrended values score - (r - mean) / sd, sd with divisor n. Cells fitted as 0
# (structural zeros of a CWEIGHT) are left out of every plot.
# Also exports MASS::housing for the listing cases of the plots (tests/cases/
# loglinear_housing_plots.vlk). Run from the repository root:
#   Rscript tests/r/hiloglinear_plots.R
out <- "tests/data/hiloglinear"
cells <- function(x) as.vector(aperm(x, length(dim(x)):1))
scenario <- function(name, x, margin, start = array(1, dim(x))) {
  # loglin's margins count the structural cells too: without their counts it fits the rest.
  fitted <- x; fitted[start == 0] <- 0
  f <- loglin(fitted, margin, start = start, fit = TRUE, eps = 1e-10, iter = 1000,
              print = FALSE)$fit
  o <- cells(x); e <- cells(f); keep <- e > 0
  o <- o[keep]; e <- e[keep]
  r <- (o - e) / sqrt(e)
  write.csv(data.frame(obs = o, fitted = e, resid = r),
            file.path(out, paste0("plots_", name, "_cells.csv")), row.names = FALSE)
  s <- sort(r); n <- length(s)
  score <- qnorm(ppoints(n, a = 1 / 3))
  sd <- sqrt(mean((s - mean(s))^2))
  write.csv(data.frame(resid = s, score = score, detrended = score - (s - mean(s)) / sd,
                       mean = mean(s), sd = sd),
            file.path(out, paste0("plots_", name, "_normal.csv")), row.names = FALSE)
}
# UCBAdmissions (admit, gender, dept): admission and gender independent given the department.
scenario("ucb", UCBAdmissions, list(c(1, 3), c(2, 3)))
# The same with department F a structural zero (cell weight 0): its four cells are not plotted.
start <- array(1, dim(UCBAdmissions)); start[, , 6] <- 0
scenario("ucb_zero", UCBAdmissions, list(c(1, 3), c(2, 3)), start)

# MASS::housing (sat, infl, type, cont), the model of MASS's own example: satisfaction
# associated with each of the other three, which are associated among themselves. Not of
# closed form: the listing case fits it with a tight CONVERGE.
library(MASS)
h <- housing
hx <- xtabs(Freq ~ Sat + Infl + Type + Cont, data = h)
scenario("housing", hx, list(c(2, 3, 4), c(1, 2), c(1, 3), c(1, 4)))
# MASS::housing as cases with a count, factors as codes 1..k.
write.csv(data.frame(sat = as.integer(h$Sat), infl = as.integer(h$Infl),
                     type = as.integer(h$Type), cont = as.integer(h$Cont), freq = h$Freq),
          "tests/data/loglinear/housing.csv", row.names = FALSE)
