# Do Anderson's three species of iris differ in location? The spatial rank test of R's iris
# data (four measurements of 50 flowers of each species), with the chi-square p-value, in its
# affine invariant form, and with a permutation p-value; then the spatial median and a sign
# test of one species.
#
#     Rscript examples/r/statistics_example.R
library(quenoril)

flowers <- iris[, 1:4]
print(spatial_rank_test(flowers, iris$Species))
print(spatial_rank_test(flowers, iris$Species, shape = "inner"))

# Two species that are closer: versicolor and virginica, by permutation.
two <- droplevels(iris[iris$Species != "setosa", ])
set.seed(2027)
print(spatial_rank_test(two[, 1:4], two$Species, permutations = 999))

# The setosa flowers: their spatial median, and a sign test of a centre near it.
setosa <- iris[iris$Species == "setosa", 1:4]
print(round(spatial_median(setosa), 3))
print(spatial_sign_test(setosa, mu = c(5, 3.4, 1.5, 0.25), shape = "inner"))
