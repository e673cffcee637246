# Reference figures of tests/cases/loglinear_fit_guards.vlk (fits that must not be shown as
# converged when they are not) and tests/cases/loglinear_exact_cells.vlk (adjusted residuals of
# cells the fit reproduces exactly), written to tests/data/loglinear/fit_guards_reference.txt.
# Poisson glm fits with sum-to-zero codings, cell weights as offset log(weight), structural
# zeros left out.
# Run from the repository root: Rscript tests/r/loglinear_fit_guards.R
out <- file("tests/data/loglinear/fit_guards_reference.txt", "w")
say <- function(...) cat(..., "\n", file = out, sep = "")
options(contrasts = c("contr.sum", "contr.poly"))
ctl <- glm.control(epsilon = 1e-14, maxit = 200)
cells <- function(n) data.frame(a = factor(c(1, 1, 2, 2, 3, 3)), b = factor(c(1, 2, 1, 2, 1, 2)),
                                n = n)

# a(1,2) BY b(1,2), DESIGN a, on counts 5 3 4 6: b's populations fixed, a the effect. ITERATE
# as large as a 32-bit count changes nothing: the fit stops when it converges.
d <- data.frame(a = factor(c(1, 1, 2, 2)), b = factor(c(1, 2, 1, 2)), n = c(5, 3, 4, 6))
fit <- glm(n ~ b + a, poisson, d, control = ctl)
say("2 x 2 a BY b, counts 5 3 4 6: a")
say(sprintf("  G2 %.5f  X2 %.5f  DF %d", deviance(fit), sum(residuals(fit, "pearson")^2),
            df.residual(fit)))

# 3 x 2 a b, counts 50 12 8 3 10 2, cell weights -1 1 1 1E300 1 1: cell (1,1) is a structural
# zero; 5 free cells, 4 parameters. The maximum keeps the margins: m12 = 12, m21 + m22 = 11,
# m31 + m32 = 12, m21 + m31 = 18, m22 + m32 = 5, with the odds ratio of rows 2 and 3 fixed by
# the weights, m21 m32 / (m22 m31) = 1E-300. So m21 = 6 + d, m32 = d with d(6 + d) =
# 1E-300 (5 - d)(12 - d), which uniroot solves on the log scale (d = 1E-299): glm itself cannot
# get there, as its working weights underflow.
f <- function(ld) { x <- 10^ld; log10(x * (6 + x)) - (-300 + log10((5 - x) * (12 - x))) }
dlog <- uniroot(f, c(-320, -280), tol = 1e-12)$root
dd <- 10^dlog
mu <- c(12, 6 + dd, 5 - dd, 12 - dd, dd)
o <- c(12, 8, 3, 10, 2)
say("3 x 2 a b, counts 50 12 8 3 10 2, cell weights -1 1 1 1E300 1 1")
say(sprintf("  free cells 5, parameters 4, DF %d", 5 - 4))
say(sprintf("  expected (1,2) %.4f (2,1) %.4f (2,2) %.4f (3,1) %.4f (3,2) %.4E", mu[1], mu[2], mu[3],
            mu[4], mu[5]))
say(sprintf("  G2 %.4f", 2 * sum(o * log(o / mu))))
say(sprintf("  the fitted count of (3,2) over the count of the table: %.3E (epsilon %.3E)",
            mu[5] / sum(o), .Machine$double.eps))

# 3 x 2 a b, counts 98765432 20 30 4 5 7, cell weights 1 0 1 1 1 1: row 1 keeps one free cell,
# (1,1), which the fit reproduces exactly (hat value 1, so its adjusted residual is 0/0; R
# takes a hat value within 10 epsilon of 1 as 1 and gives NaN).
d <- subset(cells(c(98765432, 20, 30, 4, 5, 7)), !(a == 1 & b == 2))
rownames(d) <- sprintf("(%s,%s)", d$a, d$b)
fit <- glm(n ~ a + b, poisson, d, control = ctl)
h <- hatvalues(fit)
say("3 x 2 a b, counts 98765432 20 30 4 5 7, cell weights 1 0 1 1 1 1")
say(sprintf("  G2 %.5f  X2 %.5f  DF %d", deviance(fit), sum(residuals(fit, "pearson")^2),
            df.residual(fit)))
e <- fitted(fit); r <- d$n - e
for (i in seq_along(e))
  say(sprintf("    cell %s  exp %.2f  resid %.4f  std %.4f  1 - hat %.3E  adj %.4f", names(e)[i],
              e[i], r[i], r[i] / sqrt(e[i]), 1 - h[i], rstandard(fit, type = "pearson")[i]))

# 3 x 2 a b, counts 10 20 30 0 5 7, cell weights 1 0 0 1 0 0: two free cells, (1,1) of 10 and
# (2,2) of 0. The maximum has m11 = 10, m22 = 0: the estimates have no finite maximum.
d <- subset(cells(c(10, 20, 30, 0, 5, 7)), (a == 1 & b == 1) | (a == 2 & b == 2))
fit <- suppressWarnings(glm(n ~ a + b, poisson, d, control = glm.control(maxit = 20)))
say("3 x 2 a b, counts 10 20 30 0 5 7, cell weights 1 0 0 1 0 0")
say(sprintf("  fitted (1,1) %.4f (2,2) %.3E; 1 - hat of (1,1) %.3E", fitted(fit)[1], fitted(fit)[2],
            1 - hatvalues(fit)[1]))
close(out)
