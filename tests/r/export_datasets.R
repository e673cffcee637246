# Exports R's survival::lung and survival::veteran as CSV files with a header line.
# Missing values are written as empty fields. Run from the repository root:
#   Rscript tests/r/export_datasets.R
library(survival)
write.csv(survival::lung, "examples/lung.csv", row.names = FALSE, na = "")
write.csv(survival::veteran, "tests/data/veteran.csv", row.names = FALSE, na = "")
