# Reference for text columns with empty and NA fields (tests/app/csv_missing_test.cpp): R's
# veteran data with the cell type as a text column CELL in which some fields are NA and some
# empty, and a 0/1 column LONG (survival past 100 days), written as a CSV file; and the figures
# KM, COXREG and logistic regression give when the cases without a cell type are left out,
# as R leaves them out. Run from the repository root: Rscript tests/r/csv_missing.R
library(survival)
out <- "tests/data/csvmissing"
dir.create(out, showWarnings = FALSE)
# "smallcell" is shortened to "small": a categorical string is of at most 8 characters.
cell <- sub("smallcell", "small", as.character(veteran$celltype))
d <- data.frame(time = veteran$time, status = veteran$status, cell = cell, karno = veteran$karno,
                long = as.integer(veteran$time > 100))
d$cell[c(3, 20, 45, 77, 101)] <- NA
d$cell[c(8, 33, 60, 90, 120, 130)] <- ""
# Unquoted, so that NA stays NA and "" is an empty field.
write.csv(d, file.path(out, "veteran_gaps.csv"), row.names = FALSE, quote = FALSE, na = "NA")

v <- read.csv(file.path(out, "veteran_gaps.csv"), na.strings = c("", "NA"))
stopifnot(sum(is.na(v$cell)) == 11)
v <- v[!is.na(v$cell), ]
# COXREG and KM take a string's categories in byte order, logistic regression in the order they
# first appear; the last is the reference of DEVIATION coding, which is R's contr.sum.
appearing <- v$cell
v$cell <- factor(v$cell, levels = sort(unique(v$cell), method = "radix"))
contrasts(v$cell) <- contr.sum(nlevels(v$cell))

ref <- data.frame(name = character(), value = numeric())
add <- function(name, value) ref[nrow(ref) + 1, ] <<- list(name, unname(value))
add("cases", nrow(v))

# Kaplan-Meier by cell type: cases, events and median of each level. The median is the first
# time the survival is at or below 0.5 (R's own takes the midpoint where it is exactly 0.5).
km <- summary(survfit(Surv(time, status) ~ cell, data = v))$table
for (k in seq_len(nlevels(v$cell))) {
  lev <- levels(v$cell)[k]
  s <- survfit(Surv(time, status) ~ 1, data = v[v$cell == lev, ])
  add(paste0("km_n_", lev), km[k, "records"])
  add(paste0("km_events_", lev), km[k, "events"])
  add(paste0("km_median_", lev), min(s$time[s$surv <= 0.5]))
}

# Cox regression, Breslow's ties: B and SE of CELL(1..3) and KARNO, -2 log likelihood.
fit <- coxph(Surv(time, status) ~ cell + karno, data = v, ties = "breslow")
se <- sqrt(diag(vcov(fit)))
for (k in 1:3) {
  add(paste0("cox_b_cell", k), coef(fit)[k])
  add(paste0("cox_se_cell", k), se[k])
}
add("cox_b_karno", coef(fit)[["karno"]])
add("cox_m2ll", -2 * fit$loglik[2])

# Logistic regression of LONG on CELL and KARNO: B and SE, the constant, -2 log likelihood.
v$cell <- factor(appearing, levels = unique(appearing))
contrasts(v$cell) <- contr.sum(nlevels(v$cell))
lr <- glm(long ~ cell + karno, family = binomial, data = v)
se <- sqrt(diag(vcov(lr)))
for (k in 1:3) {
  add(paste0("lr_b_cell", k), coef(lr)[k + 1])
  add(paste0("lr_se_cell", k), se[k + 1])
}
add("lr_b_karno", coef(lr)[["karno"]])
add("lr_b_constant", coef(lr)[["(Intercept)"]])
add("lr_m2ll", deviance(lr))
write.csv(ref, file.path(out, "reference.csv"), row.names = FALSE, quote = FALSE)
