# Reference figures of the LOGLINEAR listing cases (tests/cases/loglinear_*.vlk): Poisson
# glm fits with the coding matrices those commands ask for, on the CSV files that
# tests/r/export_datasets.R writes. Prints, per design, G2, X2, df and their p, then each
# estimate with its SE, Z and 95% bounds, to tests/data/loglinear/listing_reference.txt. The
# bounds use 1.96 as the procedure holds it, in single precision (1.9600000381469727).
# Run from the repository root: Rscript tests/r/loglinear_listing.R
out <- file("tests/data/loglinear/listing_reference.txt", "w")
say <- function(...) cat(..., "\n", file = out, sep = "")
# Coding columns of a contrast with rows C (k-1 x k): the inverse of rbind(1/k, C) less its
# first column, as the procedure derives them.
basis <- function(C) solve(rbind(rep(1 / ncol(C), ncol(C)), C))[, -1, drop = FALSE]
deviation <- function(k) contr.sum(k)
simple <- function(k, ref) {
  C <- matrix(0, k - 1, k)
  others <- setdiff(1:k, ref)
  for (j in 1:(k - 1)) { C[j, others[j]] <- 1; C[j, ref] <- -1 }
  basis(C)
}
polynomial <- function(k) contr.poly(k)
# Design columns of the effects (lists of factor names) with the last factor fastest within
# an interaction, as the procedure orders them.
design <- function(d, effects, codings) {
  cols <- list()
  for (e in effects) {
    sets <- lapply(e, function(f) seq_len(ncol(codings[[f]])))
    grid <- rev(expand.grid(rev(sets)))
    for (g in seq_len(nrow(grid))) {
      v <- rep(1, nrow(d))
      for (j in seq_along(e)) v <- v * codings[[e[j]]][d[[e[j]]], grid[g, j]]
      cols[[length(cols) + 1]] <- v
    }
  }
  do.call(cbind, cols)
}
z95 <- 1.9600000381469727
report <- function(title, d, effects, codings, by = NULL, keep = rep(TRUE, nrow(d))) {
  X <- design(d, effects, codings)[keep, , drop = FALSE]
  y <- d$Freq[keep]
  fit <- if (is.null(by)) {
    glm(y ~ X, family = poisson, control = glm.control(epsilon = 1e-12, maxit = 100))
  } else {
    pop <- interaction(d[keep, by], drop = TRUE)
    glm(y ~ pop + X, family = poisson, control = glm.control(epsilon = 1e-12, maxit = 100))
  }
  mu <- fitted(fit)
  g2 <- 2 * sum(ifelse(y > 0, y * log(y / mu), 0))
  x2 <- sum((y - mu)^2 / mu)
  df <- fit$df.residual
  say(title)
  say(sprintf("  G2 %.5f  X2 %.5f  DF %d  P %.3f %.3f", g2, x2, df,
              pchisq(g2, df, lower.tail = FALSE), pchisq(x2, df, lower.tail = FALSE)))
  s <- summary(fit)$coefficients
  s <- s[grep("^X", rownames(s)), , drop = FALSE]
  for (i in seq_len(nrow(s)))
    say(sprintf("  %3d  %.9f  %.5f  %.5f  %.5f  %.5f", i, s[i, 1], s[i, 2], s[i, 3],
                s[i, 1] - z95 * s[i, 2], s[i, 1] + z95 * s[i, 2]))
}

ucb <- read.csv("examples/ucbadmissions.csv")
dev <- list(admit = deviation(2), gender = deviation(2), dept = deviation(6))
report("UCB logit: admit, admit BY dept", ucb, list("admit", c("admit", "dept")), dev,
       by = c("gender", "dept"))
report("UCB logit: admit, admit BY gender, admit BY dept", ucb,
       list("admit", c("admit", "gender"), c("admit", "dept")), dev, by = c("gender", "dept"))

he <- read.csv("tests/data/loglinear/haireye.csv")
dev <- list(hair = deviation(4), eye = deviation(4), sex = deviation(2))
report("HairEyeColor: hair eye sex", he, list("hair", "eye", "sex"), dev)
cod <- list(hair = polynomial(4), eye = simple(4, 1), sex = deviation(2))
report("HairEyeColor: hair eye sex hair BY eye, hair POLYNOMIAL, eye SIMPLE(1)", he,
       list("hair", "eye", "sex", c("hair", "eye")), cod)

occ <- read.csv("tests/data/loglinear/occstatus.csv")
dev <- list(origin = deviation(8), dest = deviation(8))
report("occupationalStatus quasi-independence (diagonal structural zeros)", occ,
       list("origin", "dest"), dev, keep = occ$origin != occ$dest)
close(out)
