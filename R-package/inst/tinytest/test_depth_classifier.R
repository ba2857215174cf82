# depth_classifier and its predict against spatial_depth and known depths, the ties, the
# inputs it takes, the refusals; dd_plot's depths and its drawing on a file device.

error_of <- function(expr) tryCatch({ expr; "" }, error = conditionMessage)

# On a line the depth at y is 1 - |share of the sample below y - share above|. Class a is
# 0, 1, 2, 3 and class b 2, 3, 4, 5: at 2 the depths are 1 - |2 - 1| / 4 and 1 - |0 - 3| / 4,
# at 2.5 both are 0.5 (a tie, to the first level), at 3.5 they are 0 and 1.
line <- matrix(c(0, 1, 2, 3, 2, 3, 4, 5))
classes <- rep(c("a", "b"), each = 4)
at <- matrix(c(2, 2.5, 3.5))
fit <- depth_classifier(line, classes)
expect_identical(predict(fit, at, type = "depth"),
                 matrix(c(0.75, 0.5, 0, 0.25, 0.5, 1), 3, dimnames = list(NULL, c("a", "b"))))
expect_identical(predict(fit, at), factor(c("a", "a", "b"), levels = c("a", "b")))
# With the levels the other way round the tie goes to b, now the first.
flipped <- depth_classifier(line, factor(classes, levels = c("b", "a")))
expect_identical(predict(flipped, at), factor(c("a", "b", "b"), levels = c("b", "a")))

# The depths are spatial_depth's in each class's sample, bit for bit, and the class the first
# of the deepest; without newdata, the training points'.
set.seed(29)
species <- iris$Species
flowers <- iris[, 1:4]
fit <- depth_classifier(flowers, species)
new_flowers <- as.matrix(flowers[c(3, 60, 120), ]) + matrix(rnorm(12, sd = 0.3), 3)
rownames(new_flowers) <- c("u", "v", "w")
new_flowers <- rbind(new_flowers, far = c(1e6, 0, 0, 0))
depth <- predict(fit, new_flowers, type = "depth")
by_hand <- sapply(levels(species), function(s) {
    spatial_depth(flowers[species == s, ], at = new_flowers)
})
expect_identical(depth, by_hand)
deepest <- factor(levels(species)[apply(by_hand, 1, which.max)], levels = levels(species))
names(deepest) <- c("u", "v", "w", "far")
expect_identical(predict(fit, new_flowers), deepest)
expect_identical(predict(fit), predict(fit, flowers))
expect_true(mean(predict(fit) == species) > 0.9)
# A data frame's columns are matched by name, other columns left alone; a point with a
# missing coordinate gets NA depths and class NA.
shuffled <- iris[c(1, 51, 101), c(5, 4, 2, 1, 3)]
expect_identical(predict(fit, shuffled), predict(fit, iris[c(1, 51, 101), 1:4]))
holey <- flowers[1:3, ]
holey[2, 3] <- NA
expect_identical(as.vector(predict(fit, holey)), c("setosa", NA, "setosa"))
expect_true(all(is.na(predict(fit, holey, type = "depth")[2, ])))
# One point, and a vector for g.
expect_identical(dim(predict(fit, flowers[1, ], type = "depth")), c(1L, 3L))
expect_identical(predict(depth_classifier(line, c(1, 1, 1, 1, 2, 2, 2, 2)), at),
                 factor(c(1, 1, 2)))

# shape = "inner": each class's own rank shape, learnt in the fit, and the depths in it are
# spatial_depth's with that shape, bit for bit; the classes are then affine invariant (up to
# the shapes' tolerance: only points with nearly equal depths could change class). A matrix is
# the same shape for every class.
inner <- depth_classifier(flowers, species, shape = "inner")
for (s in levels(species)) {
    expect_identical(inner$shapes[[s]], rank_shape(flowers[species == s, ]), info = s)
}
inner_by_hand <- sapply(levels(species), function(s) {
    spatial_depth(flowers[species == s, ], at = new_flowers, shape = "inner")
})
expect_identical(predict(inner, new_flowers, type = "depth"), inner_by_hand)
A <- matrix(c(2, 0.5, 0, 0, 0, 1, 0.3, 0, 0, 0, 10, 0, 1, 0, 0, 0.2), 4)
moved <- as.matrix(flowers) %*% t(A) + rep(c(5, -1, 0, 3), each = 150)
colnames(moved) <- colnames(flowers)
moved_fit <- depth_classifier(moved, species, shape = "inner")
inner_classes <- predict(inner, flowers)
expect_true(mean(inner_classes == species) > 0.9)
expect_identical(unname(predict(moved_fit, moved)), unname(inner_classes))
expect_true(any(predict(depth_classifier(moved, species), moved) != predict(fit, flowers)))
M <- diag(c(1, 0.25, 4, 1))
given <- depth_classifier(flowers, species, shape = M)
expect_identical(predict(given, new_flowers, type = "depth"), sapply(levels(species), function(s) {
    spatial_depth(flowers[species == s, ], at = new_flowers, shape = M)
}))

