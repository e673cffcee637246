# Reference fits for the LOGLINEAR Newton-Raphson: each scenario's design matrix (coding
# matrices derived as in loglinear_codings.R, products over the factors with the last factor
# fastest), fitted with glm(family = poisson) -- population terms for logit models, the log
# cell weight as offset with structural zeros left out. Writes per scenario
#   <name>_cells.csv  (table order: obs, weight, fitted, adjusted residual, gresid coefficients
#                      g1, g2, then the design columns x1..xn)
#   <name>_params.csv (estimate, SE, covariance row)
#   <name>_stats.csv  (ncellx, ncellby, G2, X2, df, gresid Z of g1 and g2)
#   <name>_dispersion.csv (logit models: entropy and concentration, total, residual and
#                      model, their ratios and the total df, from the fitted counts)
# Run from the repository root: Rscript tests/r/loglinear_fit.R
out <- "tests/data/loglinear"
coding <- function(kind, k) {
  inv <- function(C) solve(rbind(rep(1 / k, k), C))
  C <- matrix(0, k - 1, k)
  for (j in 1:(k - 1)) {
    if (kind == "SIMPLE") { C[j, j] <- 1; C[j, k] <- -1 }
    if (kind == "REPEATED") { C[j, j] <- 1; C[j, j + 1] <- -1 }
    if (kind == "HELMERT") { C[j, j] <- 1; C[j, (j + 1):k] <- -1 / (k - j) }
  }
  switch(kind, DEVIATION = cbind(1, contr.sum(k)), POLYNOMIAL = cbind(1, contr.poly(k)), inv(C))
}
# levels: data frame of the cells' factor levels (table order); effects: list of factor-index
# vectors; codings: one matrix per factor.
design <- function(levels, effects, codings) {
  cols <- list()
  for (e in effects) {
    sets <- lapply(e, function(f) 2:ncol(codings[[f]]))
    grid <- rev(expand.grid(rev(sets)))  # last factor fastest
    for (g in seq_len(nrow(grid))) {
      v <- rep(1, nrow(levels))
      for (j in seq_along(e)) v <- v * codings[[e[j]]][levels[[e[j]]], grid[g, j]]
      cols[[length(cols) + 1]] <- v
    }
  }
  do.call(cbind, cols)
}
cells_of <- function(tab) {
  d <- as.data.frame(tab, stringsAsFactors = FALSE)
  dims <- dim(tab)
  grid <- rev(expand.grid(lapply(rev(dims), seq_len)))  # table order: last factor fastest
  counts <- tab[as.matrix(grid)]
  list(levels = grid, obs = as.numeric(counts))
}
scenario <- function(name, tab, effects, kinds, nby = 0, weight = NULL, covariate = NULL,
                     g1 = NULL) {
  cl <- cells_of(tab)
  k <- dim(tab)
  codings <- lapply(seq_along(k), function(f) coding(kinds[f], k[f]))
  X <- design(cl$levels, effects, codings)
  if (!is.null(covariate)) X <- cbind(X, covariate)
  n <- length(cl$obs)
  w <- if (is.null(weight)) rep(1, n) else weight
  nf <- length(k)
  pop <- if (nby > 0) interaction(cl$levels[(nf - nby + 1):nf], drop = TRUE) else factor(rep(1, n))
  keep <- w > 1e-8
  df <- data.frame(y = cl$obs, pop = pop, lw = log(pmax(w, 1e-300)))
  Xk <- X[keep, , drop = FALSE]
  if (nby > 0) {
    fit <- glm(y ~ pop + Xk, family = poisson, data = df[keep, ], offset = lw,
               control = glm.control(epsilon = 1e-12, maxit = 100))
  } else {
    fit <- glm(y ~ Xk, family = poisson, data = df[keep, ], offset = lw,
               control = glm.control(epsilon = 1e-12, maxit = 100))
  }
  p <- ncol(X)
  est <- tail(coef(fit), p)
  V <- vcov(fit)[tail(seq_along(coef(fit)), p), tail(seq_along(coef(fit)), p)]
  fitted <- rep(0, n); fitted[keep] <- fitted(fit)
  adj <- rep(0, n); adj[keep] <- rstandard(fit, type = "pearson")
  o <- cl$obs; m <- fitted
  G2 <- 2 * sum(ifelse(o > 0 & m > 0, o * log(o / m), 0))
  X2 <- sum(ifelse(m > 0, (o - m)^2 / m, 0))
  # Generalized residuals: Var(c'(o - m)) = c'(M - M Xf (Xf' M Xf)^-1 Xf' M) c.
  Xf <- model.matrix(fit)
  M <- diag(fitted(fit))
  Vr <- M - M %*% Xf %*% solve(t(Xf) %*% M %*% Xf) %*% t(Xf) %*% M
  g2 <- as.numeric(seq_len(n) == 2)
  if (is.null(g1)) g1 <- round(sin(1.7 * seq_len(n)), 3)
  gz <- sapply(list(g1, g2), function(g) {
    gk <- g[keep]; sum(gk * (o[keep] - m[keep])) / sqrt(drop(t(gk) %*% Vr %*% gk))
  })
  write.csv(data.frame(obs = o, weight = w, fitted = fitted, adjres = adj, g1 = g1, g2 = g2,
                       X = X), file.path(out, paste0(name, "_cells.csv")), row.names = FALSE)
  write.csv(data.frame(est = est, se = sqrt(diag(V)), cov = V),
            file.path(out, paste0(name, "_params.csv")), row.names = FALSE)
  ncellx <- n / (if (nby > 0) nlevels(pop) else 1)
  if (nby > 0) {
    N <- sum(o[keep])
    resp <- interaction(cl$levels[seq_len(nf - nby)], drop = TRUE)
    pj <- tapply(m, resp, sum) / N
    Tp <- tapply(m, pop, sum)[as.integer(pop)]
    H <- -N * sum(ifelse(pj > 0, pj * log(pj), 0))
    C <- N * (1 - sum(pj^2))
    Hr <- -sum(ifelse(m > 0, m * log(m / Tp), 0))
    Cr <- N - sum(m^2 / Tp)
    write.csv(data.frame(N = N, H = H, Hr = Hr, Hm = H - Hr, C = C, Cr = Cr, Cm = C - Cr,
                         entropy = (H - Hr) / H, concentration = (C - Cr) / C,
                         df = trunc((ncellx - 1) * (N - 1))),
              file.path(out, paste0(name, "_dispersion.csv")), row.names = FALSE)
  }
  write.csv(data.frame(ncellx = ncellx, ncellby = n / ncellx, G2 = G2, X2 = X2,
                       df = fit$df.residual, gz1 = gz[1], gz2 = gz[2]),
            file.path(out, paste0(name, "_stats.csv")), row.names = FALSE)
}
ucb <- UCBAdmissions  # Admit x Gender x Dept
scenario("ucb_logit", ucb, list(1, c(1, 3)), c("DEVIATION", "DEVIATION", "DEVIATION"), nby = 2)
scenario("ucb_logit_gender", ucb, list(1, c(1, 2), c(1, 3)), rep("DEVIATION", 3), nby = 2)
scenario("ucb_loglin", ucb, list(1, 2, 3, c(1, 3), c(2, 3)), c("DEVIATION", "SIMPLE", "HELMERT"))
he <- margin.table(HairEyeColor, c(1, 2))
scores <- cells_of(he)$levels
scenario("hair_linlin", he, list(1, 2), c("POLYNOMIAL", "REPEATED"),
         covariate = scores[[1]] * scores[[2]])
occ <- occupationalStatus
w <- as.numeric(cells_of(occ)$levels[[1]] != cells_of(occ)$levels[[2]])
scenario("occ_quasi", occ, list(1, 2), c("DEVIATION", "DEVIATION"), weight = w)
# The UCBAdmissions cells as cases with level codes and the count, for listing cases that
# weight each cell by its count.
ucbcases <- as.data.frame(ucb)
write.csv(data.frame(admit = as.integer(ucbcases$Admit), gender = as.integer(ucbcases$Gender),
                     dept = as.integer(ucbcases$Dept), freq = ucbcases$Freq),
          file.path(out, "ucb_counts.csv"), row.names = FALSE)
