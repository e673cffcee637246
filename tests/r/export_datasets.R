# Exports R's survival::lung, survival::veteran and part of survival::pbc as CSV files with a header line.
# Missing values are written as empty fields. Run from the repository root:
#   Rscript tests/r/export_datasets.R
library(survival)
write.csv(survival::lung, "examples/lung.csv", row.names = FALSE, na = "")
write.csv(survival::veteran, "tests/data/veteran.csv", row.names = FALSE, na = "")
# survival::pbc, the columns the stepwise listing uses (418 cases).
write.csv(survival::pbc[, c("time", "status", "age", "bili", "albumin", "edema", "protime")],
          "tests/data/cox/pbc.csv", row.names = FALSE, na = "")
# Contingency tables for LOGLINEAR, one line per cell with its count (factors as codes 1..k):
# UCBAdmissions (admit 1 admitted, 2 rejected; gender 1 male, 2 female; dept 1..6 = A..F),
# HairEyeColor and occupationalStatus.
cells <- function(tab, names) {
  d <- as.data.frame(tab)
  for (i in seq_along(names)) d[[names[i]]] <- as.integer(d[[i]])
  d[, c(names, "Freq")]
}
write.csv(cells(UCBAdmissions, c("admit", "gender", "dept")), "examples/ucbadmissions.csv",
          row.names = FALSE)
for (f in c("tests/data/loglinear/haireye.csv", "examples/haireye.csv"))
  write.csv(cells(HairEyeColor, c("hair", "eye", "sex")), f, row.names = FALSE)
write.csv(cells(occupationalStatus, c("origin", "dest")),
          "tests/data/loglinear/occstatus.csv", row.names = FALSE)
# survival::lung with a patient identifier as text (P001..P228), for the listings of the
# category limit: an identifier named as a categorical covariate.
ids <- data.frame(id = sprintf("P%03d", seq_len(nrow(lung))),
                  lung[, c("time", "status", "age", "sex", "ph.ecog")])
write.csv(ids, "tests/data/lung_ids.csv", row.names = FALSE, na = "")
