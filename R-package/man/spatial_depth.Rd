\name{spatial_depth}
\alias{spatial_depth}
\title{Exact Weighted Spatial Depth}
\description{
  The weighted spatial depth of every point of a sample, or of other points with
  respect to the sample: one minus the length of the spatial rank there. Depth is
  near 1 in the middle of the sample and falls towards 0 far from it, so the least
  deep points are the outlying ones.
}
\usage{
spatial_depth(x, w = NULL, at = NULL, na.action = na.pass, cores = 1,
              shape = NULL)
}
\arguments{
  \item{x}{the sample: a numeric matrix, or a data frame of numeric columns, with
    one point per row and one coordinate per column, as for
    \code{\link{spatial_ranks}}.}
  \item{w}{a numeric vector of weights, one per point, or \code{NULL} (the default)
    for weight 1 on every point.}
  \item{at}{\code{NULL} (the default) for the depth of the sample's own points, or
    the points at which to evaluate it: a numeric matrix or a data frame of numeric
    columns with the coordinates of \code{x}, matched by name when both have column
    names, otherwise by position.}
  \item{na.action}{what happens to points of the sample with missing values, as for
    \code{\link{spatial_ranks}}.}
  \item{cores}{the number of processes that share the work, or a cluster made by
    \code{\link[parallel]{makeCluster}}, as for \code{\link{spatial_ranks}}.}
  \item{shape}{\code{NULL} (the default), a symmetric positive definite matrix, or
    \code{"inner"}: the standardisation of the points before ranking, as for
    \code{\link{spatial_ranks}}. \code{"inner"} gives an affine invariant depth.}
}
\details{
  The depth at a point \eqn{y}{y} is \eqn{1 - \|r(y)\|}{1 - |r(y)|}, with
  \eqn{r(y)}{r(y)} the sample's weighted spatial rank there
  (\code{\link{spatial_ranks}}, with the same \code{x}, \code{w}, \code{at},
  \code{na.action}, \code{cores} and \code{shape}). The length is formed as the library forms
  lengths, one rounded binary64 operation at a time: the squares of the rank's
  coordinates added in coordinate order from zero, the correctly rounded square
  root, then the difference from 1. The depths are therefore the same bit for bit
  on every machine, as the ranks are.

  With every weight positive the rank lies in the unit ball, so the depth lies in
  \eqn{[0, 1]}{[0, 1]} up to a few units in the last place. With weights of both
  signs the rank can be longer than 1 and the depth negative.

  Missing values, and \code{at}'s points with a missing coordinate, give \code{NA}
  depths where \code{\link{spatial_ranks}} gives rows of \code{NA}; a sample
  without points is refused.
}
\value{
  A double vector with one depth per point of the sample (or of \code{at}), named
  by the row names of \code{x} (or of \code{at}) when it has them. With
  \code{na.omit} and without \code{at}, the depths of the complete points only, and
  the attribute \code{"na.action"} lists the others.
}
\seealso{
  \code{\link{spatial_ranks}}.
}
\examples{
# The depth of each flower among all 150 of Anderson's irises: the least deep
# are the most outlying flowers in the four measurements.
depth <- spatial_depth(iris[, 1:4])
summary(depth)
iris[order(depth)[1:3], ]

# The stack loss data: the least deep days of plant operation
stack_depth <- spatial_depth(stackloss)
stackloss[stack_depth < quantile(stack_depth, 0.1), ]

# Depth of the versicolor flowers within the setosa and within the virginica
# flowers: the ranks of one sample within another, and their lengths.
setosa <- iris[iris$Species == "setosa", 1:4]
versicolor <- iris[iris$Species == "versicolor", 1:4]
virginica <- iris[iris$Species == "virginica", 1:4]
summary(spatial_depth(setosa, at = versicolor))
summary(spatial_depth(virginica, at = versicolor))
head(spatial_ranks(virginica, at = versicolor), 3)

# Weights of both signs: the depth can be negative
spatial_depth(matrix(c(0, 1)), w = c(2, -1), at = matrix(c(0.5, 2)))

# An affine invariant depth: the flowers' rank shape standardises them first
summary(spatial_depth(iris[, 1:4], shape = "inner"))
}
\keyword{multivariate}
\keyword{nonparametric}
