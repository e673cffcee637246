# Reference values for the COXREG case side: contrast codings of a categorical covariate and
# the sorted, marked and centred case stores of lung and veteran. Written from first
# principles in R (contr.*, order, tapply), independent of the program. Run from the
# repository root:  Rscript tests/r/cox_cases.R
library(survival)
library(MASS)
out <- "tests/data/cox"
dir.create(out, showWarnings = FALSE, recursive = TRUE)
num <- function(x) trimws(formatC(x, digits = 17, format = "g"))

# ---- Contrast codings of veteran's cell type (categories in byte order of their first 8
# characters: adeno, large, smallcel, squamous) ----
cell <- substr(as.character(veteran$celltype), 1, 8)
levels8 <- sort(unique(cell), method = "radix")
freq <- as.numeric(table(factor(cell, levels = levels8)))
k <- length(levels8)
inv_coding <- function(L) solve(rbind(rep(1 / k, k), L))[, -1, drop = FALSE]
difference <- sweep(contr.helmert(k), 2, 2:k, "/")
helmert <- difference[k:1, (k - 1):1]
dev_ref <- function(r) { m <- contr.treatment(k, base = r); m[r, ] <- -1; m }
special_rows <- rbind(c(1, -1, 0, 0), c(0, 1, -1, 0), c(1, 1, 1, -3))
codings <- list(
  deviation = contr.sum(k),
  deviation2 = dev_ref(2),
  simple1 = contr.treatment(k, base = 1) - 1 / k,
  indicator1 = contr.treatment(k, base = 1),
  indicator = contr.treatment(k, base = k),
  difference = difference,
  helmert = helmert,
  repeated = -contr.sdif(k),
  polynomial = contr.poly(k),
  polymetric = contr.poly(k, scores = c(1, 2, 4, 8)),
  special = inv_coding(special_rows))
rows <- do.call(rbind, lapply(names(codings), function(name) {
  m <- unname(as.matrix(codings[[name]]))
  data.frame(contrast = name, category = levels8, freq = freq,
             c1 = num(m[, 1]), c2 = num(m[, 2]), c3 = num(m[, 3]))
}))
write.csv(rows, file.path(out, "contrasts_veteran.csv"), row.names = FALSE, quote = FALSE)

# ---- Case stores ----
# Store order: stratum ascending, time descending, non-events before events, read order.
# Kept: cases of strata with an event whose time is not below the stratum's earliest event.
# Status code 2 closes the events of one (stratum, time), 1 the other events, 0 censored.
store <- function(d, design, name) {
  n_read <- nrow(d)
  d$seq <- seq_len(n_read)
  missing <- !complete.cases(d[, c("time", "status", "stratum", design)])
  nonpos <- !missing & d$time <= 0
  d <- d[!missing & !nonpos, ]
  d <- d[order(d$stratum, -d$time, d$event, d$seq), ]
  first_event <- tapply(d$time[d$event == 1], d$stratum[d$event == 1], min)
  fe <- first_event[as.character(d$stratum)]
  keep <- !is.na(fe) & d$time >= fe
  early <- sum(!keep)
  d <- d[keep, ]
  key <- paste(d$stratum, d$time)
  last_of_time <- !duplicated(key, fromLast = TRUE)
  d$code <- ifelse(d$event == 1, ifelse(last_of_time, 2, 1), 0)
  ev <- d[d$event == 1, ]
  ties <- table(paste(ev$stratum, ev$time))
  means <- colSums(d[, design, drop = FALSE] * d$w) / sum(d$w)
  strata_ends <- cumsum(rle(as.character(d$stratum))$lengths)
  write.csv(data.frame(seq = d$seq, code = d$code, time = num(d$time),
                       stratum = num(d$stratum)),
            file.path(out, paste0("store_", name, ".csv")), row.names = FALSE, quote = FALSE)
  summary <- data.frame(
    item = c("read", "missing", "nonpositive", "early", "ncases", "nstrat", "ntime", "ntime2",
             paste0("strlast", seq_along(strata_ends)), paste0("mean_", design)),
    value = c(n_read, sum(missing), sum(nonpos), early, nrow(d), length(strata_ends),
              length(ties), max(ties), strata_ends, num(means)))
  write.csv(summary, file.path(out, paste0("store_", name, "_summary.csv")),
            row.names = FALSE, quote = FALSE)
}

# lung: no strata, covariates age, sex and ph.ecog (its one missing value drops a case);
# weights 1 + (row mod 3).
lung_d <- data.frame(time = lung$time, status = lung$status, event = as.integer(lung$status == 2),
                     stratum = 1, age = lung$age, sex = lung$sex, ecog = lung$ph.ecog, w = 1)
store(lung_d, c("age", "sex", "ecog"), "lung")
lung_w <- lung_d
lung_w$w <- 1 + (seq_len(nrow(lung)) %% 3)
store(lung_w, c("age", "sex", "ecog"), "lung_weighted")

# veteran: strata trt, covariates karno and age, and cell type under indicator coding with
# the first category (adeno) as reference: columns large, smallcel, squamous.
ind <- contr.treatment(k, base = 1)[match(cell, levels8), ]
vet_d <- data.frame(time = veteran$time, status = veteran$status, event = veteran$status,
                    stratum = veteran$trt, karno = veteran$karno, age = veteran$age,
                    ct1 = ind[, 1], ct2 = ind[, 2], ct3 = ind[, 3], w = 1)
store(vet_d, c("karno", "age", "ct1", "ct2", "ct3"), "veteran")
