# Reference figures for the KM procedure, computed with R's survival package (survfit,
# summary.survfit, survdiff) and, where the procedure's definitions differ from R's defaults,
# with those definitions written out below. Writes the test data sets and the expected
# figures into tests/data/km/. Run from the repository root:
#   Rscript tests/r/km_reference.R
library(survival)
out <- "tests/data/km"
dir.create(out, showWarnings = FALSE, recursive = TRUE)
wcsv <- function(x, name) write.csv(x, file.path(out, name), row.names = FALSE, na = "")

# ---- Data sets ------------------------------------------------------------------------------
vet <- survival::veteran
vet$cell <- as.integer(factor(vet$celltype, levels = c("squamous", "smallcell", "adeno", "large")))
vet$id <- seq_len(nrow(vet))
# Lost to follow-up: every third censored case is coded 2 (computed as censored).
cens <- which(vet$status == 0)
vet$status3 <- vet$status
vet$status3[cens[seq(1, length(cens), by = 3)]] <- 2
wcsv(vet[, c("id", "trt", "cell", "time", "status", "status3")], "vet.csv")
# One row per (trt, time, status) with its count as a case weight.
agg <- aggregate(list(w = rep(1, nrow(vet))), by = list(trt = vet$trt, time = vet$time,
                 status = vet$status), FUN = sum)
agg <- agg[order(agg$trt, agg$time, -agg$status), ]
wcsv(agg, "vet_weighted.csv")
# Lung sorted by sex for split groups; case 3 gets a negative time, case 5 a missing status.
lung <- survival::lung[order(survival::lung$sex), c("time", "status", "sex")]
lung$time[3] <- -1
lung$status[5] <- NA
wcsv(lung, "lung_split.csv")

# ---- Product-limit steps --------------------------------------------------------------------
# One row per event time: survival and its Greenwood standard error (0 where S reaches 0).
steps <- function(time, status, group, scenario, w = rep(1, length(time))) {
  fit <- survfit(Surv(time, status) ~ group, weights = w, timefix = FALSE)
  s <- summary(fit, censored = FALSE)
  lev <- if (is.null(s$strata)) rep(group[1], length(s$time)) else
    sub("group=", "", as.character(s$strata))
  se <- ifelse(s$surv == 0, 0, s$std.err)
  data.frame(scenario = scenario, level = as.numeric(lev), time = s$time, surv = s$surv, se = se)
}

# ---- Mean, median and percentiles as the procedure defines them ----------------------------
tol <- 5e-5
reaches <- function(S, p) abs(p - S) <= tol | S < p
atleast <- function(S, p) abs(p - S) <= tol | S > p
summ <- function(time, status, scenario, level, pct = c(25, 50, 75), w = rep(1, length(time))) {
  fit <- survfit(Surv(time, status) ~ 1, weights = w, timefix = FALSE)
  s <- summary(fit, censored = FALSE)
  t <- s$time; S <- s$surv; m <- length(t); Tmax <- max(time); E <- sum(w * status)
  g <- s$n.event / (s$n.risk * (s$n.risk - s$n.event)); g[S == 0] <- 0
  se <- ifelse(S == 0, 0, s$std.err)
  A <- t[1] + sum(diff(t) * S[-m]) + (Tmax - t[m]) * S[m]
  Ai <- A - t[1] - c(0, cumsum(diff(t) * S[-m]))
  V <- sum(g * Ai^2)
  if (Tmax == t[m] && E > 1) V <- V * E / (E - 1)
  # Check against R's restricted mean over each curve's own range.
  rm <- summary(fit, rmean = "individual")$table["rmean"]
  stopifnot(abs(rm - A) < 1e-9 * A)
  quant <- function(q, keepzero) {
    i <- which(reaches(S, q))[1]
    if (is.na(i)) return(c(NA, NA))
    u <- if (i > 1) rev(which(atleast(S[seq_len(i - 1)], q + 0.05)))[1] else NA
    l <- which(reaches(S, q - 0.05))[1]
    if (is.na(u) || is.na(l)) return(c(t[i], NA))
    e <- se[i] / ((S[u] - S[l]) / (t[l] - t[u]))
    ok <- if (keepzero) (e == 0 || e >= 1e-6) else e >= 1e-6
    c(t[i], if (ok) e else NA)
  }
  med <- quant(0.5, TRUE)
  row <- data.frame(scenario = scenario, level = level, cases = sum(w), events = E,
                    mean = A, mean_se = sqrt(V), median = med[1], median_se = med[2])
  for (p in pct) {
    v <- quant(p / 100, FALSE)
    row[[paste0("p", p)]] <- v[1]
    row[[paste0("p", p, "_se")]] <- v[2]
  }
  row
}

