# The ranks and depths at query points against the library's query cases, bit for bit: samples
# of every generator with points inside, outside and on them, and what the tests' reference
# loop gives there. The build of the library writes the file and names it
# (QUENORIL_QUERY_CASES); run elsewhere, this file has nothing to compare with and stops here.
if (!nzchar(Sys.getenv("QUENORIL_QUERY_CASES"))) {
    exit_file("QUENORIL_QUERY_CASES is not set")
}

source("bits.R")  # read_query_cases, bits: NaN equals NaN, everything else bit for bit

for (case in read_query_cases(Sys.getenv("QUENORIL_QUERY_CASES"))) {
    # rescale = FALSE: the library's plain sequence, which the file holds.
    expect_identical(bits(spatial_ranks(case$x, case$w, at = case$y, rescale = FALSE)),
                     bits(case$ranks), info = case$name)
    expect_identical(bits(spatial_depth(case$x, case$w, at = case$y, rescale = FALSE)),
                     bits(case$depths), info = case$name)
}
