# Reference counts for the COXREG case summaries of tests/cases/cox_*.vlk: cases read, cases
# with missing values (time, status, strata or a covariate), valid cases with non-positive
# times, censored cases before the earliest event of their stratum (or in a stratum without
# events), cases available, and per stratum the (weighted) events and censored cases with the
# censored percentage. Run from the repository root: Rscript tests/r/cox_summaries.R
library(survival)
summarise <- function(name, d, time, status, event, covars, strata = NULL, w = NULL) {
  cat(name, "\n")
  if (is.null(w)) w <- rep(1, nrow(d))
  keep <- !is.na(w) & w > 0          # the host leaves out non-positive weights
  d <- d[keep, , drop = FALSE]; w <- w[keep]
  vars <- c(time, status, strata, covars)
  miss <- !complete.cases(d[, vars, drop = FALSE])
  nonpos <- !miss & d[[time]] <= 0
  valid <- !miss & !nonpos
  s <- if (is.null(strata)) rep(1, nrow(d)) else d[[strata]]
  ev <- d[[status]] %in% event
  first <- tapply(ifelse(valid & ev, d[[time]], Inf), s, min)
  early <- valid & d[[time]] < first[as.character(s)]
  avail <- valid & !early
  cat(sprintf("  read %d  missing %d  nonpositive %d  early %d  dropped %d  available %d\n",
              nrow(d), sum(miss), sum(nonpos), sum(early), sum(miss | nonpos | early),
              sum(avail)))
  for (k in sort(unique(s[avail]))) {
    i <- avail & s == k
    e <- sum(w[i & ev]); c <- sum(w[i & !ev])
    cat(sprintf("  stratum %-8s events %9.0f censored %9.0f (%.3f%%)\n", k, e, c,
                100 * c / (c + e)))
  }
  e <- sum(w[avail & ev]); c <- sum(w[avail & !ev])
  cat(sprintf("  total            events %9.0f censored %9.0f (%.3f%%)\n", e, c,
              100 * c / (c + e)))
}
summarise("cox_summaries lung: time, status(2), age sex", lung, "time", "status", 2,
          c("age", "sex"))
summarise("cox_summaries lung: ph.ecog wt.loss, strata sex", lung, "time", "status", 2,
          c("ph.ecog", "wt.loss"), strata = "sex")
v <- veteran
v$time <- v$time - 3                  # the test shifts every time by -3 (CALCULATE)
summarise("cox_summaries veteran: status(1), karno age, strata prior, times less 3", v,
          "time", "status", 1, c("karno", "age"), strata = "prior")
for (g in 1:2)
  summarise(sprintf("cox_summaries veteran split by trt = %d, strata prior", g),
            veteran[veteran$trt == g, ], "time", "status", 1, c("karno"), strata = "prior")
summarise("cox_summaries lung: age, strata inst (strata without events, early censoring)",
          lung, "time", "status", 2, c("age"), strata = "inst")
summarise("cox_summaries lung weighted by sex: age, strata ph.ecog", lung, "time", "status",
          2, c("age"), strata = "ph.ecog", w = lung$sex)
# -2 log likelihood of the empty model of cox_summaries.vlk (strata by inst, no covariate;
# Breslow ties), the only fit figure that listing shows.
d <- lung[!is.na(lung$inst), ]
fit <- coxph(Surv(time, status == 2) ~ strata(inst), data = d, ties = "breslow")
cat(sprintf("cox_summaries.vlk: -2 log likelihood %.3f\n", -2 * fit$loglik[1]))
for (g in 1:2) {
  fit <- coxph(Surv(time, status) ~ strata(prior), data = veteran[veteran$trt == g, ],
               ties = "breslow")
  cat(sprintf("cox_summaries.vlk: veteran trt = %d, -2 log likelihood %.3f\n", g,
              -2 * fit$loglik[1]))
}
