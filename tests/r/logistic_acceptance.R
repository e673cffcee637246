# Reference figures for the LOGISTIC REGRESSION listings (tests/cases/logistic_*.vlk) and the
# stepwise paths of logistic/tests/estimation_stepwise_test.cpp.
# Run from the repository root: Rscript tests/r/logistic_acceptance.R
# Writes tests/data/logistic/acceptance.txt (the figures each listing must show, rounded as it
# prints them) and tests/data/logistic/stepwise_*.csv (one row per step of a stepwise path).
# Every figure comes from glm(family = binomial), add1(test = "Rao"), drop1(test = "LRT"), a
# Wald statistic by hand and the conditional-estimate statistic; nothing from our own output.
# Significances that choose a term are rounded to single precision, as the selection uses them.
suppressMessages(library(MASS))
d <- read.csv("tests/data/logistic/birthwt.csv")
d$race <- factor(d$race)
contrasts(d$race) <- contr.treatment(3, base = 3)   # INDICATOR, last category the reference
out <- file("tests/data/logistic/acceptance.txt", "w")
say <- function(...) cat(..., "\n", file = out, sep = "")
f4 <- function(p) readBin(writeBin(p, raw(), size = 4), "double", n = length(p), size = 4)
fitm <- function(tt) glm(reformulate(if (length(tt)) tt else "1", "low"), binomial, d,
                         control = glm.control(epsilon = 1e-14, maxit = 100))
cols <- function(f, t) grep(paste0("^", t), names(coef(f)))
ll0 <- as.numeric(logLik(fitm(character(0))))
Rst <- function(s, df, llref) if (s <= 2 * df) 0 else sqrt((s - 2 * df) / (-2 * llref))
wald <- function(f, t) {
  k <- cols(f, t); b <- coef(f)[k]
  c(sum(b * solve(vcov(f)[k, k, drop = FALSE], b)), length(k))
}
cond <- function(f, t) {
  k <- cols(f, t); b <- coef(f); V <- vcov(f)
  bc <- b - V[, k, drop = FALSE] %*% solve(V[k, k, drop = FALSE], b[k]); bc[k] <- 0
  eta <- model.matrix(f) %*% bc; llc <- sum(d$low * eta - log1p(exp(eta)))
  c(condLL = llc, stat = 2 * (as.numeric(logLik(f)) - llc), df = length(k))
}
show_fit <- function(f, llref) {
  b <- coef(f); se <- sqrt(diag(vcov(f))); w <- (b / se)^2; s <- pchisq(w, 1, lower.tail = FALSE)
  r <- mapply(function(x, bb) sign(bb) * Rst(x, 1, llref), w, b)
  p <- fitted(f)
  say(sprintf("  -2LL %.3f  GoF %.3f  model chi %.3f", -2 * as.numeric(logLik(f)),
              sum(residuals(f, "pearson")^2), 2 * (as.numeric(logLik(f)) - llref)))
  say(sprintf("  classification 00 %d 01 %d 10 %d 11 %d", sum(d$low == 0 & p < .5),
              sum(d$low == 0 & p >= .5), sum(d$low == 1 & p < .5), sum(d$low == 1 & p >= .5)))
  for (j in seq_along(b))
    say(sprintf("  %-12s B %8.4f SE %8.4f Wald %8.4f Sig %.4f R %7.4f Exp(B) %8.4f",
                names(b)[j], b[j], se[j], w[j], s[j], r[j], exp(b[j])))
}

# ---- logistic_enter: every term of birthwt but ftv at once ------------------------------
say("== enter age lwt race smoke ptl ht ui")
fe <- fitm(c("age", "lwt", "race", "smoke", "ptl", "ht", "ui"))
show_fit(fe, ll0)
say(sprintf("  -2LL initial %.3f", -2 * ll0))
say(sprintf("  race term Wald %.4f", wald(fe, "race")[1]))
cr <- cov2cor(vcov(fe)); say(sprintf("  corr(Constant, age) %.5f  corr(race1, race2) %.5f",
                                     cr[1, 2], cr["race1", "race2"]))

