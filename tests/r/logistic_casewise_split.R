# Casewise statistics across split groups: MASS::birthwt split by ui, low on age, lwt, rc and
# smoke, where rc is race with category 3 folded into 2 in the ui = 1 group, so that the second
# group's final model has one coding column of rc where the first has two. Each group is
# fitted on its own (contr.sum: the DEVIATION coding against the last category present).
# Writes per case its group, the nine statistics and the six DfBeta variables of the union of
# the groups' parameters (constant, age, lwt, rc(1), rc(2), smoke; rc(2) missing in group 2),
# and per group its estimates and covariance matrix.
# Run from the repository root:  Rscript tests/r/logistic_casewise_split.R
library(MASS)
out <- "tests/data/logistic"
d <- birthwt
d$rc <- ifelse(d$ui == 1 & d$race == 3, 2, d$race)
d <- d[order(d$ui, seq_len(nrow(d)), method = "radix"), ]
write.csv(d[, c("low", "age", "lwt", "rc", "smoke", "ui")],
          file.path(out, "split_birthwt.csv"), row.names = FALSE)
g17 <- function(frame) {
  frame[] <- lapply(frame, function(col) ifelse(is.na(col), "", sprintf("%.17g", col)))
  frame
}
cases <- list()
fits <- list()
for (g in 0:1) {
  s <- d[d$ui == g, ]
  s$rc <- factor(s$rc)
  contrasts(s$rc) <- contr.sum(nlevels(s$rc))
  fit <- glm(low ~ age + lwt + rc + smoke, family = binomial, data = s,
             control = glm.control(epsilon = 1e-14, maxit = 50))
  X <- model.matrix(fit)
  y <- s$low
  p <- fitted(fit)
  h <- hatvalues(fit)
  v <- p * (1 - p)
  M <- vcov(fit)
  dfb <- (X %*% M) * ((y - p) / (1 - h))
  full <- matrix(NA, nrow(s), 6)
  if (ncol(X) == 6) full[, 1:6] <- dfb else full[, c(1, 2, 3, 4, 6)] <- dfb
  cases[[g + 1]] <- data.frame(group = g + 1, pred = p, pgroup = as.integer(p >= 0.5),
                               resid = y - p, sresid = rstandard(fit), lever = h,
                               cook = residuals(fit, "pearson")^2 * h / (1 - h),
                               zresid = residuals(fit, "pearson"),
                               dev = residuals(fit, "deviance"),
                               lresid = residuals(fit, "working"), full)
  fits[[g + 1]] <- data.frame(group = g + 1, b = coef(fit), M, check.names = FALSE)
  names(fits[[g + 1]]) <- c("group", "b", paste0("m", seq_len(ncol(X))))
}
write.csv(g17(do.call(rbind, cases)), file.path(out, "split_casewise.csv"), row.names = FALSE,
          quote = FALSE)
f2 <- fits[[2]]
f2$m6 <- NA
write.csv(g17(rbind(fits[[1]], f2)), file.path(out, "split_fits.csv"), row.names = FALSE,
          quote = FALSE)
