# Reference values for the COXREG fitting tests (coxreg/tests/fit_*_test.cpp).
# Run from the repository root: Rscript tests/r/cox_fit.R
# Writes tests/data/cox/fit_<case>_data.csv (the design columns as the fit sees them: time,
# event, stratum, weight, x1..xp) and tests/data/cox/fit_<case>.csv (key,value).
# Every figure comes from survival::coxph(ties = "breslow"); the stepwise paths are replayed
# with coxph fits and score tests (entry by the score test at (b, 0), removal by Wald, a
# likelihood-ratio refit or the log likelihood at the conditional coefficients).
suppressMessages(library(survival))
out <- "tests/data/cox"
dir.create(out, showWarnings = FALSE, recursive = TRUE)
fmt <- function(x) trimws(formatC(x, digits = 17, format = "g"))

lung <- read.csv("examples/lung.csv")
vet <- read.csv("tests/data/veteran.csv")
ct <- factor(as.character(vet$celltype))   # adeno, large, smallcell, squamous
dev <- contr.sum(4)[as.integer(ct), ]       # deviation, last category omitted
ind <- contr.treatment(4, base = 4)[as.integer(ct), ]  # indicator, reference last

write_data <- function(name, time, event, stratum, x, weight = rep(1, length(time))) {
  d <- data.frame(time = time, event = event, stratum = stratum, weight = weight, x)
  write.csv(d, file.path(out, paste0("fit_", name, "_data.csv")), row.names = FALSE)
}
write_keys <- function(name, keys) {
  d <- data.frame(key = names(keys), value = vapply(keys, fmt, ""))
  write.csv(d, file.path(out, paste0("fit_", name, ".csv")), row.names = FALSE, quote = FALSE)
}

# The null log likelihood (no coefficients) of the data.
null_ll <- function(y, st, x) {
  f <- coxph(y ~ x[, 1] + strata(st), ties = "breslow", init = 0,
             control = coxph.control(iter.max = 0))
  f$loglik[1]
}
fitx <- function(y, st, x, init = NULL, iter0 = FALSE) {
  ctl <- if (iter0) coxph.control(iter.max = 0) else coxph.control(eps = 1e-10, iter.max = 100)
  if (is.null(init)) coxph(y ~ x + strata(st), ties = "breslow", control = ctl)
  else coxph(y ~ x + strata(st), ties = "breslow", init = init, control = ctl)
}

# ---- ENTER fits ------------------------------------------------------------------------
enter_case <- function(name, time, event, st, x, terms, weight = NULL) {
  y <- Surv(time, event)
  write_data(name, time, event, st, x, if (is.null(weight)) rep(1, length(time)) else weight)
  f <- if (is.null(weight)) fitx(y, st, x) else
    coxph(y ~ x + strata(st), ties = "breslow", weights = weight,
          control = coxph.control(eps = 1e-10, iter.max = 100))
  b <- coef(f); v <- f$var; se <- sqrt(diag(v))
  ll0 <- f$loglik[1]; ll <- f$loglik[2]
  z <- qnorm(0.975)
  keys <- c(m2ll0 = -2 * ll0, m2ll = -2 * ll, score = f$score, change = 2 * (ll - ll0))
  for (j in seq_along(b)) {
    w <- b[j]^2 / v[j, j]
    r <- if (w > 2) sqrt((w - 2) / (-2 * ll0)) else 0
    k <- c(b[j], se[j], w, pchisq(w, 1, lower.tail = FALSE), sign(b[j]) * r, exp(b[j]),
           exp(b[j] - z * se[j]), exp(b[j] + z * se[j]))
    names(k) <- paste0(c("B", "SE", "Wald", "Sig", "R", "ExpB", "Lower", "Upper"), ".", j)
    keys <- c(keys, k)
  }
  cr <- cov2cor(v)
  for (i in seq_along(b)) for (j in seq_len(i - 1)) keys[paste0("Corr.", i, ".", j)] <- cr[i, j]
  for (t in seq_along(terms)) {
    cols <- terms[[t]]
    w <- as.numeric(t(b[cols]) %*% solve(v[cols, cols, drop = FALSE]) %*% b[cols])
    keys[paste0("TermWald.", t)] <- w
    keys[paste0("TermSig.", t)] <- pchisq(w, length(cols), lower.tail = FALSE)
  }
  write_keys(name, keys)
}

