# Casewise statistics of a weighted fit with string variables: as.data.frame(UCBAdmissions),
# 24 rows weighted by Freq, Admit on Gender and Dept. Categories keep their order of first
# appearance (Admit: Admitted coded 0; Gender: Male, Female; Dept: A..F), coded by contr.sum.
# The statistics are those of one case: with frequency weights w, R's hat values are w times
# the leverage, its Pearson and deviance residuals sqrt(w) times ZRESID and DEV.
# glm's hat values and covariance come from the weights of its last iteration, one step behind
# its final estimates; the information matrix is therefore formed again at the estimates, and
# the leverage from it (it agrees with hatvalues / Freq to about 1e-6).
# Run from the repository root:  Rscript tests/r/logistic_casewise_weighted.R
out <- "tests/data/logistic"
d <- as.data.frame(UCBAdmissions)
d[] <- lapply(d, function(col) if (is.factor(col)) as.character(col) else col)
write.csv(d, file.path(out, "ucb.csv"), row.names = FALSE)
g <- d
g$Gender <- factor(g$Gender, levels = unique(g$Gender))
g$Dept <- factor(g$Dept, levels = unique(g$Dept))
contrasts(g$Gender) <- contr.sum(2)
contrasts(g$Dept) <- contr.sum(6)
y <- as.numeric(g$Admit == "Rejected")
fit <- glm(y ~ Gender + Dept, family = binomial, data = g, weights = Freq,
           control = glm.control(epsilon = 1e-14, maxit = 50))
X <- model.matrix(fit)
w <- g$Freq
p <- fitted(fit)
M <- solve(crossprod(X, X * (w * p * (1 - p))))
h <- p * (1 - p) * rowSums((X %*% M) * X)
stopifnot(max(abs(h - hatvalues(fit) / w)) < 1e-6)
dev <- residuals(fit, "deviance") / sqrt(w)
z <- residuals(fit, "pearson") / sqrt(w)
dfb <- (X %*% M) * ((y - p) / (1 - h))
g17 <- function(frame) {
  frame[] <- lapply(frame, function(col) sprintf("%.17g", col))
  frame
}
write.csv(g17(data.frame(b = coef(fit), M)), file.path(out, "ucb_fit.csv"),
          row.names = FALSE, quote = FALSE)
write.csv(g17(data.frame(pred = p, resid = y - p, sresid = dev / sqrt(1 - h), lever = h,
                         cook = z^2 * h / (1 - h), zresid = z, dev = dev,
                         lresid = residuals(fit, "working"), dfb)),
          file.path(out, "ucb_casewise.csv"), row.names = FALSE, quote = FALSE)
