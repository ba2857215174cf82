# Spatial depth of the Old Faithful eruptions (R's `faithful`: eruption time and waiting time
# of 272 eruptions), each variable standardised first, since the spatial rank is not affine
# invariant. The least deep eruptions are the outlying ones; the depth on a grid (the rank
# function evaluated at other points, `at =`) draws the contours.
#
#     Rscript examples/r/depth_example.R [picture.png]
library(quenoril)

x <- scale(faithful)
depth <- spatial_depth(x)  # the depth of each eruption within the sample
least_deep <- order(depth)[1:5]
print(data.frame(faithful[least_deep, ], depth = round(depth[least_deep], 4)))

# The rank function of the sample on a grid: its depth contours.
grid <- expand.grid(eruptions = seq(-2.5, 2.5, length.out = 101),
                    waiting = seq(-2.5, 2.5, length.out = 101))
on_grid <- matrix(spatial_depth(x, at = grid), 101, 101)

picture <- commandArgs(trailingOnly = TRUE)[1]
if (!is.na(picture)) {
    png(picture, width = 720, height = 600, res = 96)
    contour(unique(grid$eruptions), unique(grid$waiting), on_grid,
            levels = seq(0.1, 0.9, 0.1), col = "grey50",
            xlab = "eruption time (standardised)", ylab = "waiting time (standardised)",
            main = "Spatial depth of the Old Faithful eruptions")
    points(x, pch = 19, cex = 0.6, col = "#1f4e79")
    points(x[least_deep, , drop = FALSE], pch = 1, cex = 2, lwd = 2, col = "#c0392b")
    text(x[least_deep, , drop = FALSE], labels = least_deep, pos = 4, col = "#c0392b")
    invisible(dev.off())
}
