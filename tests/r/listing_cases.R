# Reference values for the DESCRIBE listings of tests/cases (load_lung, labels_missing,
# split_weight): count, mean, sample sd (frequency weights: sum w (x-m)^2 / (sum w - 1)),
# minimum and maximum. Run from the repository root: Rscript tests/r/listing_cases.R
library(survival)
describe <- function(x, w = rep(1, length(x))) {
  ok <- !is.na(x) & !is.na(w) & w > 0
  x <- x[ok]; w <- w[ok]
  n <- sum(w); m <- sum(w * x) / n
  sprintf("%10.0f %11.3f %11.3f %11.3f %11.3f", n, m, sqrt(sum(w * (x - m)^2) / (n - 1)), min(x), max(x))
}
cat("load_lung\n")
for (v in names(lung)) cat(sprintf("%-9s", v), describe(lung[[v]]), "\n")
cat("labels_missing: ph.ecog without 3, meal.cal without < 500 and 2600\n")
e <- lung$ph.ecog; e[e %in% 3] <- NA
mc <- lung$meal.cal; mc[mc %in% 2600 | mc < 500] <- NA
cat("ph.ecog  ", describe(e), "\n")
cat("meal.cal ", describe(mc), "\n")
cat("split_weight: veteran weighted by karno, then unweighted\n")
for (v in c("time", "age")) cat(sprintf("%-9s", v), describe(veteran[[v]], veteran$karno), "\n")
for (v in c("time", "age")) cat(sprintf("%-9s", v), describe(veteran[[v]]), "\n")
cat("sysfile_roundtrip: veteran weighted by diagtime, prior 0 user-missing\n")
p <- veteran$prior; p[p == 0] <- NA
for (v in c("time", "karno")) cat(sprintf("%-9s", v), describe(veteran[[v]], veteran$diagtime), "\n")
cat("prior    ", describe(p, veteran$diagtime), "\n")

# host_tour: lung weighted by inst (the case with a missing inst left out), ph.ecog = 3
# user-missing: count 2517, TIME mean 302.624 sd 200.701; PH.ECOG count 2483 mean 0.994.
d <- lung[!is.na(lung$inst) & lung$inst > 0, ]
w <- d$inst
cat("host_tour TIME", sum(w), weighted.mean(d$time, w),
    sqrt(sum(w * (d$time - weighted.mean(d$time, w))^2) / (sum(w) - 1)), "\n")
e <- d[!is.na(d$ph.ecog) & d$ph.ecog != 3, ]
cat("host_tour PH.ECOG", sum(e$inst), weighted.mean(e$ph.ecog, e$inst), "\n")

# describe_extremes: mean and sd taken on values divided by their largest magnitude (squares of
# such values overflow a double), then scaled back; W's sd is beyond the largest double
# (1.797693e308), so the listing stars it.
ext <- list(x = c(1e308, 1.5e308, -1e308), y = c(1e-200, 2.5, 1e200), z = c(1.999e-151, 2.5, 3.5),
            w = c(1.7e308, 1.7e308, -1.7e308))
for (v in names(ext)) {
  k <- max(abs(ext[[v]]))
  s <- ext[[v]] / k
  cat(sprintf("describe_extremes %s mean %.4e sd %.4e (sd / %.2e = %.6f) min %.4e max %.4e\n", v,
              mean(s) * k, sd(s) * k, k, sd(s), min(ext[[v]]), max(ext[[v]])))
}
# cox_acc_save_groupby: the partial residual for AGE of case 3 (group trt 1) to more digits
# than tests/data/cox/acceptance.txt gives; the listing shows it as -15.8347 in 8 characters.
vet <- read.csv("tests/data/cox/fit_veteran_coded.csv")
g1 <- vet[vet$trt == 1, ]
f1 <- coxph(Surv(time, status) ~ karno + age, data = g1, ties = "breslow")
sch <- residuals(f1, "schoenfeld")
cat(sprintf("cox_acc_save_groupby case 3 P2 %.10f\n",
            sch[match(g1$time[3], as.numeric(rownames(sch))), "age"]))
# cox_refusals: the case summaries before the overflow stops the fit. All of lung: 165 events,
# 63 censored. With EXP(T_) the cases whose own time exceeds ln(1e300) (the largest result
# of a calculation) are missing: 16 dropped, 156 events, 56 censored.
k <- lung$time <= log(1e300)
cat("cox_refusals lung", sum(lung$status == 2), sum(lung$status == 1),
    " EXP(T_)", sum(!k), sum(lung$status[k] == 2), sum(lung$status[k] == 1), "\n")

# usecases: DESCRIBE on the cases a selection keeps, and a numeric code made from celltype.
v <- veteran
large <- v[v$celltype == "large", ]
for (x in c("time", "karno")) cat("usecases large", x, describe(large[[x]]), "\n")
cat("usecases large & trt 2:", sum(v$celltype == "large" & v$trt == 2), "\n")
ct <- as.character(v$celltype)
sel <- ct < "large" | ct >= "squamous"
cat("usecases trt where celltype < large or >= squamous", describe(v$trt[sel]), "\n")
cat("usecases prior 0:", sum(v$prior == 0), "\n")
cell <- match(ct, c("squamous", "smallcell", "adeno", "large"))
cat("usecases cell", describe(cell), "\n")
nl <- ifelse(ct == "adeno", NA, ct != "large" & ct != "squamous")
cat("usecases notlarge", describe(as.numeric(nl)), "\n")
cat("usecases trt 2:", sum(v$trt == 2), "\n")
cat("usecases time weighted by karno, trt 1", describe(v$time[v$trt == 1], v$karno[v$trt == 1]), "\n")
cat("usecases time weighted by karno, all  ", describe(v$time, v$karno), "\n")
km <- survfit(Surv(time, status) ~ 1, data = v[v$trt == 1, ])
sur <- stepfun(km$time, c(1, km$surv))(v$time[v$trt == 1 & v$status == 1])
cat("usecases KM SAVE SURVIVAL on trt 1", describe(sur), "\n")