# ---- Tests ----------------------------------------------------------------------------------
# Weighted log-rank statistics: weight 1 (log rank), N (Breslow), sqrt(N) (Tarone-Ware) at each
# event time, hypergeometric variance, summed over strata; with a metric the test for trend.
# Case weights count as that many cases.
wlr <- function(time, status, group, strata = NULL, type = "logrank", metric = NULL,
                w = rep(1, length(time))) {
  if (is.null(strata)) strata <- rep(1, length(time))
  lev <- sort(unique(group)); L <- length(lev); U <- rep(0, L); V <- matrix(0, L, L)
  for (s in unique(strata)) {
    i <- strata == s; tt <- time[i]; st <- status[i]; g <- group[i]; wi <- w[i]
    for (T in sort(unique(tt[st == 1]))) {
      r <- tt >= T; N <- sum(wi[r]); D <- sum(wi[tt == T & st == 1])
      nj <- sapply(lev, function(l) sum(wi[r & g == l]))
      dj <- sapply(lev, function(l) sum(wi[tt == T & st == 1 & g == l]))
      tw <- switch(type, logrank = 1, breslow = N, tarone = sqrt(N))
      U <- U + tw * (dj - D * nj / N)
      if (N > 1) V <- V + tw^2 * D * (N - D) / (N * (N - 1)) * (diag(nj) - outer(nj, nj) / N)
    }
  }
  if (!is.null(metric)) {
    a <- sum(metric * U); v <- drop(t(metric) %*% V %*% metric)
    return(c(a^2 / v, 1))
  }
  r <- L - 1
  c(drop(t(U[1:r]) %*% solve(V[1:r, 1:r, drop = FALSE]) %*% U[1:r]), r)
}
types <- c("logrank", "breslow", "tarone")
testrow <- function(scenario, comparison, stratum, a, b, type, st) {
  data.frame(scenario = scenario, comparison = comparison, stratum = stratum, a = a, b = b,
             test = type, statistic = st[1], df = st[2],
             sig = pchisq(st[1], st[2], lower.tail = FALSE))
}
# The log rank statistics must agree with survdiff.
check_survdiff <- function(st, formula, data) {
  sd <- survdiff(formula, data = data)
  stopifnot(abs(sd$chisq - st[1]) < 1e-8 * max(1, st[1]))
}

allsteps <- list(); allsumm <- list(); alltests <- list()

# veteran BY trt: overall pooled, three tests.
for (lv in 1:2) {
  d <- vet[vet$trt == lv, ]
  allsumm[[length(allsumm) + 1]] <- summ(d$time, d$status, "vet_trt", lv)
}
allsteps[[length(allsteps) + 1]] <- steps(vet$time, vet$status, vet$trt, "vet_trt")
for (ty in types) {
  st <- wlr(vet$time, vet$status, vet$trt, type = ty)
  if (ty == "logrank") check_survdiff(st, Surv(time, status) ~ trt, vet)
  alltests[[length(alltests) + 1]] <- testrow("vet_trt", "overall", 0, 0, 0, ty, st)
}

# lung BY sex: largest times censored (the mean is limited).
lungfull <- survival::lung
for (lv in 1:2) {
  d <- lungfull[lungfull$sex == lv, ]
  allsumm[[length(allsumm) + 1]] <- summ(d$time, d$status - 1, "lung_sex", lv)
}
allsteps[[length(allsteps) + 1]] <- steps(lungfull$time, lungfull$status - 1, lungfull$sex,
                                          "lung_sex")
for (ty in types) {
  st <- wlr(lungfull$time, lungfull$status - 1, lungfull$sex, type = ty)
  if (ty == "logrank") check_survdiff(st, Surv(time, status) ~ sex, lungfull)
  alltests[[length(alltests) + 1]] <- testrow("lung_sex", "overall", 0, 0, 0, ty, st)
}

