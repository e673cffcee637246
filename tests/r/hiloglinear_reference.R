# Reference figures of the hierarchical loglinear tests, from stats::loglin and glm.
# Tables are written in the procedure's cell order (the last factor varies fastest) and as
# cases with a count, for the command-level tests. Run from the repository root:
#   Rscript tests/r/hiloglinear_reference.R
out <- "tests/data/hiloglinear"
tables <- list(hec = HairEyeColor, ucb = UCBAdmissions, titanic = Titanic,
               occ = occupationalStatus)
cells <- function(x) as.vector(aperm(x, length(dim(x)):1))
name <- function(cls) paste(sapply(cls, paste, collapse = "*"), collapse = " ")

fit <- function(x, cls, start = NULL) {
  if (length(cls) == 0) {
    s <- if (is.null(start)) array(1, dim(x)) else start
    f <- s * sum(x[s > 0]) / sum(s > 0)
    f[s == 0] <- 0
  } else {
    if (is.null(start)) start <- array(1, dim(x))
    f <- loglin(x, cls, start = start, fit = TRUE, eps = 1e-9, iter = 10000,
                print = FALSE)$fit
  }
  o <- x[f > 0]; e <- f[f > 0]
  g2 <- 2 * sum(ifelse(o > 0, o * log(o / e), 0))
  x2 <- sum((o - e)^2 / e)
  np <- 0; seen <- list()
  for (c in cls) for (k in seq_along(c)) for (s in combn(c, k, simplify = FALSE)) {
    key <- paste(sort(s), collapse = ",")
    if (is.null(seen[[key]])) { seen[[key]] <- TRUE; np <- np + prod(dim(x)[s] - 1) }
  }
  list(fit = f, g2 = g2, x2 = x2, df = max(length(x) - np - 1, 0))
}
# r-subsets of v in colex order.
colex <- function(v, r) {
  if (r < 1 || length(v) < r) return(list())
  s <- combn(seq_along(v), r, simplify = FALSE)
  key <- sapply(s, function(p) sum(p * (length(v) + 1)^(seq_along(p) - 1)))
  lapply(s[order(key)], function(p) v[p])
}
order_model <- function(n, r) colex(seq_len(n), r)

fits <- NULL; fitted <- NULL
add_fit <- function(data, cls, start = NULL, label = name(cls)) {
  f <- fit(tables[[data]], cls, start)
  fits <<- rbind(fits, data.frame(data = data, model = label, g2 = f$g2, x2 = f$x2, df = f$df))
  fitted <<- rbind(fitted, data.frame(data = data, model = label,
                                      cell = seq_along(f$fit), fitted = cells(f$fit)))
}
add_fit("hec", list(c(1, 2), 3))
add_fit("hec", list(c(1, 2), c(1, 3), c(2, 3)))
add_fit("hec", list(1, 2, 3))
add_fit("ucb", list(c(1, 3), c(2, 3)))
add_fit("ucb", list(c(1, 2), c(1, 3), c(2, 3)))
add_fit("titanic", list(c(1, 2, 3), c(1, 4), c(2, 4), c(3, 4)))
# Quasi-independence: the diagonal given weight 0 leaves its counts out of the margins too.
occ <- tables$occ; diag(occ) <- 0; tables$occ0 <- occ
add_fit("occ0", list(1, 2), start = array(1 - diag(8), dim(occ)), label = "1 2 diag0")

