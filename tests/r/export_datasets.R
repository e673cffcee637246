# Exports R's survival::lung, survival::veteran and part of survival::pbc as CSV files with a header line.
# Missing values are written as empty fields. Run from the repository root:
#   Rscript tests/r/export_datasets.R
library(survival)
write.csv(survival::lung, "examples/lung.csv", row.names = FALSE, na = "")
write.csv(survival::veteran, "tests/data/veteran.csv", row.names = FALSE, na = "")
# survival::pbc, the columns the stepwise listing uses (418 cases).
write.csv(survival::pbc[, c("time", "status", "age", "bili", "albumin", "edema", "protime")],
          "tests/data/cox/pbc.csv", row.names = FALSE, na = "")