enter_case("lung_enter", lung$time, as.integer(lung$status == 2), rep(1, nrow(lung)),
           cbind(age = lung$age, sex = lung$sex), list(1, 2))
enter_case("veteran_strata_dev", vet$time, vet$status, vet$prior,
           cbind(karno = vet$karno, ct1 = dev[, 1], ct2 = dev[, 2], ct3 = dev[, 3]),
           list(1, 2:4))
enter_case("veteran_ind_inter", vet$time, vet$status, rep(1, nrow(vet)),
           cbind(karno = vet$karno, trt = vet$trt, ct1 = ind[, 1], ct2 = ind[, 2],
                 ct3 = ind[, 3], karno_trt = vet$karno * vet$trt),
           list(1, 2, 3:5, 6))
# Weights: every third lung case counted twice.
wl <- ifelse(seq_len(nrow(lung)) %% 3 == 0, 2, 1)
enter_case("lung_weighted", lung$time, as.integer(lung$status == 2), rep(1, nrow(lung)),
           cbind(age = lung$age, sex = lung$sex, ph.karno = ifelse(is.na(lung$ph.karno), 80,
                 lung$ph.karno)), list(1, 2, 3), weight = wl)

# ---- Stepwise paths on veteran ---------------------------------------------------------
# Terms in table order: karno, age, diagtime, prior, trt, celltype (deviation, 3 columns).
sx <- cbind(karno = vet$karno, age = vet$age, diagtime = vet$diagtime, prior = vet$prior,
            trt = vet$trt, ct1 = dev[, 1], ct2 = dev[, 2], ct3 = dev[, 3])
sterms <- list(1, 2, 3, 4, 5, 6:8)
sy <- Surv(vet$time, vet$status)
sst <- rep(1, nrow(vet))
write_data("veteran_stepwise", vet$time, vet$status, sst, sx)

