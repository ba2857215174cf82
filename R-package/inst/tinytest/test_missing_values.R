# Missing values (NA and NaN, in coordinates or weights) under each na.action, as R's model
# functions treat them. Infinite values are not missing.

y <- rbind(a = c(0, 0), b = c(3, 4), c = c(NA, 1), d = c(4, 0), e = c(NaN, 2), f = c(1, 1))
complete <- c("a", "b", "d", "f")
expected <- spatial_ranks(y[complete, ])

# na.pass, the default: missing values travel through the arithmetic and poison every rank.
expect_true(all(is.na(spatial_ranks(y))))
expect_identical(spatial_ranks(y), spatial_ranks(y, na.action = na.pass))
expect_true(all(is.na(spatial_ranks(y[complete, ], w = c(1, NA, 1, 1)))))

# na.fail: an error, and none without missing values.
expect_error(spatial_ranks(y, na.action = na.fail), "missing values")
expect_error(spatial_ranks(y[complete, ], w = c(1, 1, NA, 1), na.action = "na.fail"),
             "missing values")
expect_identical(spatial_ranks(y[complete, ], na.action = na.fail), expected)

# na.omit: the ranks of the complete points, as if the others were never there, and the
# omitted rows named in the "na.action" attribute.
omitted <- spatial_ranks(y, na.action = na.omit)
expect_identical(`attr<-`(omitted, "na.action", NULL), expected)
expect_identical(as.integer(attr(omitted, "na.action")), c(3L, 5L))
expect_identical(names(attr(omitted, "na.action")), c("c", "e"))
expect_inherits(attr(omitted, "na.action"), "omit")
expect_identical(spatial_ranks(y, na.action = "na.omit"), omitted)

# na.exclude: the same ranks, with rows of NA where the incomplete points were.
excluded <- spatial_ranks(y, na.action = na.exclude)
expect_identical(dim(excluded), dim(y))
expect_identical(rownames(excluded), rownames(y))
expect_identical(excluded[complete, ], expected)
expect_true(all(is.na(excluded[c("c", "e"), ])))

# A missing weight removes its point as a missing coordinate does; without row names the
# rows still line up.
w <- c(1, 2, 1, NA, 1, 1)
plain <- unname(y)
plain[c(3, 5), ] <- 9
by_weight <- spatial_ranks(plain, w, na.action = na.exclude)
expect_identical(by_weight[-4, ], spatial_ranks(plain[-4, ], w[-4]))
expect_true(all(is.na(by_weight[4, ])))
expect_identical(as.integer(attr(spatial_ranks(plain, w, na.action = na.omit), "na.action")), 4L)

# Infinite coordinates pass every na.action and give NaN in their row and column.
z <- rbind(c(0, 0), c(Inf, 1), c(1, 2))
for (action in list(na.pass, na.omit, na.exclude, na.fail)) {
    r <- spatial_ranks(z, na.action = action)
    expect_identical(dim(r), c(3L, 2L))
    expect_true(all(is.nan(r[2, ])) && all(is.nan(r[, 1])))
    expect_false(anyNA(r[c(1, 3), 2]))
}
