# Reference figures of tests/cases/hiloglinear_chunks.vlk and of the counts in
# hiloglinear/tests/cells_test.cpp: the cases of tests/data/cox/chunks.csv (tests/r/cox_chunks.R
# writes it) weighted by w, factors status, x2 and h = trunc(x3 / g) (missing where g is 0;
# levels 0 to 3, the rest out of range), cell weights the w-weighted mean of c = 1 + x1^2 in
# each cell, and the model status*x2 h fitted by stats::loglin from those cell weights.
# Run from the repository root: Rscript tests/r/hiloglinear_chunks.R
d <- read.csv("tests/data/cox/chunks.csv")
d$c <- 1 + d$x1^2
d$h <- ifelse(d$g == 0, NA, trunc(d$x3 / d$g))
missing <- is.na(d$h)
inrange <- !missing & d$h >= 0 & d$h <= 3
cat("accepted", sum(inrange), "out of range", sum(!missing & !inrange), "missing", sum(missing),
    "weighted", sum(d$w[inrange]), "\n")
s <- d[inrange, ]
s$status <- factor(s$status, 0:1); s$x2 <- factor(s$x2, 0:1); s$h <- factor(s$h, 0:3)
tab <- xtabs(w ~ status + x2 + h, s)
z <- xtabs(w * c ~ status + x2 + h, s) / tab
f <- loglin(tab, list(c(1, 2), 3), start = unclass(z), fit = TRUE, print = FALSE, eps = 1e-10,
            iter = 100)
cat(sprintf("G2 %.5f X2 %.5f DF %d\n", f$lrt, f$pearson, f$df))
cat("observed and expected counts, h fastest:\n")
print(ftable(tab, row.vars = 1:2))
print(ftable(round(f$fit, 1), row.vars = 1:2))