cols_of <- function(model) unlist(sterms[sort(model)])
ll_null <- null_ll(sy, sst, sx)
fit_model <- function(model) {
  if (length(model) == 0) return(list(b = numeric(0), v = matrix(0, 0, 0), ll = ll_null,
                                      score0 = 0))
  f <- fitx(sy, sst, sx[, cols_of(model), drop = FALSE])
  list(b = coef(f), v = f$var, ll = f$loglik[2], score0 = f$score)
}
score_entry <- function(model, fm, t) {
  cols <- c(cols_of(model), sterms[[t]])
  init <- c(fm$b, rep(0, length(sterms[[t]])))
  f <- fitx(sy, sst, sx[, cols, drop = FALSE], init = init, iter0 = TRUE)
  s <- f$score
  c(s, pchisq(s, length(sterms[[t]]), lower.tail = FALSE))
}
removal <- function(model, fm, t, criterion) {
  cols <- cols_of(model)
  pos <- match(sterms[[t]], cols)
  df <- length(pos)
  rest <- setdiff(model, t)
  if (criterion == "WALD") {
    bt <- fm$b[pos]
    chi <- as.numeric(t(bt) %*% solve(fm$v[pos, pos, drop = FALSE]) %*% bt)
  } else if (criterion == "LR") {
    chi <- 2 * (fm$ll - fit_model(rest)$ll)
  } else {
    keep <- setdiff(seq_along(cols), pos)
    if (length(keep) == 0) llc <- ll_null else {
      bc <- fm$b[keep] - fm$v[keep, pos, drop = FALSE] %*%
        solve(fm$v[pos, pos, drop = FALSE]) %*% fm$b[pos]
      llc <- fitx(sy, sst, sx[, cols[keep], drop = FALSE], init = as.numeric(bc),
                  iter0 = TRUE)$loglik[1]
    }
    chi <- 2 * (fm$ll - llc)
  }
  c(chi, pchisq(chi, df, lower.tail = FALSE))
}
stepwise <- function(name, method, criterion, pin = 0.05, pout = 0.1) {
  block <- seq_along(sterms)
  model <- integer(0)
  keys <- c(m2ll0 = -2 * ll_null)
  steps <- character(0)
  if (method == "BSTEP") {
    model <- block
    steps <- c(steps, "all")
  }
  fm <- fit_model(model)
  if (method == "BSTEP") keys["StepM2LL.1"] <- -2 * fm$ll
  visited <- list()
  repeat {
    visited[[length(visited) + 1]] <- sort(model)
    change <- 0
    rem <- NULL
    for (t in rev(intersect(block, model))) {
      r <- removal(model, fm, t, criterion)
      if (is.null(rem) || rem[2] < r[2]) rem <- c(t, r[2])
      keys[paste0("Removal.", t)] <- r[1]
      keys[paste0("RemovalSig.", t)] <- r[2]
    }
    if (!is.null(rem) && rem[2] >= pout) {
      model <- setdiff(model, rem[1]); change <- -rem[1]
    } else {
      ent <- NULL
      for (t in setdiff(block, model)) {
        s <- score_entry(model, fm, t)
        if (is.null(ent) || ent[2] > s[2]) ent <- c(t, s[2])
      }
      if (!is.null(ent) && ent[2] <= pin) { model <- c(model, ent[1]); change <- ent[1] }
    }
    if (change == 0) break
    steps <- c(steps, sprintf("%+d", change))
    fm <- fit_model(model)
    keys[paste0("StepM2LL.", length(steps))] <- -2 * fm$ll
    if (any(vapply(visited, function(m) identical(m, sort(model)), TRUE))) break
  }
  # Model that ends the block: coefficients, score of the terms outside.
  keys["m2ll"] <- -2 * fm$ll
  keys["score"] <- fm$score0
  keys["nsteps"] <- length(steps)
  for (j in seq_along(fm$b)) keys[paste0("B.", cols_of(model)[j])] <- fm$b[j]
  for (t in setdiff(block, model)) {
    s <- score_entry(model, fm, t)
    keys[paste0("Score.", t)] <- s[1]
    keys[paste0("ScoreSig.", t)] <- s[2]
  }
  keys["final"] <- sum(2^(sort(model) - 1))  # the final model as a bit mask of terms
  write_keys(name, keys)
  cat(name, ":", paste(steps, collapse = " "), "\n")
}
stepwise("veteran_fstep_lr", "FSTEP", "LR")
stepwise("veteran_fstep_cond", "FSTEP", "COND")
stepwise("veteran_fstep_wald", "FSTEP", "WALD")
stepwise("veteran_bstep_cond", "BSTEP", "COND")
stepwise("veteran_bstep_wald", "BSTEP", "WALD")
stepwise("veteran_bstep_lr", "BSTEP", "LR")

# ---- A time-dependent covariate: karno * log(t) at every event time ----------------------
ty <- Surv(vet$time, vet$status)
tf <- coxph(ty ~ karno + tt(karno), data = vet, ties = "breslow",
            tt = function(x, t, ...) x * log(t), control = coxph.control(eps = 1e-10))
write_data("veteran_tt", vet$time, vet$status, rep(1, nrow(vet)),
           cbind(karno = vet$karno, karno_lt = vet$karno))
write_keys("veteran_tt", c(m2ll0 = -2 * tf$loglik[1], m2ll = -2 * tf$loglik[2], score = tf$score,
                           B.1 = unname(coef(tf)[1]), B.2 = unname(coef(tf)[2]),
                           SE.1 = sqrt(tf$var[1, 1]), SE.2 = sqrt(tf$var[2, 2])))

# ---- veteran with the cell type as its category number (1 adeno .. 4 squamous), for the
# listing cases (a string of more than 8 characters cannot be a covariate) -----------------
coded <- vet
coded$celltype <- as.integer(ct)
write.csv(coded, file.path(out, "fit_veteran_coded.csv"), row.names = FALSE)
