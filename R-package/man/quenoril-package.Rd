\name{quenoril-package}
\alias{quenoril-package}
\alias{quenoril}
\docType{package}
\title{Exact Weighted Spatial Ranks}
\description{
  \code{\link{spatial_ranks}} computes the weighted spatial rank of every point of a
  sample, or of other points with respect to it, and \code{\link{spatial_depth}} the
  spatial depth there, with results that are the same bit for bit on every machine
  (\code{NaN} exactly where the defining sequence gives \code{NaN}, whichever \code{NaN}
  it is). The package compiles the Quenoril library's own sources; its routines
  \code{wtdr_}, \code{wtdr_rows_} and \code{wtdr_at_} are registered as \code{.C}
  routines. \code{\link{depth_classifier}} classifies by depth and \code{\link{dd_plot}}
  draws the depth of two samples in each other.
}
\seealso{\code{\link{spatial_ranks}}, \code{\link{spatial_depth}},
  \code{\link{depth_classifier}}, \code{\link{dd_plot}}}
\keyword{package}
