# Expected values for the numeric kernels, contrast builders and probabilities.
# Run from the repository root:  Rscript tests/r/kernels.R
# Writes tests/data/kernels/*.txt: one record per line, "name v1 v2 ...", matrices
# column by column, numbers printed with 17 significant digits.
suppressMessages(library(MASS))
out_dir <- "tests/data/kernels"
dir.create(out_dir, recursive = TRUE, showWarnings = FALSE)

writer <- function(file) {
  path <- file.path(out_dir, file)
  cat("", file = path)
  function(name, values) {
    cat(name, sprintf("%.17g", as.vector(values)), "\n", file = path, append = TRUE)
  }
}

# ---- Contrast builders ------------------------------------------------------------------
put <- writer("contrasts.txt")
metrics <- list(`2` = c(1, 3), `3` = c(1, 2, 4), `5` = c(0, 1, 3, 7, 8))
special <- list(
  `2` = matrix(c(1, -1), 1, 2, byrow = TRUE),
  `3` = matrix(c(1, -1, 0,
                 2, 1, -3), 2, 3, byrow = TRUE),
  `5` = matrix(c(1, 0, 0, 0, -1,
                 0, 2, -1, -1, 0,
                 1, 1, 1, -3, 0,
                 0.5, -0.5, 0, 0, 0), 4, 5, byrow = TRUE))
for (k in c(2, 3, 5)) {
  for (r in unique(c(1, (k + 1) %/% 2, k))) {
    tr <- contr.treatment(k, base = r)
    dev <- tr; dev[r, ] <- -1
    put(sprintf("dev_%d_%d", k, r), dev)
    put(sprintf("smp_%d_%d", k, r), tr - 1 / k)
    put(sprintf("ind_%d_%d", k, r), tr)
  }
  dif <- sweep(contr.helmert(k), 2, 2:k, "/")
  put(sprintf("dif_%d", k), dif)
  put(sprintf("hel_%d", k), dif[k:1, (k - 1):1, drop = FALSE])
  put(sprintf("rpt_%d", k), -contr.sdif(k))
  m <- metrics[[as.character(k)]]
  put(sprintf("polmetric_%d", k), m)
  put(sprintf("pol_%d", k), contr.poly(k, scores = m))
  put(sprintf("poleven_%d", k), contr.poly(k))
  L <- special[[as.character(k)]]
  put(sprintf("speL_%d", k), L)  # (k-1) x k, column by column
  put(sprintf("spe_%d", k), solve(rbind(rep(1 / k, k), L))[, -1])
}

# ---- Matrix kernels ---------------------------------------------------------------------
put <- writer("matrices.txt")
A <- matrix(c(4, 2, 0.6, 1,
              2, 5, 1.5, 0.3,
              0.6, 1.5, 3, 0.7,
              1, 0.3, 0.7, 2), 4, 4)
put("A", A)
put("Ainv", solve(A))
# Sweep of A on pivots 1, 2: +inverse of the swept block, Schur complement of the rest,
# and the regression coefficients of columns 3, 4 on columns 1, 2.
s <- 1:2; u <- 3:4
put("A_sw12_inv", solve(A[s, s]))
put("A_sw12_schur", A[u, u] - A[u, s] %*% solve(A[s, s]) %*% A[s, u])
put("A_sw12_coef", solve(A[s, s]) %*% A[s, u])
s <- 3:4; u <- 1:2
put("A_sw34_inv", solve(A[s, s]))
put("A_sw34_schur", A[u, u] - A[u, s] %*% solve(A[s, s]) %*% A[s, u])
put("A_sw34_coef", solve(A[s, s]) %*% A[s, u])
# Column 2 aliased (its diagonal set to 0): the others are inverted without it.
put("A_without2_inv", solve(A[c(1, 3, 4), c(1, 3, 4)]))
# Conditional coefficients of the bordered reverse sweep: V = A^-1, beta; removing column c.
beta <- c(0.5, -1.2, 0.8, 2.0)
V <- solve(A); cset <- c(2); rest <- c(1, 3, 4)
put("beta", beta)
put("cond_coef_c2", beta[rest] - V[rest, cset, drop = FALSE] %*% solve(V[cset, cset, drop = FALSE]) %*% beta[cset])
# A singular positive semi-definite matrix (rank 2) and a score in its column space.
B <- matrix(c(1, 2, 0, -1,
              0.5, -1, 3, 2), 4, 2)
