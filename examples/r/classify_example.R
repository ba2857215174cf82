# Classification by spatial depth of Anderson's irises (R's `iris`): the maximum-depth
# classifier, its five-fold cross-validated accuracy in the coordinates as they are and in
# each species' own rank shape (shape = "inner"), and the DD-plot of the two species that
# overlap, drawn both ways.
#
#     Rscript examples/r/classify_example.R [picture.png]
library(quenoril)

flowers <- iris[, 1:4]
species <- iris$Species

# The share of flowers whose species is predicted right by a classifier fitted on the other
# four fifths, the folds drawn once.
set.seed(1)
fold <- sample(rep(1:5, length.out = nrow(flowers)))
cross_validated <- function(shape) {
    correct <- logical(nrow(flowers))
    for (k in 1:5) {
        train <- fold != k
        fit <- depth_classifier(flowers[train, ], species[train], shape = shape)
        correct[!train] <- predict(fit, flowers[!train, ]) == species[!train]
    }
    mean(correct)
}
print(round(c(as_they_are = cross_validated(NULL), inner = cross_validated("inner")), 3))

fit <- depth_classifier(flowers, species, shape = "inner")
print(table(predicted = predict(fit, flowers), species))

picture <- commandArgs(trailingOnly = TRUE)[1]
if (!is.na(picture)) {
    versicolor <- flowers[species == "versicolor", ]
    virginica <- flowers[species == "virginica", ]
    png(picture, width = 960, height = 500, res = 96)
    par(mfrow = c(1, 2))
    dd_plot(versicolor, virginica, main = "The coordinates as they are")
    dd_plot(versicolor, virginica, shape = "inner", main = "Each species' own rank shape")
    invisible(dev.off())
}
