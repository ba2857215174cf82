source("examples/r/without_package.R")
x <- rbind(c(0, 0), c(3, 4))  # one point per row
r <- wtdr(x, w = c(1, 3))
print(r, digits = 17)
#                      [,1]                 [,2]
# [1,] -0.44999999999999996 -0.60000000000000009
# [2,]  0.14999999999999999  0.20000000000000001
