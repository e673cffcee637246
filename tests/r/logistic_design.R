# MASS::birthwt as CSV, and the design matrix R builds for
#   low ~ lwt + age + race + smoke + age:smoke + race:smoke
# with race coded by contr.sum (DEVIATION against the last category), in the column order of the
# logistic design: constant, main effects that are factors of no interaction, main effects that
# are factors, interactions. Run from the repository root:  Rscript tests/r/logistic_design.R
library(MASS)
out <- "tests/data/logistic"
dir.create(out, showWarnings = FALSE, recursive = TRUE)
write.csv(birthwt, file.path(out, "birthwt.csv"), row.names = FALSE)
d <- birthwt
d$race <- factor(d$race)
contrasts(d$race) <- contr.sum(3)
X <- model.matrix(~ lwt + age + race + smoke + age:smoke + race:smoke, data = d)
X <- X[, c("(Intercept)", "lwt", "age", "race1", "race2", "smoke", "age:smoke", "race1:smoke",
           "race2:smoke")]
colnames(X) <- paste0("x", seq_len(ncol(X)))
write.csv(X, file.path(out, "design_birthwt.csv"), row.names = FALSE)

# The start model's log likelihood (a constant only) over all cases, over the cases with
# ftv < 2, and over the cases weighted by ftv + 1; and without a constant.
ll0 <- function(y, w = rep(1, length(y))) {
  as.numeric(logLik(glm(y ~ 1, family = binomial, weights = w)))
}
keys <- c(all = ll0(birthwt$low), selected = ll0(birthwt$low[birthwt$ftv < 2]),
          weighted = sum((birthwt$ftv + 1) * ifelse(birthwt$low == 1,
                         log(weighted.mean(birthwt$low, birthwt$ftv + 1)),
                         log(1 - weighted.mean(birthwt$low, birthwt$ftv + 1)))),
          noconstant = nrow(birthwt) * log(0.5), weighttotal = sum(birthwt$ftv + 1),
          selectedtotal = sum(birthwt$ftv < 2))
write.csv(data.frame(key = names(keys), value = sprintf("%.17g", keys)),
          file.path(out, "start_birthwt.csv"), row.names = FALSE, quote = FALSE)

# The fit of that design (interactions included): its estimates and covariance, and per case
# PRED, LEVER and the DfBeta of each parameter in the design's column order.
fit <- glm.fit(X, birthwt$low, family = binomial(),
               control = glm.control(epsilon = 1e-14, maxit = 50))
M <- summary.glm(structure(fit, class = c("glm", "lm")))$cov.unscaled
b <- fit$coefficients
p <- drop(1 / (1 + exp(-X %*% b)))
h <- (p * (1 - p)) * rowSums((X %*% M) * X)
dfb <- (X %*% M) * ((birthwt$low - p) / (1 - h))
g17 <- function(frame) {
  frame[] <- lapply(frame, function(col) sprintf("%.17g", col))
  frame
}
write.csv(g17(data.frame(b = b, M)), file.path(out, "design_birthwt_fit.csv"),
          row.names = FALSE, quote = FALSE)
write.csv(g17(data.frame(pred = p, lever = h, dfb)), file.path(out, "design_birthwt_casewise.csv"),
          row.names = FALSE, quote = FALSE)
