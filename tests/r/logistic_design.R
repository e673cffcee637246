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

# The start model's log likelihood (a constant only) over all cases, over the cases with
# ftv < 2, and over the cases weighted by ftv + 1; and without a constant.
ll0 <- function(y, w = rep(1, length(y))) {
  as.numeric(logLik(glm(y ~ 1, family = binomial, weights = w)))
}
keys <- c(all = ll0(birthwt$low), selected = ll0(birthwt$low[birthwt$ftv < 2]),
          weighted = sum((birthwt$ftv + 1) * ifelse(birthwt$low == 1,
                         log(weighted.mean(birthwt$low, birthwt$ftv + 1)),
                         log(1 - weighted.mean(birthwt$low, birthwt$ftv + 1)))),
          noconstant = nrow(birthwt) * log(0.5), weighttotal = sum(birthwt$ftv + 1),
          selectedtotal = sum(birthwt$ftv < 2))
write.csv(data.frame(key = names(keys), value = sprintf("%.17g", keys)),
          file.path(out, "start_birthwt.csv"), row.names = FALSE, quote = FALSE)
