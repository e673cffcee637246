# Writes the loglinear benchmarks' data: n cases of six factors with 10, 8, 6, 5, 4 and 3
# levels (28,800 cells), unequal level frequencies and an association of f1 with f2.
# Usage: Rscript bench/loglinear_data.R n file.csv
args <- commandArgs(TRUE)
set.seed(1); n <- as.integer(args[1])
lev <- c(10, 8, 6, 5, 4, 3)
d <- as.data.frame(lapply(lev, function(k) sample.int(k, n, TRUE, prob = seq_len(k) + 2)))
names(d) <- paste0("f", 1:6)
d$f2 <- ifelse(runif(n) < 0.2, pmin(d$f1, 8L), d$f2)
write.csv(d, args[2], row.names = FALSE)