S <- B %*% t(B)
z <- c(0.3, -0.7, 1.1, 0.4)
us <- as.vector(S %*% z)
put("S", S)
put("us", us)
put("us_G_us", t(us) %*% ginv(S) %*% us)
# Products, quadratic forms, correlations, a solve.
P <- matrix(c(1, -2, 0.5, 3, 1, 2), 3, 2)
Q <- matrix(c(2, 0, -1, 1, 0.5, 4, -3, 1), 2, 4)
put("P", P); put("Q", Q); put("PQ", P %*% Q)
put("A3", A[1:3, 1:3])
put("PtA3P", t(P) %*% A[1:3, 1:3] %*% P)
put("corA", cov2cor(A))
rhs <- c(1, -2, 0.5, 3)
put("rhs", rhs)
put("Asolve", solve(A, rhs))

# ---- Redundancy sweep over weighted design moments --------------------------------------
put <- writer("design.txt")
x1 <- c(1.2, 3.4, 2.2, 5.1, 0.3, 4.4, 2.9, 3.3)
x2 <- c(10, 12, 9, 15, 11, 14, 13, 8)
x3 <- x1 + 2 * x2  # exactly dependent on x1 and x2
x4 <- 1e6 + c(0.11, -0.3, 0.52, 0.07, -0.21, 0.4, -0.05, 0.13)  # large mean, small spread
w <- c(1, 2, 0.5, 1, 3, 1.5, 1, 2)
X <- cbind(1, x1, x2, x3, x4)
put("X", X)
put("w", w)
m <- colSums(w * X) / sum(w)
put("means", m)
Xc <- sweep(X, 2, m)
put("cross", crossprod(sqrt(w) * Xc))
put("x3_on_1_x1_x2", coef(lm(x3 ~ x1 + x2, weights = w)))
put("x2_on_1_x1", coef(lm(x2 ~ x1, weights = w)))
put("x2_on_1_x1_1mR2", 1 - summary(lm(x2 ~ x1, weights = w))$r.squared)
put("x4_on_1_x1", coef(lm(x4 ~ x1, weights = w)))
put("x4_on_1_x1_1mR2", 1 - summary(lm(x4 ~ x1, weights = w))$r.squared)
put("x2_on_x1_noconst", coef(lm(x2 ~ 0 + x1, weights = w)))
put("x2_on_x1_noconst_1mR2", 1 - summary(lm(x2 ~ 0 + x1, weights = w))$r.squared)

# ---- Probabilities ----------------------------------------------------------------------
put <- writer("prob.txt")
chi <- rbind(c(0.5, 1), c(3.84, 1), c(1, 2), c(7.5, 3), c(20, 10), c(0.01, 5),
             c(100, 4), c(150, 1), c(190, 1), c(2500, 30))
for (i in seq_len(nrow(chi))) {
  put(sprintf("sigchi_%d", i), c(chi[i, 1], chi[i, 2], pchisq(chi[i, 1], chi[i, 2], lower.tail = FALSE)))
}
for (p in c(1e-10, 0.001, 0.025, 0.05, 0.3, 0.5, 0.8, 0.975, 0.999999)) {
  put(sprintf("cnper_%g", p), c(p, qnorm(p)))
}
prb <- rbind(c(2.5, 3.7), c(10, 9.25), c(0.3, 0.5), c(50, 48.6), c(1e-3, 1))
for (i in seq_len(nrow(prb))) {
  put(sprintf("prbchi_%d", i), c(prb[i, 1], prb[i, 2], pchisq(prb[i, 1], prb[i, 2])))
}
# Edge: a positive chi-square on 0 df has upper-tail probability 0.
put("sigchi_df0", c(3, 0, pchisq(3, 0, lower.tail = FALSE)))