# veteran BY cell STRATA trt: every comparison, and the trend with the default metric.
for (k in 1:2) for (lv in 1:4) {
  d <- vet[vet$trt == k & vet$cell == lv, ]
  allsumm[[length(allsumm) + 1]] <- summ(d$time, d$status, paste0("vet_cell_trt", k), lv)
}
metric <- c(-3, -1, 1, 3)
for (ty in types) {
  st <- wlr(vet$time, vet$status, vet$cell, vet$trt, type = ty)
  if (ty == "logrank") check_survdiff(st, Surv(time, status) ~ cell + strata(trt), vet)
  alltests[[length(alltests) + 1]] <- testrow("vet_cell", "overall", 0, 0, 0, ty, st)
  alltests[[length(alltests) + 1]] <- testrow("vet_cell", "trend", 0, 0, 0, ty,
                                              wlr(vet$time, vet$status, vet$cell, vet$trt, ty, metric))
  # The trend statistic does not change when the metric is shifted or scaled: the metric
  # 1, 1, 1, 1.000001 gives the statistic of 0, 0, 0, 1.
  alltests[[length(alltests) + 1]] <- testrow("vet_cell", "trend_last", 0, 0, 0, ty,
                                              wlr(vet$time, vet$status, vet$cell, vet$trt, ty,
                                                  c(0, 0, 0, 1)))
  for (k in 1:2) {
    d <- vet[vet$trt == k, ]
    alltests[[length(alltests) + 1]] <- testrow("vet_cell", "overall", k, 0, 0, ty,
                                                wlr(d$time, d$status, d$cell, type = ty))
  }
  for (a in 2:4) for (b in 1:(a - 1)) {
    d <- vet[vet$cell %in% c(a, b), ]
    st <- wlr(d$time, d$status, d$cell, d$trt, type = ty)
    if (ty == "logrank") check_survdiff(st, Surv(time, status) ~ cell + strata(trt), d)
    alltests[[length(alltests) + 1]] <- testrow("vet_cell", "pairwise", 0, a, b, ty, st)
    for (k in 1:2) {
      dk <- d[d$trt == k, ]
      alltests[[length(alltests) + 1]] <- testrow("vet_cell", "pairwise", k, a, b, ty,
                                                  wlr(dk$time, dk$status, dk$cell, type = ty))
    }
  }
}
# The unstratified trend test of log rank equals the one from survdiff's observed - expected.
sdv <- survdiff(Surv(time, status) ~ cell + strata(trt), data = vet)
oe <- rowSums(as.matrix(sdv$obs - sdv$exp))
stopifnot(abs((sum(metric * oe))^2 / drop(t(metric) %*% sdv$var %*% metric) -
              wlr(vet$time, vet$status, vet$cell, vet$trt, "logrank", metric)[1]) < 1e-8)

# Weights far beyond 32-bit sums: the veteran rows of vet_weighted.csv, each weighing its
# count times 1e9 (S is as unweighted, the variances shrink by 1e9), and six cases of weight
# 4e8 (totals above 2^31). The weighted statistics must first agree with survdiff on the
# cases written out one by one.
heavy <- agg
heavy$w <- heavy$w * 1e9
wcsv(heavy, "vet_heavy.csv")
for (ty in types) {
  st <- wlr(agg$time, agg$status, agg$trt, type = ty, w = agg$w)
  if (ty == "logrank") check_survdiff(st, Surv(time, status) ~ trt, vet)
  stopifnot(abs(st[1] - wlr(vet$time, vet$status, vet$trt, type = ty)[1]) < 1e-8)
  alltests[[length(alltests) + 1]] <- testrow("vet_heavy", "overall", 0, 0, 0, ty,
                                              wlr(heavy$time, heavy$status, heavy$trt, type = ty,
                                                  w = heavy$w))
}
for (lv in 1:2) {
  d <- heavy[heavy$trt == lv, ]
  allsumm[[length(allsumm) + 1]] <- summ(d$time, d$status, "vet_heavy", lv, w = d$w)
}
allsteps[[length(allsteps) + 1]] <- steps(heavy$time, heavy$status, heavy$trt, "vet_heavy",
                                          w = heavy$w)
six <- data.frame(time = 1:6, status = c(1, 0, 1, 1, 0, 1), w = 4e8)
allsumm[[length(allsumm) + 1]] <- summ(six$time, six$status, "six_heavy", 1, w = six$w)
allsteps[[length(allsteps) + 1]] <- steps(six$time, six$status, rep(1, 6), "six_heavy",
                                          w = six$w)

wcsv(do.call(rbind, allsteps), "steps.csv")
wcsv(do.call(rbind, allsumm), "summary.csv")
wcsv(do.call(rbind, alltests), "tests.csv")

# ---- Saved variables of lung_split (split by sex) -------------------------------------------
# Event cases: S and its Greenwood SE at their time, -ln S; censored cases: missing S and SE;
# CUMEVENT counts the events row by row in time order (events before censored at a tie).
saved <- data.frame(case = seq_len(nrow(lung)), sur = NA, haz = NA, se = NA, cum = NA)
for (g in 1:2) {
  idx <- which(lung$sex == g & !is.na(lung$status) & lung$time >= 0)
  d <- lung[idx, ]
  ev <- d$status == 2
  fit <- survfit(Surv(d$time, ev) ~ 1, timefix = FALSE)
  s <- summary(fit, censored = FALSE)
  o <- order(d$time, !ev)
  saved$cum[idx[o]] <- cumsum(ev[o])
  k <- match(d$time, s$time)
  saved$sur[idx[ev]] <- s$surv[k[ev]]
  saved$se[idx[ev]] <- ifelse(s$surv[k[ev]] == 0, 0, s$std.err[k[ev]])
  saved$haz[idx[ev]] <- ifelse(s$surv[k[ev]] > 0, -log(s$surv[k[ev]]), NA)
}
wcsv(saved, "saved_lung_split.csv")
