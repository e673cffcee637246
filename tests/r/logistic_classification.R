# Classification tables and plots of logistic fits, from glm's fitted probabilities.
# Tables: MASS::birthwt, low on age, lwt, race (factor), smoke, ptl, ht and ui, fitted on the
# cases with ftv < 2 only; the selected cases are classified by their fitted values, the
# unselected ones (ftv >= 2) by predict() at the same fit, each at the cut value 0.5. A cell
# holds the number of cases observed in group `observed` and predicted in group `predicted`.
# Plots: the predicted probabilities cut into `bins` equal bins closed on the left (1 in the
# last bin), the weight per bin of each observed group; the scale N is the smallest of
# 1, 2, 4, 5, 8 times a power of ten that is at least the whole part of (M + 3.5) / 4, M the
# largest bin total, one symbol standing for unit = N / 4 cases; a bin's column shows
# round(first / unit) symbols of the first group and up to round((first + second) / unit) of
# the second. Plots of the birthwt fit on all cases (60 and 100 bins) and of UCBAdmissions
# (weighted by Freq, Admit on Gender and Dept; the first group Admitted).
# Run from the repository root:  Rscript tests/r/logistic_classification.R
library(MASS)
out <- "tests/data/logistic"
d <- birthwt
d$race <- factor(d$race)
form <- low ~ age + lwt + race + smoke + ptl + ht + ui
ctl <- glm.control(epsilon = 1e-14, maxit = 50)
sel <- d$ftv < 2
fit <- glm(form, family = binomial, data = d[sel, ], control = ctl)
cells <- function(y, p) {
  g <- as.integer(p >= 0.5)
  data.frame(observed = c(0, 0, 1, 1), predicted = c(0, 1, 0, 1),
             count = c(sum(y == 0 & g == 0), sum(y == 0 & g == 1),
                       sum(y == 1 & g == 0), sum(y == 1 & g == 1)))
}
unsel <- d[!sel, ]
tables <- rbind(cbind(which = "selected", cells(d$low[sel], fitted(fit))),
                cbind(which = "unselected",
                      cells(unsel$low, predict(fit, newdata = unsel, type = "response"))))
write.csv(tables, file.path(out, "classification_select.csv"), row.names = FALSE)

plot_scale <- function(m) {
  k <- max(1, floor((m + 3.5) * 0.25))
  for (t in 10^(0:8)) for (f in c(1, 2, 4, 5, 8)) if (f * t >= k) return(f * t)
  NA
}
plot_bins <- function(name, p, y, w, bins) {
  b <- pmin(floor(p * bins) + 1, bins)
  first <- tapply(w * (y == 0), factor(b, levels = 1:bins), sum, default = 0)
  second <- tapply(w * (y == 1), factor(b, levels = 1:bins), sum, default = 0)
  unit <- plot_scale(max(first + second)) / 4
  data.frame(plot = name, bin = 1:bins, first = as.numeric(first), second = as.numeric(second),
             unit = unit, k1 = floor(first / unit + 0.5), k2 = floor((first + second) / unit + 0.5))
}
all <- glm(form, family = binomial, data = d, control = ctl)
u <- read.csv(file.path(out, "ucb.csv"))
u$rejected <- as.integer(u$Admit == "Rejected")
ucb <- glm(rejected ~ factor(Gender) + factor(Dept), family = binomial, data = u,
           weights = Freq, control = ctl)
plots <- rbind(plot_bins("birthwt60", fitted(all), d$low, rep(1, nrow(d)), 60),
               plot_bins("birthwt100", fitted(all), d$low, rep(1, nrow(d)), 100),
               plot_bins("ucb60", fitted(ucb), u$rejected, u$Freq, 60))
write.csv(plots, file.path(out, "classification_plots.csv"), row.names = FALSE)
