# Writes the data of the backward elimination benchmark: n cases of five factors with 10, 8, 6,
# 5 and 5 levels (12,000 cells), unequal level frequencies and an association of f1 with f2.
# With "empty", some level pairs of f1 and f2 and of f3 and f4 never occur, so those two-way
# margins hold empty cells.
# Usage: Rscript bench/hiloglinear_data.R n file.csv full|empty
args <- commandArgs(TRUE)
set.seed(1); n <- as.integer(args[1]); empty <- args[3] == "empty"
lev <- c(10, 8, 6, 5, 5)
d <- as.data.frame(lapply(lev, function(k) sample.int(k, n, TRUE, prob = seq_len(k) + 2)))
names(d) <- paste0("f", 1:5)
d$f2 <- ifelse(runif(n) < 0.2, pmin(d$f1, 8L), d$f2)
if (empty) {
  # Some level pairs of f1 and f2, and of f3 and f4, never occur: empty two-way margins.
  bad12 <- (d$f1 + d$f2) %% 4 == 0
  d$f2[bad12] <- (d$f2[bad12] %% 8) + 1
  bad34 <- d$f3 == d$f4
  d$f4[bad34] <- (d$f4[bad34] %% 5) + 1
}
write.csv(d, args[2], row.names = FALSE)
