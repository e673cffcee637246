# Reference values of the logistic casewise statistics on MASS::birthwt.
# The model low ~ age + lwt + race + smoke + ptl + ht + ui (race coded by contr.sum, the
# DEVIATION coding with the last category as reference) is fitted on the cases with ftv < 2
# (the "selected" cases); every case of the file is then scored at that fit.
#   in the fit:  R's own hatvalues, rstandard (deviance, dispersion 1), residuals of each type;
#                COOK = pearson^2 * h / (1 - h); DFBETA = (X %*% vcov) * (y - p) / (1 - h)
#   outside it:  h = v q / (1 + v q) with q = x' vcov x (the leverage the case would have if it
#                were added to the fit); no SRESID.
# Run from the repository root:  Rscript tests/r/logistic_casewise.R
library(MASS)
d <- birthwt
d$race <- factor(d$race)
contrasts(d$race) <- contr.sum(3)
sel <- d$ftv < 2
fit <- glm(low ~ age + lwt + race + smoke + ptl + ht + ui, family = binomial, data = d,
           subset = sel, control = glm.control(epsilon = 1e-14, maxit = 50))
b <- coef(fit)
M <- vcov(fit)
X <- model.matrix(~ age + lwt + race + smoke + ptl + ht + ui, data = d)
y <- d$low
eta <- drop(X %*% b)
p <- 1 / (1 + exp(-eta))
v <- p * (1 - p)
q <- rowSums((X %*% M) * X)
h <- ifelse(sel, v * q, v * q / (1 + v * q))
h[sel] <- hatvalues(fit)
resid <- y - p
z <- resid / sqrt(v)
dev <- sign(resid) * sqrt(-2 * ifelse(y == 1, log(p), log(1 - p)))
dev[sel] <- residuals(fit, "deviance")
z[sel] <- residuals(fit, "pearson")
sres <- rep(NA, nrow(d))
sres[sel] <- rstandard(fit)
lres <- resid / v
lres[sel] <- residuals(fit, "working")
cook <- z^2 * h / (1 - h)
dfb <- (X %*% M) * (resid / (1 - h))
colnames(dfb) <- paste0("dfb", seq_len(ncol(X)))
colnames(X) <- paste0("x", seq_len(ncol(X)))
out <- data.frame(selected = as.integer(sel), y = y, X, pred = p,
                  pgroup = as.integer(p >= 0.5), resid = resid, sresid = sres, lever = h,
                  cook = cook, zresid = z, dev = dev, lresid = lres, dfb)
g17 <- function(frame) {
  frame[] <- lapply(frame, function(col) ifelse(is.na(col), "", sprintf("%.17g", col)))
  frame
}
write.csv(g17(out), "tests/data/logistic/casewise_birthwt.csv", row.names = FALSE,
          quote = FALSE)
# One line per parameter: its estimate, then its row of the covariance matrix.
write.csv(g17(data.frame(b = b, M, check.names = FALSE)),
          "tests/data/logistic/casewise_birthwt_fit.csv", row.names = FALSE, quote = FALSE)