# ---- stepwise paths over the block age lwt race smoke ptl ht ui ftv ---------------------
block <- c("age", "lwt", "race", "smoke", "ptl", "ht", "ui", "ftv")
stepwise <- function(stat, backward, name, pin = .05, pout = .10, base = character(0)) {
  rows <- list()
  fitb <- function(tt) fitm(c(base, tt))
  llref <- as.numeric(logLik(fitb(character(0))))
  cur <- if (backward) block else character(0)
  f <- fitb(cur); hist <- list(cur); step <- if (backward) 2 else 1
  dup <- function(s) any(vapply(hist, function(h) setequal(h, s), NA))
  say("== ", name)
  repeat {
    changed <- FALSE
    llcur <- as.numeric(logLik(f))
    if (length(cur)) {
      inblock <- cur
      if (stat == "LR") {
        s <- drop1(f, test = "LRT")[inblock, "Pr(>Chi)"]; r <- rep(0, length(inblock))
        for (t in inblock) {
          g <- fitb(setdiff(cur, t))
          say(sprintf("  step %d removed %s LL %.3f -2LogLR %.3f", step, t,
                      as.numeric(logLik(g)), 2 * (llcur - as.numeric(logLik(g)))))
        }
      } else {
        st <- sapply(inblock, function(t) if (stat == "WALD") wald(f, t) else cond(f, t)[2:3])
        s <- f4(pchisq(st[1, ], st[2, ], lower.tail = FALSE))
        r <- sapply(inblock, function(t) { w <- wald(f, t); Rst(w[1], w[2], llref) })
        if (stat == "COND")
          for (t in inblock) {
            cc <- cond(f, t)
            say(sprintf("  step %d removed %s LL %.3f -2LogLR %.3f", step, t, cc[1], cc[2]))
          }
      }
      best <- 0; big <- 0; tv <- 100
      for (i in seq_along(inblock))
        if (s[i] > big || (stat != "LR" && s[i] == big && r[i] < tv)) { best <- i; big <- s[i]; tv <- r[i] }
      if (best > 0 && big > pout) {
        new <- setdiff(cur, inblock[best])
        if (dup(new)) say("  step ", step, " removal refused") else {
          action <- "OUT"; term <- inblock[best]; cur <- new; changed <- TRUE
        }
      }
    }
    if (!changed) {
      cand <- setdiff(block, cur)
      if (!length(cand)) break
      a <- add1(f, scope = reformulate(c(base, cur, cand)), test = "Rao")
      sc <- a[cand, "Rao score"]; df <- a[cand, "Df"]; s <- f4(pchisq(sc, df, lower.tail = FALSE))
      for (i in seq_along(cand))
        say(sprintf("  step %d score %s %.4f df %d", step, cand[i], sc[i], df[i]))
      r <- mapply(Rst, sc, df, MoreArgs = list(llref = llref)); best <- 0; small <- 1
      for (i in seq_along(cand))
        if (s[i] < small || (best > 0 && s[i] == small && r[i] > r[best])) { best <- i; small <- s[i] }
      if (best == 0 || small >= pin) break
      new <- block[block %in% c(cur, cand[best])]
      if (dup(new)) { say("  step ", step, " entry refused"); break }
      action <- "IN"; term <- cand[best]; cur <- new; changed <- TRUE
    }
    f <- fitb(cur); hist[[length(hist) + 1]] <- cur
    ll <- as.numeric(logLik(f))
    say(sprintf("  step %d %s %s -2LL %.3f improvement %.3f model %.3f", step, action, term,
                -2 * ll, 2 * (ll - llcur), 2 * (ll - llref)))
    rows[[length(rows) + 1]] <- data.frame(step = step, action = action, term = term,
                                           ll = ll, improvement = 2 * (ll - llcur),
                                           model = 2 * (ll - llref))
    step <- step + 1
  }
  say("  final ", paste(cur, collapse = " "))
  show_fit(f, llref)
  write.csv(do.call(rbind, rows), sprintf("tests/data/logistic/stepwise_%s.csv", name),
            row.names = FALSE)
}
stepwise("WALD", FALSE, "fstep_wald")
stepwise("LR", FALSE, "fstep_lr")
stepwise("COND", TRUE, "bstep_cond")
stepwise("LR", TRUE, "bstep_lr")
# Two blocks: ENTER age lwt, then FSTEP(LR) over the rest, measured against the first block.
block <- c("race", "smoke", "ptl", "ht", "ui", "ftv")
say(sprintf("== block 1 enter age lwt: -2LL %.3f", -2 * as.numeric(logLik(fitm(c("age", "lwt"))))))
stepwise("LR", FALSE, "block2_fstep_lr", base = c("age", "lwt"))
close(out)
