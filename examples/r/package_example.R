library(quenoril)
r <- spatial_ranks(iris[, 1:4])  # one point per row
print(head(r, 3), digits = 3)
#      Sepal.Length Sepal.Width Petal.Length Petal.Width
# [1,]       -0.127      0.1593       -0.628      -0.280
# [2,]       -0.225     -0.1753       -0.617      -0.259
# [3,]       -0.369     -0.0181       -0.670      -0.251
