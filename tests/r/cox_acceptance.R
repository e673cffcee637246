# Reference figures for the COXREG acceptance listings (tests/cases/cox_acc_*.vlk).
# Run from the repository root: Rscript tests/r/cox_acceptance.R
# Writes tests/data/cox/acceptance.txt: per listing, the figures its expected file must show
# (rounded as the listing prints them). Every figure comes from survival::coxph(ties =
# "breslow"), survfit and coxph score tests; nothing is taken from our own output.
suppressMessages(library(survival))
out <- file("tests/data/cox/acceptance.txt", "w")
say <- function(...) cat(..., "\n", file = out, sep = "")
show_fit <- function(title, f) {
  say("== ", title)
  say("-2LL initial ", sprintf("%.3f", -2 * f$loglik[1]), "  final ", sprintf("%.3f", -2 * f$loglik[2]),
      "  score ", sprintf("%.3f", f$score))
  se <- sqrt(diag(f$var))
  for (j in seq_along(coef(f)))
    say(sprintf("  %-14s B %9.4f  SE %7.4f  Wald %9.4f  Exp(B) %9.4f", names(coef(f))[j],
                coef(f)[j], se[j], (coef(f)[j] / se[j])^2, exp(coef(f)[j])))
}
vet <- read.csv("tests/data/cox/fit_veteran_coded.csv")
lung <- read.csv("examples/lung.csv")

# ---- cox_acc_timedep: tt() against the TIMEVARS program ---------------------------------
lt <- function(x, t, ...) x * log(t)
f1 <- coxph(Surv(time, status) ~ karno + tt(karno) + age, data = vet, ties = "breslow", tt = lt)
show_fit("timedep veteran karno + karno*ln(t) + age", f1)
ci <- exp(confint(f1)); for (j in 1:3) say(sprintf("  CI95 %.4f %.4f", ci[j, 1], ci[j, 2]))
# One-step DFBETA of the first cases: counting-process rows at every event time, the case's
# indicator added, one step from (b, 0); the martingale residual summed over its rows.
cuts <- sort(unique(vet$time[vet$status == 1]))
sp <- survSplit(Surv(time, status) ~ ., data = transform(vet, id = seq_len(nrow(vet))),
                cut = cuts, episode = "ep")
sp$tk <- sp$karno * log(sp$time)
fc <- coxph(Surv(tstart, time, status) ~ karno + tk + age, data = sp, ties = "breslow")
mart <- tapply(residuals(fc, "martingale"), sp$id, sum)
for (j in 1:3) {
  sp$ind <- as.numeric(sp$id == j)
  f2 <- coxph(Surv(tstart, time, status) ~ karno + tk + age + ind, data = sp, ties = "breslow",
              init = c(coef(fc), 0), control = coxph.control(iter.max = 0))
  say(sprintf("  DFBETA case %d: %.5f %.5f %.5f", j, f2$var[1, 4] * mart[j], f2$var[2, 4] * mart[j],
              f2$var[3, 4] * mart[j]))
}
f1b <- coxph(Surv(time, status) ~ karno + tt(karno), data = vet, ties = "breslow", tt = lt)
show_fit("timedep veteran karno + karno*ln(t)", f1b)
f1c <- coxph(Surv(time, status == 2) ~ age + tt(age) + strata(sex), data = lung,
             ties = "breslow", tt = lt)
show_fit("timedep lung age + age*ln(t), strata sex", f1c)

# ---- cox_acc_categorical -----------------------------------------------------------------
ind <- contr.treatment(4, base = 4)[vet$celltype, ]
f2 <- coxph(Surv(time, status) ~ karno + ind + trt + I(karno * trt), data = vet, ties = "breslow")
show_fit("categorical indicator(4) + karno*trt", f2)
dev1 <- rbind(c(-1, -1, -1), diag(3))[vet$celltype, ]   # deviation, reference first
f3 <- coxph(Surv(time, status) ~ karno + dev1 + I(dev1 * vet$karno), data = vet, ties = "breslow")
show_fit("categorical deviation(1) + celltype*karno", f3)
ci <- exp(confint(f3, level = 0.90)); for (j in 1:7) say(sprintf("  CI90 %.4f %.4f", ci[j, 1], ci[j, 2]))
say("  means karno ", sprintf("%.4f", mean(vet$karno)), " dev ",
    paste(sprintf("%.4f", colMeans(dev1)), collapse = " "))

# ---- cox_acc_stepwise: a short forward/backward loop -------------------------------------
y <- Surv(vet$time, vet$status)
dev4 <- rbind(diag(3), c(-1, -1, -1))[vet$celltype, ]   # deviation, reference last
X <- list(karno = vet$karno, age = vet$age, diagtime = vet$diagtime, prior = vet$prior,
          trt = vet$trt, celltype = dev4)
design <- function(terms) do.call(cbind, X[terms])
fitm <- function(terms) coxph(y ~ design(terms), ties = "breslow",
                              control = coxph.control(eps = 1e-10, iter.max = 100))
