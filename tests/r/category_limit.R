# Reference figures for the listings of the category limit (tests/cases/cox_category_limit.vlk
# and logistic_category_limit.vlk): the model that runs once SETTING MAXCATEGORIES is raised,
# age and ph.ecog under deviation coding against the last category (contr.sum), on survival's
# lung with its patient identifier (tests/data/lung_ids.csv). The identifier's count is the
# number of its distinct values. The listings agree to the digits they print, the Wald
# statistics to 3e-4 (ours use the information of the last iteration, R's the converged one).
# Run from the repository root: Rscript tests/r/category_limit.R
suppressMessages(library(survival))
d <- read.csv("tests/data/lung_ids.csv")
cat("distinct id values:", length(unique(d$id)), " ph.ecog categories:",
    length(unique(na.omit(d$ph.ecog))), "\n")
d$ecog <- factor(d$ph.ecog)
contrasts(d$ecog) <- contr.sum(4)
show <- function(b, se) {
  for (j in seq_along(b))
    cat(sprintf("  %-12s B %8.4f  SE %7.4f  Wald %8.4f  Exp(B) %8.4f\n", names(b)[j], b[j],
                se[j], (b[j] / se[j])^2, exp(b[j])))
}
cat("COXREG time WITH age ph.ecog (ties = breslow)\n")
f <- coxph(Surv(time, status == 2) ~ age + ecog, data = d, ties = "breslow")
cat(sprintf("  -2LL initial %.3f final %.3f  score %.3f\n", -2 * f$loglik[1], -2 * f$loglik[2],
            f$score))
show(coef(f), sqrt(diag(vcov(f))))
k <- grep("ecog", names(coef(f)))
cat(sprintf("  PH.ECOG Wald %.4f (3 df)\n",
            t(coef(f)[k]) %*% solve(vcov(f)[k, k]) %*% coef(f)[k]))
cat("  means:", sprintf("%.4f", colMeans(suppressWarnings(model.matrix(f)))), "\n")
# The logistic listing keeps the cases of ph.ecog 0 to 2 (USECASES): the one case of 3 would
# push the fit towards separation.
cat("LOGISTIC REGRESSION status WITH age ph.ecog, ph.ecog < 3\n")
e <- d[!is.na(d$ph.ecog) & d$ph.ecog < 3, ]
e$ecog <- factor(e$ph.ecog)
contrasts(e$ecog) <- contr.sum(3)
g <- glm(I(status == 2) ~ age + ecog, family = binomial, data = e)
g0 <- glm(I(e$status == 2) ~ 1, family = binomial)
cat(sprintf("  -2LL initial %.4f final %.3f  model chi-square %.3f\n", deviance(g0), deviance(g),
            deviance(g0) - deviance(g)))
show(coef(g), sqrt(diag(vcov(g))))
k <- grep("ecog", names(coef(g)))
cat(sprintf("  PH.ECOG Wald %.4f (2 df)\n",
            t(coef(g)[k]) %*% solve(vcov(g)[k, k]) %*% coef(g)[k]))
