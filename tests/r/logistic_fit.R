# Reference values for the logistic fitting tests (logistic/tests/estimation_*_test.cpp).
# Run from the repository root: Rscript tests/r/logistic_fit.R
# Writes tests/data/logistic/fit_<case>_data.csv (the design columns as the fit sees them:
# y coded 0/1, weight, case code, then the columns x1..xk of the split's full design without
# the constant) and tests/data/logistic/fit_<case>.csv (key,value).
# Every figure comes from glm(family = binomial): estimates and covariance from the converged
# fit, the iteration history from glm started at 0 and stopped after j iterations, score
# statistics from add1(test = "Rao") and anova(test = "Rao").
suppressMessages(library(MASS))
out <- "tests/data/logistic"
dir.create(out, showWarnings = FALSE, recursive = TRUE)
fmt <- function(x) trimws(formatC(x, digits = 17, format = "g"))
keys <- list()
put <- function(k, v) keys[[k]] <<- v
write_keys <- function(name) {
  d <- data.frame(key = names(keys), value = vapply(keys, fmt, ""))
  write.csv(d, file.path(out, paste0("fit_", name, ".csv")), row.names = FALSE, quote = FALSE)
  keys <<- list()
}
write_data <- function(name, y, w, code, x) {
  d <- data.frame(y = y, w = w, code = code, x)
  write.csv(d, file.path(out, paste0("fit_", name, "_data.csv")), row.names = FALSE)
}
f4 <- function(p) readBin(writeBin(p, raw(), size = 4), "double", n = length(p), size = 4)

# The figures of one converged fit f (design X with the constant first when it has one),
# measured against the reference log likelihood llref; cols: list of the model terms' columns.
fit_keys <- function(f, X, y, w, llref, llparent, cols) {
  b <- coef(f); V <- vcov(f); p <- fitted(f)
  ll <- as.numeric(logLik(f))
  put("ll", ll)
  for (i in seq_along(b)) {
    wald <- b[i]^2 / V[i, i]
    put(paste0("b", i), b[i]); put(paste0("se", i), sqrt(V[i, i])); put(paste0("wald", i), wald)
    put(paste0("sig", i), f4(pchisq(wald, 1, lower.tail = FALSE)))
    put(paste0("r", i), if (wald <= 2) 0 else sign(b[i]) * sqrt((wald - 2) / (-2 * llref)))
    for (j in seq_along(b)) put(paste0("cov", i, "_", j), V[i, j])
  }
  for (t in seq_along(cols)) {
    k <- cols[[t]]; bt <- b[k]
    wt <- as.numeric(t(bt) %*% solve(V[k, k, drop = FALSE], bt)); dt <- length(k)
    put(paste0("twald", t), wt); put(paste0("tsig", t), f4(pchisq(wt, dt, lower.tail = FALSE)))
    put(paste0("tr", t), if (wt <= 2 * dt) 0 else sqrt((wt - 2 * dt) / (-2 * llref)))
  }
  W <- sum(w); kk <- length(b)
  put("modelchi", 2 * (ll - llref)); put("improvchi", 2 * (ll - llparent))
  put("gof", sum(w * (y - p)^2 / (p * (1 - p))))
  put("lldf", W - kk)
  pred <- as.integer(p >= 0.5)
  for (r in 0:1) for (c in 0:1) put(paste0("class", r + 1 + 2 * c), sum(w[y == r & pred == c]))
}

# ---- birthwt: low on age, lwt, race (indicator, reference 3), smoke, ptl, ht, ui, ftv ----
d <- birthwt
race <- contr.treatment(3, base = 3)[d$race, ]
X <- cbind(age = d$age, lwt = d$lwt, race1 = race[, 1], race2 = race[, 2], smoke = d$smoke,
           ptl = d$ptl, ht = d$ht, ui = d$ui, ftv = d$ftv)
y <- d$low; w <- rep(1, nrow(d))
write_data("birthwt", y, w, rep(1, nrow(d)), X)
f0 <- glm(y ~ 1, binomial)
ll0 <- as.numeric(logLik(f0))
f <- glm(y ~ X, binomial, control = glm.control(epsilon = 1e-14, maxit = 100))
put("ll0", ll0)
fit_keys(f, cbind(1, X), y, w, ll0, ll0,
         list(2, 3, 4:5, 6, 7, 8, 9, 10))
# The iteration history: Newton-Raphson from 0 is IRLS from 0.
for (j in 1:4) {
  fj <- suppressWarnings(glm(y ~ X, binomial, start = rep(0, 10),
                             control = glm.control(epsilon = 1e-300, maxit = j)))
  put(paste0("hist", j, "_ll"), as.numeric(logLik(fj)))
  for (i in 1:10) put(paste0("hist", j, "_b", i), coef(fj)[i])
}
write_keys("birthwt")

