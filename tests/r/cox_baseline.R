# Reference values of the COXREG baseline functions and saved statistics, from R's survival
# package (Breslow ties). Writes tests/data/cox/baseline_<set>_{cases,fit,baseline,saved}.csv.
#
# For each data set: the cases the procedure keeps (in every stratum the cases whose time is
# not before the stratum's first event), the covariate means over them, the fit, the
# Kalbfleisch-Prentice cumulative hazard at those means with its variance per event time, and
# per case the saved statistics.
#   Rscript tests/r/cox_baseline.R   (from the repository root)
suppressMessages(library(survival))

out <- function(df, set, what)
  write.csv(df, file.path("tests/data/cox", sprintf("baseline_%s_%s.csv", set, what)),
            row.names = FALSE)

reference <- function(set, time, event, x, stratum) {
  n <- length(time)
  seq <- seq_len(n)
  # Cases that can belong to no risk set are dropped before anything is computed.
  first.event <- tapply(ifelse(event == 1, time, Inf), stratum, min)
  keep <- time >= first.event[as.character(stratum)]
  time <- time[keep]; event <- event[keep]; x <- x[keep, , drop = FALSE]
  stratum <- stratum[keep]; seq <- seq[keep]
  p <- ncol(x)
  xmean <- colMeans(x)
  xc <- sweep(x, 2, xmean)
  d <- data.frame(time, event, xc, stratum)
  names(d)[3:(2 + p)] <- paste0("x", seq_len(p))
  form <- as.formula(paste("Surv(time, event) ~", paste(names(d)[3:(2 + p)], collapse = "+"),
                           "+ strata(stratum)"))
  fit <- coxph(form, data = d, ties = "breslow", control = coxph.control(eps = 1e-10, toler.chol = 1e-12))
  b <- coef(fit)
  V <- fit$var

  out(data.frame(seq, time, event, stratum, weight = 1, x), set, "cases")
  fitdf <- data.frame(column = seq_len(p), mean = xmean, b = b, V)
  out(fitdf, set, "fit")

  # Baseline at the means (the centred data's zero point): KP survival and its variance.
  nd <- as.data.frame(matrix(0, 1, p)); names(nd) <- names(d)[3:(2 + p)]
  s1 <- survfit(fit, newdata = nd, stype = 1)
  s2 <- survfit(fit, newdata = nd, stype = 2, ctype = 1)
  strata.of <- if (is.null(s1$strata)) rep(stratum[1], length(s1$time)) else
    as.numeric(sub("stratum=", "", rep(names(s1$strata), s1$strata)))
  base <- data.frame(stratum = strata.of, time = s1$time, nevent = s1$n.event,
                     H = -log(s1$surv), variance = s2$std.err^2)
  base <- base[base$nevent > 0, ]
  out(base, set, "baseline")

  # Per case: the cumulative hazard at the means at its own time, in its own stratum.
  H.at <- sapply(seq_along(time), function(j) {
    b.s <- base[base$stratum == stratum[j] & base$time <= time[j], ]
    if (nrow(b.s) == 0) 0 else b.s$H[nrow(b.s)]
  })
  eta <- as.vector(xc %*% b)
  e <- exp(eta)
  # Schoenfeld residuals: x minus the risk-weighted mean of its event time's risk set.
  det <- coxph.detail(fit)
  det.key <- if (is.null(det$strata)) paste(stratum[1], det$time) else
    paste(as.numeric(sub("stratum=", "", rep(names(det$strata), det$strata))), det$time)
  means <- matrix(det$means, ncol = p)
  presid <- matrix(NA, length(time), p)
  ev <- which(event == 1)
  presid[ev, ] <- xc[ev, , drop = FALSE] -
    means[match(paste(stratum[ev], time[ev]), det.key), , drop = FALSE]
  # One-step DFBETA: the augmented model's covariance between b and the case's indicator,
  # times the martingale residual.
  mart <- residuals(fit, type = "martingale")
  dfbeta <- t(sapply(seq_along(time), function(j) {
    dj <- d; dj$ind <- as.numeric(seq_along(time) == j)
    f2 <- coxph(update(form, . ~ . + ind), data = dj, ties = "breslow", init = c(b, 0),
                control = coxph.control(iter.max = 0))
    f2$var[1:p, p + 1] * mart[j]
  }))
  saved <- data.frame(seq, H = H.at, survival = exp(-e * H.at), hazard = e * H.at,
                      lml = log(H.at) + eta, xbeta = eta, presid = presid,
                      dfbeta = matrix(dfbeta, ncol = p))
  out(saved, set, "saved")
}

lung <- read.csv("examples/lung.csv")
reference("lung", lung$time, as.numeric(lung$status == 2),
          as.matrix(lung[, c("age", "sex")]), rep(1, nrow(lung)))
vet <- read.csv("tests/data/veteran.csv")
reference("veteran", vet$time, vet$status, as.matrix(vet[, c("karno", "age")]), vet$prior)