kway <- NULL; partial <- NULL; est <- NULL
for (data in c("hec", "ucb", "titanic")) {
  x <- tables[[data]]; n <- length(dim(x))
  for (k in 1:n) {
    f <- fit(x, order_model(n, k - 1))
    kway <- rbind(kway, data.frame(data = data, k = k, g2 = f$g2, x2 = f$x2, df = f$df))
  }
  for (r in (n - 1):1) {
    all <- order_model(n, r); base <- fit(x, all)
    for (i in seq_along(all)) {
      f <- fit(x, all[-i])
      partial <- rbind(partial, data.frame(data = data, effect = paste(all[[i]], collapse = "*"),
                                           df = prod(dim(x)[all[[i]]] - 1),
                                           chisq = f$g2 - base$g2))
    }
  }
  d <- as.data.frame(as.table(x))
  names(d)[1:n] <- paste0("F", 1:n)
  for (v in 1:n) d[[v]] <- factor(d[[v]])
  ctr <- setNames(rep(list("contr.sum"), n), paste0("F", 1:n))
  g <- glm(as.formula(paste("Freq + 0.5 ~", paste(paste0("F", 1:n), collapse = "*"))),
           family = poisson, data = d, contrasts = ctr)
  co <- summary(g)$coefficients
  for (nm in rownames(co)[-1]) {
    parts <- strsplit(nm, ":")[[1]]
    fac <- as.integer(substr(parts, 2, 2))
    lev <- as.integer(substring(parts, 3))
    est <- rbind(est, data.frame(data = data, effect = paste(fac, collapse = "*"),
                                 levels = paste(lev, collapse = " "),
                                 coef = co[nm, 1], se = co[nm, 2]))
  }
}

# Backward elimination: each step deletes the class whose deletion gives the largest p of the
# likelihood-ratio change (the first among equals), while that p is at least P.
backward <- function(x, cls, pval = 0.05, maxsteps = 10) {
  cur <- fit(x, cls); steps <- NULL
  for (s in seq_len(maxsteps)) {
    crit <- pval - 1e-4; best <- NULL
    for (k in seq_along(cls)) {
      rest <- cls[-k]
      faces <- Filter(function(f) !any(sapply(rest, function(r) all(f %in% r))),
                      colex(cls[[k]], length(cls[[k]]) - 1))
      cand <- c(rest, faces); f <- fit(x, cand)
      p <- pchisq(max(f$g2 - cur$g2, 0), f$df - cur$df, lower.tail = FALSE)
      if (p > crit) { crit <- p; best <- list(cls = cand, f = f, gone = cls[[k]]) }
      if (crit >= 1) break
    }
    if (is.null(best) || pval > crit) break
    steps <- rbind(steps, data.frame(step = s, deleted = paste(best$gone, collapse = "*"),
                                     p = crit, g2 = best$f$g2, df = best$f$df))
    cls <- best$cls; cur <- best$f
  }
  list(steps = steps, final = name(cls), g2 = cur$g2, df = cur$df)
}
bw <- NULL
for (data in c("hec", "ucb", "titanic")) {
  x <- tables[[data]]; n <- length(dim(x))
  b <- backward(x, list(seq_len(n)))
  ns <- if (is.null(b$steps)) 0 else nrow(b$steps)
  bw <- rbind(bw, data.frame(data = data, steps = ns,
                             deleted = paste(b$steps$deleted, collapse = " "),
                             final = b$final, g2 = b$g2, df = b$df))
}

counts <- NULL; for (data in c("hec", "ucb", "titanic", "occ"))
  counts <- rbind(counts, data.frame(data = data, cell = seq_along(tables[[data]]),
                                     count = cells(tables[[data]])))
# HairEyeColor as cases with a count, factor codes 1.., for the command-level tests.
d <- as.data.frame(HairEyeColor)
write.csv(data.frame(hair = as.integer(d$Hair), eye = as.integer(d$Eye),
                     sex = as.integer(d$Sex), count = d$Freq),
          file.path(out, "haireye.csv"), row.names = FALSE)
w <- function(df, f) write.csv(format(df, digits = 15), file.path(out, f), row.names = FALSE)
w(counts, "counts.csv"); w(fits, "fits.csv"); w(fitted, "fitted.csv"); w(kway, "kway.csv")
w(partial, "partial.csv"); w(est, "estimates.csv"); w(bw, "backward.csv")