# ---- birthwt, a model of age and lwt with race and smoke as candidates ----
Xm <- X[, c("age", "lwt")]
fm <- glm(y ~ Xm, binomial, control = glm.control(epsilon = 1e-14, maxit = 100))
fit_keys(fm, cbind(1, Xm), y, w, ll0, ll0, list(2, 3))
dd <- data.frame(y = y, X)
base <- glm(y ~ age + lwt, binomial, dd, control = glm.control(epsilon = 1e-14, maxit = 100))
a <- add1(base, ~ . + race1 + race2 + smoke, test = "Rao")
put("score_race1", a["race1", "Rao score"]); put("score_race2", a["race2", "Rao score"])
put("score_smoke", a["smoke", "Rao score"])
# The race term's two columns together.
withrace <- glm(y ~ age + lwt + race1 + race2, binomial, dd)
put("score_race", anova(base, withrace, test = "Rao")[2, "Rao"])
full <- glm(y ~ age + lwt + race1 + race2 + smoke, binomial, dd)
put("resid_chi", anova(base, full, test = "Rao")[2, "Rao"])
write_keys("birthwt_cands")

# ---- a weighted table without a constant: admissions by sex and department ----
u <- as.data.frame(UCBAdmissions)
yy <- as.integer(u$Admit == "Admitted"); ww <- u$Freq
male <- as.integer(u$Gender == "Male")
dept <- contr.sum(6)[as.integer(u$Dept), ]
Xu <- cbind(male = male, dept)
colnames(Xu) <- c("male", paste0("dept", 1:5))
write_data("ucb", yy, ww, rep(1, nrow(u)), Xu)
fu <- glm(yy ~ 0 + Xu, binomial, weights = ww, control = glm.control(epsilon = 1e-14, maxit = 100))
# Without a constant the start model has no parameter: ln L = W ln 0.5.
llu0 <- sum(ww) * log(0.5)
put("ll0", llu0)
fit_keys(fu, Xu, yy, ww, llu0, llu0, list(1, 2:6))
write_keys("ucb")

# ---- complete separation: y = (x > 5) ----
xs <- c(1, 2, 3, 4, 5, 6, 7, 8, 9, 10)
ys <- as.integer(xs > 5)
write_data("separated", ys, rep(1, 10), rep(1, 10), cbind(x = xs))

# ---- an aliased covariate: tot = ptl + ftv, entered after ptl and ftv, then lwt ----
Xt <- cbind(ptl = d$ptl, ftv = d$ftv, tot = d$ptl + d$ftv, lwt = d$lwt)
write_data("aliased", y, w, rep(1, nrow(d)), Xt)
dt <- data.frame(y = y, Xt)
stopifnot(is.na(coef(glm(y ~ ptl + ftv + tot + lwt, binomial, dt))["tot"]))  # R's alias
# The estimates without the alias, converged tightly (a tight epsilon also tightens glm's
# own alias tolerance, so the aliased column is left out by hand).
ft <- glm(y ~ ptl + ftv + lwt, binomial, dt, control = glm.control(epsilon = 1e-14, maxit = 100))
put("b_ptl", coef(ft)["ptl"]); put("b_ftv", coef(ft)["ftv"]); put("b_lwt", coef(ft)["lwt"])
put("ll", as.numeric(logLik(ft)))
write_keys("aliased")

# ---- aliased design columns of a categorical variable and of an interaction ----
# The parameter glm gives NA for is the one reported dependent (parameters counted as glm
# counts its coefficients, the constant first).
alias_keys <- function(name, Xa) {
  write_data(name, y, w, rep(1, nrow(d)), Xa)
  fa <- glm(y ~ Xa, binomial)
  na <- which(is.na(coef(fa)))
  stopifnot(length(na) == 1)
  put("aliased_param", na)
  write_keys(name)
}
white <- as.integer(d$race == 1)
# white entered before race (indicator, reference 3): race(1) duplicates white.
alias_keys("aliased_race", cbind(white = white, race1 = race[, 1], race2 = race[, 2],
                                 lwt = d$lwt))
# race, smoke and white x smoke before race by smoke: race(1) by smoke duplicates white x smoke.
alias_keys("aliased_interaction",
           cbind(race1 = race[, 1], race2 = race[, 2], smoke = d$smoke,
                 wsmk = white * d$smoke, race1smoke = race[, 1] * d$smoke,
                 race2smoke = race[, 2] * d$smoke))
