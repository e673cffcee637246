# MASS::birthwt as CSV, and the design matrix R builds for
#   low ~ lwt + age + race + smoke + age:smoke + race:smoke
# with race coded by contr.sum (DEVIATION against the last category), in the column order of the
# logistic design: constant, main effects that are factors of no interaction, main effects that
# are factors, interactions. Run from the repository root:  Rscript tests/r/logistic_design.R
library(MASS)
out <- "tests/data/logistic"
dir.create(out, showWarnings = FALSE, recursive = TRUE)
write.csv(birthwt, file.path(out, "birthwt.csv"), row.names = FALSE)
d <- birthwt
d$race <- factor(d$race)
contrasts(d$race) <- contr.sum(3)
X <- model.matrix(~ lwt + age + race + smoke + age:smoke + race:smoke, data = d)
X <- X[, c("(Intercept)", "lwt", "age", "race1", "race2", "smoke", "age:smoke", "race1:smoke",
           "race2:smoke")]
colnames(X) <- paste0("x", seq_len(ncol(X)))
write.csv(X, file.path(out, "design_birthwt.csv"), row.names = FALSE)