ll <- function(terms) if (length(terms) == 0) coxph(y ~ 1)$loglik else fitm(terms)$loglik[2]
score_in <- function(terms, t) {
  b <- if (length(terms)) coef(fitm(terms)) else numeric(0)
  f <- coxph(y ~ design(c(terms, t)), ties = "breslow", init = c(b, rep(0, NCOL(X[[t]]))),
             control = coxph.control(iter.max = 0))
  pchisq(f$score, NCOL(X[[t]]), lower.tail = FALSE)
}
remove_stat <- function(terms, t, crit) {
  f <- fitm(terms); rest <- setdiff(terms, t)
  pos <- which(rep(terms, sapply(X[terms], NCOL)) == t)
  if (crit == "WALD") { b <- coef(f)[pos]; chi <- as.numeric(t(b) %*% solve(f$var[pos, pos, drop = FALSE]) %*% b) }
  else if (crit == "LR") chi <- 2 * (f$loglik[2] - ll(rest))
  else {
    keep <- setdiff(seq_along(coef(f)), pos)
    bc <- coef(f)[keep] - f$var[keep, pos, drop = FALSE] %*% solve(f$var[pos, pos, drop = FALSE]) %*% coef(f)[pos]
    llc <- if (length(rest)) coxph(y ~ design(rest), ties = "breslow", init = as.numeric(bc),
                                   control = coxph.control(iter.max = 0))$loglik[1] else ll(rest)
    chi <- 2 * (f$loglik[2] - llc)
  }
  pchisq(chi, length(pos), lower.tail = FALSE)
}
stepwise <- function(title, start, cand, crit, pin, pout, backward = FALSE) {
  model <- if (backward) c(start, cand) else start
  say("== stepwise ", title)
  repeat {
    changed <- FALSE
    if (length(setdiff(model, start)) > 0) {
      p <- sapply(setdiff(model, start), function(t) remove_stat(model, t, crit))
      if (max(p) > pout) { t <- names(which.max(p)); say("  OUT ", t, sprintf(" p %.4f", max(p)))
        model <- setdiff(model, t); changed <- TRUE }
    }
    if (!changed) {
      out_terms <- setdiff(cand, model)
      if (length(out_terms) == 0) break
      p <- sapply(out_terms, function(t) score_in(model, t))
      if (min(p) < pin) { t <- out_terms[which.min(p)]; say("  IN ", t, sprintf(" p %.4f", min(p)))
        model <- c(model, t) } else break
    }
  }
  show_fit(paste("final", title, paste(model, collapse = " ")), fitm(model))
}
stepwise("FSTEP(WALD)", character(0), c("karno", "age", "diagtime", "prior", "celltype"),
         "WALD", 0.05, 0.1)
stepwise("ENTER trt, FSTEP(LR)", "trt", c("karno", "diagtime", "age", "prior"), "LR", 0.2, 0.3)
stepwise("BSTEP(COND)", character(0), c("karno", "diagtime", "age", "trt"), "COND", 0.05, 0.1,
         backward = TRUE)

# ---- cox_acc_stepwise_summary: the final model of PRINT SUMMARY on pbc ------------------
# The term row of a categorical covariate shows the Wald test of its columns, whatever the
# removal criterion; the removal p-value of the same term is printed beside it to show that
# the two differ.
pbc <- read.csv("tests/data/cox/pbc.csv")
pbc <- pbc[complete.cases(pbc), ]
y <- Surv(pbc$time, pbc$status == 2)
edema <- rbind(diag(2), c(-1, -1))[match(pbc$edema, c(0, 0.5, 1)), ]   # deviation, reference last
X <- list(age = pbc$age, bili = pbc$bili, albumin = pbc$albumin, edema = edema,
          protime = pbc$protime)
cand <- c("age", "bili", "albumin", "edema", "protime")
for (crit in c("LR", "COND", "WALD")) {
  stepwise(paste0("pbc FSTEP(", crit, ")"), character(0), cand, crit, 0.05, 0.1)
}
path <- c("bili", "albumin", "age", "edema", "protime")
say("  -2LL along the path ", paste(sprintf("%.3f", sapply(seq_along(path),
    function(k) -2 * ll(path[1:k]))), collapse = " "))
f <- fitm(cand)
pos <- 4:5
w <- as.numeric(t(coef(f)[pos]) %*% solve(f$var[pos, pos]) %*% coef(f)[pos])
say(sprintf("  term EDEMA Wald %.4f df 2 Sig %.4f", w, pchisq(w, 2, lower.tail = FALSE)))
for (crit in c("LR", "COND"))
  say(sprintf("  removal of EDEMA by %s: Sig %.4f", crit, remove_stat(cand, "edema", crit)))

# ---- cox_acc_save_groupby and cox_acc_outfile: per treatment group -----------------------
for (g in 1:2) {
  d <- vet[vet$trt == g, ]
  f <- coxph(Surv(time, status) ~ karno + age, data = d, ties = "breslow")
  show_fit(paste("group trt", g, "karno + age"), f)
  xb <- as.vector(scale(as.matrix(d[, c("karno", "age")]), scale = FALSE) %*% coef(f))
  s <- survfit(f, newdata = data.frame(karno = mean(d$karno), age = mean(d$age)), stype = 1)
  H <- stepfun(s$time, c(0, -log(s$surv)))(d$time)
  sch <- residuals(f, "schoenfeld")
  for (j in 1:3) say(sprintf("  case %d: SUR %.5f HAZ %.5f XBE %.5f LML %.5f PR %s", j,
                             exp(-H[j] * exp(xb[j])), H[j] * exp(xb[j]), xb[j],
                             log(H[j]) + xb[j],
                             paste(sprintf("%.5f", sch[match(d$time[j], as.numeric(rownames(sch))), ]),
                                   collapse = " ")))
  fs <- coxph(Surv(time, status) ~ karno + age + strata(prior), data = d, ties = "breslow")
  show_fit(paste("outfile group trt", g, "karno + age, strata prior"), fs)
  sm <- survfit(fs, newdata = data.frame(karno = mean(d$karno), age = mean(d$age)), stype = 1)
  say("  SUR_M first times ", paste(sprintf("%.4f", head(sm$surv, 4)), collapse = " "))
}
close(out)
