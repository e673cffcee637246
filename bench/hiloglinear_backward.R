# Backward elimination from the saturated model by loglin, as HILOGLINEAR's METHOD=BACKWARD
# does it: each step drops the generating class whose removal changes G2 with the largest
# probability, while that probability is at least p, at most maxsteps steps. Returns the
# generating classes left.
backward <- function(tab, p = 0.05, maxsteps = 10) {
  classes <- list(seq_along(dim(tab)))
  fit <- function(cl) loglin(tab, cl, print = FALSE, eps = 0.25, iter = 20)
  current <- fit(classes)
  drop1 <- function(cl, i) {
    rest <- cl[-i]
    subs <- combn(cl[[i]], length(cl[[i]]) - 1, simplify = FALSE)
    covered <- function(s) any(vapply(rest, function(r) all(s %in% r), TRUE))
    c(rest, Filter(function(s) length(s) > 0 && !covered(s), subs))
  }
  for (step in seq_len(maxsteps)) {
    probs <- vapply(seq_along(classes), function(i) {
      f <- fit(drop1(classes, i))
      pchisq(f$lrt - current$lrt, f$df - current$df, lower.tail = FALSE)
    }, 0)
    if (max(probs) < p) break
    classes <- drop1(classes, which.max(probs))
    current <- fit(classes)
  }
  classes
}