# print names the classes and their counts.
printed <- capture.output(print(fit))
expect_true(any(grepl("3 classes, 150 points in 4 coordinates", printed)))
expect_true(any(grepl("setosa +versicolor +virginica", printed)))
capture.output(printing <- withVisible(print(fit)))
expect_identical(printing, list(value = fit, visible = FALSE))

# A class without points is left out, with a warning, and is never predicted.
two_species <- iris[51:150, ]
expect_warning(without_setosa <- depth_classifier(two_species[, 1:4], two_species$Species),
               "class 'setosa' of g has no points")
expect_identical(levels(predict(without_setosa, two_species)), c("versicolor", "virginica"))

# Refusals, one line each.
refusals <- list(
    list(quote(depth_classifier(line, classes[-1])), "one class per point: 7 for 8 points"),
    list(quote(depth_classifier(line, rep("a", 8))), "at least two classes"),
    list(quote(depth_classifier(line, replace(classes, 2, NA))), "no missing values"),
    list(quote(depth_classifier(replace(line, 2, NA), classes)), "no missing values"),
    list(quote(depth_classifier(line, classes, shape = "outer")), "shape must be NULL, \"inner\""),
    list(quote(depth_classifier(line, classes, shape = diag(2))), "1 x 1 numeric matrix"),
    list(quote(depth_classifier(rbind(line, 9), c(classes, "c"), shape = "inner")),
         "more points than coordinates \\(1\\) in every class: 'c'"),
    list(quote(depth_classifier(iris, species)), "column 'Species' is not numeric"),
    list(quote(predict(fit, flowers[, 1:3])), "lacks x's column 'Petal.Width'"),
    list(quote(predict(fit, as.matrix(unname(flowers[, 1:3])))), "at has 3 columns, x has 4"),
    list(quote(predict(fit, flowers, type = "prob")), "should be one of"),
    list(quote(dd_plot(line, line, shape = "outer")), "shape must be NULL, \"inner\""))
for (r in refusals) {
    expect_true(grepl(r[[2]], error_of(eval(r[[1]]))), info = r[[2]])
}

# dd_plot: the depths of both samples' points in each sample, returned invisibly, drawn on a
# png device (no display needed).
versicolor <- iris[iris$Species == "versicolor", 1:4]
virginica <- iris[iris$Species == "virginica", 1:4]
picture <- tempfile(fileext = ".png")
png(picture, width = 400, height = 400)
drawn <- withVisible(dd_plot(versicolor, virginica, main = "two species"))
invisible(dev.off())
expect_false(drawn$visible)
both <- rbind(versicolor, virginica)
expect_identical(drawn$value$depth_x, unname(spatial_depth(versicolor, at = both)))
expect_identical(drawn$value$depth_y, unname(spatial_depth(virginica, at = both)))
expect_identical(as.integer(table(drawn$value$sample)), c(50L, 50L))
expect_identical(levels(drawn$value$sample), c("versicolor", "virginica"))
expect_true(file.exists(picture) && file.size(picture) > 1000)
unlink(picture)
# With shape = "inner", the depths in each sample are taken in that sample's rank shape.
pdf(NULL)
inner_depths <- dd_plot(versicolor, virginica, shape = "inner")
invisible(dev.off())
expect_identical(inner_depths$depth_x,
                 unname(spatial_depth(versicolor, at = both, shape = "inner")))
expect_identical(inner_depths$depth_y,
                 unname(spatial_depth(virginica, at = both, shape = "inner")))
