\name{dd_plot}
\alias{dd_plot}
\title{DD-Plot of Two Samples by Spatial Depth}
\description{
  The depth-versus-depth plot of two samples: every point of either sample placed at its
  spatial depth in the first sample (horizontally) and in the second (vertically), with
  the diagonal of equal depths. Two samples from one distribution lie along the diagonal;
  a difference in location pulls them apart towards the axes, one in spread bends them
  off it.
}
\usage{
dd_plot(x, y, shape = NULL, ...)
}
\arguments{
  \item{x, y}{the two samples: numeric matrices, or data frames of numeric columns, one
    point per row, with the same coordinates (matched by name when both have column
    names, otherwise by position).}
  \item{shape}{\code{NULL} (the default) for the depth in the coordinates as they are;
    \code{"inner"} for the depth in each sample in that sample's own rank shape
    (\code{\link{rank_shape}}); or a symmetric positive definite matrix, the shape of
    both, as for \code{\link{spatial_depth}}.}
  \item{\dots}{graphical parameters passed to \code{\link[graphics]{plot}}, in place of
    the plot's own (for example \code{main}, \code{xlab}, \code{col} or \code{pch}).}
}
\details{
  The depths are \code{spatial_depth(x, at = rbind(x, y), shape = shape)} and
  \code{spatial_depth(y, at = rbind(x, y), shape = shape)} (\code{\link{spatial_depth}}). The plot is
  drawn with base graphics on the current device, which may be a file device such as
  \code{\link[grDevices]{png}} without a display.
}
\value{
  Invisibly, a data frame with one row per point, those of \code{x} first: \code{sample},
  a factor naming the sample the point is from (as \code{x} and \code{y} were written in
  the call), and \code{depth_x} and \code{depth_y}, its depths in \code{x} and in \code{y}.
}
\seealso{
  \code{\link{spatial_depth}}, \code{\link{depth_classifier}}.
}
\examples{
versicolor <- iris[iris$Species == "versicolor", 1:4]
virginica <- iris[iris$Species == "virginica", 1:4]
depths <- dd_plot(versicolor, virginica)
# Points deeper in the other species than in their own
table(depths$sample, deeper_in_y = depths$depth_y > depths$depth_x)
# Each species in its own rank shape
dd_plot(versicolor, virginica, shape = "inner")

# Two samples from one distribution lie along the diagonal
set.seed(1)
dd_plot(matrix(rnorm(200), 100), matrix(rnorm(200), 100), main = "One distribution")
}
\keyword{hplot}
\keyword{multivariate}
\keyword{nonparametric}
