# Reference points of the LOGLINEAR residual and normal plots (loglinear/tests/
# report_plots_test.cpp): per cell in table order (last factor fastest) the observed and
# fitted counts and the adjusted residual (rstandard, type "pearson", of a poisson glm); then
# the normal-plot points: the adjusted residuals in ascending order, their expected normal
# values qnorm(ppoints(m, a = 1/3)) = qnorm((3i - 1) / (3m + 1)) and the detrended values
# score - (r - mean) / sd, sd with divisor m. Cells of cell weight 0 (structural zeros) have
# no fitted count: they enter the residual plots with residual 0 and are left out of the
# normal plots.
# Run from the repository root: Rscript tests/r/loglinear_plots.R
out <- "tests/data/loglinear"
scenario <- function(name, d, formula, keep = rep(TRUE, nrow(d))) {
  fit <- glm(formula, family = poisson, data = d[keep, ],
             control = glm.control(epsilon = 1e-12, maxit = 100))
  fitted <- rep(0, nrow(d)); fitted[keep] <- fitted(fit)
  adj <- rep(0, nrow(d)); adj[keep] <- rstandard(fit, type = "pearson")
  write.csv(data.frame(obs = d$Freq, fitted = fitted, adjres = adj),
            file.path(out, paste0("plots_", name, "_cells.csv")), row.names = FALSE)
  r <- sort(adj[keep]); m <- length(r)
  score <- qnorm(ppoints(m, a = 1 / 3))
  sd <- sqrt(mean((r - mean(r))^2))
  write.csv(data.frame(resid = r, score = score, detrended = score - (r - mean(r)) / sd,
                       mean = mean(r), sd = sd),
            file.path(out, paste0("plots_", name, "_normal.csv")), row.names = FALSE)
}
# HairEyeColor summed over sex, hair x eye independence.
he <- as.data.frame(margin.table(HairEyeColor, c(1, 2)))
he <- he[order(he$Hair, he$Eye), ]
scenario("haireye", he, Freq ~ Hair + Eye)
# occupationalStatus, quasi-independence: the diagonal cells are structural zeros.
oc <- as.data.frame(occupationalStatus)
oc <- oc[order(oc$origin, oc$destination), ]
scenario("occ_quasi", oc, Freq ~ origin + destination,
         keep = as.integer(oc$origin) != as.integer(oc$destination))
