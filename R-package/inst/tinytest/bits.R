# Binary64 values as the 16 hexadecimal digits of their bits and back, for comparing ranks bit
# for bit and for reading the library's table of cases (the file its tests/hosts/write_cases.cpp
# writes). Sourced by the tests here and by the library's R host test.

hex_to_double <- function(hex) {
    digits <- unlist(lapply(hex, substring, seq(1, 15, 2), seq(2, 16, 2)))
    readBin(as.raw(strtoi(digits, 16L)), "double", n = length(hex), size = 8, endian = "big")
}

double_to_hex <- function(v) {
    bytes <- matrix(as.character(writeBin(as.double(v), raw(), size = 8, endian = "big")), 8)
    apply(bytes, 2, paste, collapse = "")
}

# NaN equals NaN (their sign and payload differ between machines, and R's NA is one);
# everything else, the sign of zero too, bit for bit. Keeps the dimensions and names of m.
bits <- function(m) ifelse(is.na(m), "NaN", double_to_hex(m))

# The cases of a file of cases: after comment lines, a line with the count, then one line per
# case of tab-separated fields; case(f, values) makes one case of the fields f, values(field)
# reading a field of bits as doubles.
read_case_file <- function(path, case) {
    lines <- readLines(path)
    lines <- lines[!startsWith(lines, "#")]
    declared <- as.integer(strsplit(lines[[1]], "\t", fixed = TRUE)[[1]][[2]])
    values <- function(field) hex_to_double(strsplit(field, " ", fixed = TRUE)[[1]])
    cases <- lapply(strsplit(lines[-1], "\t", fixed = TRUE), case, values)
    if (length(cases) == 0 || length(cases) != declared) {
        stop("read ", length(cases), " cases from ", path, ", expected ", declared)
    }
    cases
}

# The cases of the table as lists of name, n, p, x (n-by-p), w and the expected ranks: one
# line per case of name, n, p and the bits of x (column-major), w and the ranks.
read_cases <- function(path) {
    read_case_file(path, function(f, values) {
        n <- as.integer(f[[2]])
        p <- as.integer(f[[3]])
        list(name = f[[1]], n = n, p = p, x = matrix(values(f[[4]]), n, p),
             w = values(f[[5]]), expected = matrix(values(f[[6]]), n, p))
    })
}

# The query cases (a sample, points to rank against it and what the library gives there) as
# lists of name, n, p, m, x (n-by-p), w, y (m-by-p), the expected ranks at y (m-by-p) and the
# expected depths (m): one line per case of name, n, p, m and the bits of x, w, y
# (column-major), the ranks and the depths.
read_query_cases <- function(path) {
    read_case_file(path, function(f, values) {
        n <- as.integer(f[[2]])
        p <- as.integer(f[[3]])
        m <- as.integer(f[[4]])
        list(name = f[[1]], n = n, p = p, m = m, x = matrix(values(f[[5]]), n, p),
             w = values(f[[6]]), y = matrix(values(f[[7]]), m, p),
             ranks = matrix(values(f[[8]]), m, p), depths = values(f[[9]]))
    })
}

# The cases of the statistics' case file as lists of name, function, x (n-by-p) and, where the
# case gives them, w, center, groups, shape, df, the expected values (a matrix), and the
# tolerance (0: the same bits). One field per line, "case <name>" to "end"; the values as bits.
read_statistics_cases <- function(path) {
    lines <- readLines(path)
    lines <- lines[nzchar(lines) & !startsWith(lines, "#")]
    cases <- list()
    case <- NULL
    for (line in strsplit(lines, " ", fixed = TRUE)) {
        key <- line[[1]]
        rest <- line[-1]
        if (key == "case") {
            case <- list(name = paste(rest, collapse = " "))
        } else if (key == "end") {
            cases[[length(cases) + 1]] <- case
            case <- NULL
        } else if (is.null(case)) {
            stop("a line outside a case in ", path, ": ", paste(line, collapse = " "))
        } else {
            case[[key]] <- switch(key,
                function_name = , "function" = rest[[1]],
                x = , expect = {
                    dims <- as.integer(rest[1:2])
                    values <- hex_to_double(rest[-(1:2)])
                    if (length(values) != prod(dims)) stop(case$name, ": ", key, " is short")
                    matrix(values, dims[[1]], dims[[2]])
                },
                w = , center = hex_to_double(rest),
                groups = as.integer(rest),
                shape = , tolerance = , df = rest[[1]],
                stop(case$name, ": unknown field ", key))
        }
    }
    if (!is.null(case)) stop(path, " ends inside the case ", case$name)
    if (length(cases) == 0) stop("no cases in ", path)
    cases
}
