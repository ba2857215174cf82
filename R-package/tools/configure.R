# Prepares src/ for R's build: copies the library's sources into it and writes the Makevars
# that compiles them. Run by ./configure (and ./configure.win) from the package's folder.
#
# The package compiles the library's own sources, never a copy kept by hand. They are found
# in tools/upstream/: in the repository that folder holds links to the library's src/ and
# include/, and R CMD build stores what they point to in the tarball. A checkout that could
# not create the links (Windows without symbolic links) has them as small text files; the
# library's folders one level up are used instead.

library_folder <- function(name) {
    linked <- file.path("tools", "upstream", name)
    beside <- file.path("..", name)
    for (folder in c(linked, beside)) {
        if (dir.exists(folder)) return(folder)
    }
    stop("cannot find the library's ", name, "/ folder (looked in ", linked, " and ", beside,
         "): build the package from the Quenoril repository or from a tarball made by ",
         "R CMD build", call. = FALSE)
}

copy_folder <- function(from, to) {
    unlink(to, recursive = TRUE)
    dir.create(to, recursive = TRUE)
    entries <- list.files(from, all.files = FALSE, no.. = TRUE)
    if (!all(file.copy(file.path(from, entries), to, recursive = TRUE, copy.date = TRUE))) {
        stop("cannot copy ", from, " to ", to, call. = FALSE)
    }
}

# The per-instruction-set units, by file name under paths/, and the processor family each
# belongs to ("other": every architecture without vector units of its own), from the library's
# one list of them, paths/paths.def. Each unit that needs wider instructions declares its
# target in its source, so every unit is compiled with the same options (the kernel decides at
# run time whether it may call one). Any other unit is compiled everywhere.
path_units <- function(library) {
    list_file <- file.path(library, "paths", "paths.def")
    entries <- grep("^QUENORIL_(FMA_)?PATH[(]", readLines(list_file), value = TRUE)
    fields <- regmatches(entries, regexec("^QUENORIL_(FMA_)?PATH[(]([a-z0-9_]+), ([a-z0-9_]+), ",
                                          entries))
    if (length(entries) == 0 || any(lengths(fields) != 4)) {
        stop("cannot read the list of paths in ", list_file, call. = FALSE)
    }
    stats::setNames(vapply(fields, `[`, "", 4), vapply(fields, `[`, "", 3))
}

# Every object is compiled for the exact binary64 sequence: no fused multiply-add, no
# fast-math, no transformation that assumes round-to-nearest. The options are the library's
# own, from exact_fp.hpp, and come last on each command line, after CXXFLAGS from R's
# configuration or a user's ~/.R/Makevars.
exact_fp_options <- function(library) {
    header <- file.path(library, "exact_fp.hpp")
    prefix <- "^// exact floating point: "
    line <- grep(prefix, readLines(header), value = TRUE)
    if (length(line) != 1) stop("cannot read the exact floating-point options in ", header,
                                call. = FALSE)
    sub(prefix, "", line)
}

code_alignment <- "-falign-functions=64 -falign-loops=32"

# The pair loops are written for a compile-time count of vectors per block and of coordinates,
# and GCC unrolls those small loops completely only at -O3; at R's usual -O2 the blocks' arrays
# of vectors stay in memory and the FMA paths run 1.5 to 3.4 times slower. So the library's
# units take -O3 after R's flags, as the library's own release build does
# (cmake/QuenorilCompileFlags.cmake, quenoril_kernel_speed). No result changes with the level.
kernel_speed <- "-O3"

# On ELF systems each function in a section of its own, and the DLL keeps only the sections
# its routines reach (as the library's own modules: cmake/QuenorilCompileFlags.cmake). Other
# linkers are left as R sets them up.
elf_system <- function() Sys.info()[["sysname"]] %in% c("Linux", "FreeBSD", "NetBSD", "OpenBSD")

# With R's -g, the debug sections of the unrolled pair loops at -O3 are most of the DLL (6 of
# its 6.5 MB); on ELF systems they are written compressed (zlib), which debuggers read as they
# are, on the objects and, through the same option at the link, in the DLL.
elf_debug <- "-gz"

target_arch <- function() {
    arch <- R.version$arch
    if (arch %in% c("x86_64", "amd64")) "x86_64"
    else if (arch %in% c("aarch64", "arm64")) "aarch64"
    else arch
}

# (source, object, extra options) for every unit of the library this platform compiles.
library_units <- function(arch, windows, isa_units) {
    sources <- sort(list.files("src/library", pattern = "[.]cpp$", recursive = TRUE))
    # The entry point of the stand-alone Windows DLL; an R package's DLL is R's to load.
    sources <- setdiff(sources, "dllmain.cpp")
    stems <- sub("[.]cpp$", "", basename(sources))
    in_paths <- dirname(sources) == "paths"
    unit_arch <- ifelse(in_paths & stems %in% names(isa_units), isa_units[stems], NA)
    own_arch <- if (arch %in% isa_units) arch else "other"
    keep <- is.na(unit_arch) | unit_arch == own_arch
    # The pair loops' speed depends on where they fall across the CPU's fetch blocks; aligned
    # functions and loop heads make it the same wherever the linker places each unit.
    options <- rep(paste(kernel_speed, code_alignment), length(sources))
    if (elf_system()) options <- paste(options, "-ffunction-sections -fdata-sections", elf_debug)
    # Why Windows objects need it: see cmake/QuenorilCompileFlags.cmake (quenoril_platform).
    if (windows) options <- trimws(paste(options, "-Wa,-muse-unaligned-vector-move"))
    data.frame(source = file.path("library", sources[keep]),
               object = file.path("library", sub("[.]cpp$", ".o", sources[keep])),
               options = options[keep], stringsAsFactors = FALSE)
}

make_rule <- function(object, source, compiler, flags, options) {
    command <- paste(compiler, "$(ALL_CPPFLAGS)", flags, "$(QUENORIL_EXACT_FP)", options,
                     "-c", source, "-o", object)
    sprintf("%s: %s\n\t%s\n", object, source, gsub(" +", " ", trimws(command)))
}

main <- function() {
    copy_folder(library_folder("src"), "src/library")
    copy_folder(library_folder("include"), "src/include")

    windows <- .Platform$OS.type == "windows"
    arch <- target_arch()
    units <- library_units(arch, windows, path_units("src/library"))
    exact_fp <- exact_fp_options("src/library")
    rules <- c(make_rule("init.o", "init.c", "$(CC)", "$(ALL_CFLAGS)", ""),
               mapply(make_rule, units$object, units$source,
                      MoreArgs = list(compiler = "$(CXX)", flags = "$(ALL_CXXFLAGS)"),
                      units$options, USE.NAMES = FALSE))
    template <- readLines("src/Makevars.in")
    objects <- paste(c("init.o", units$object), collapse = " ")
    makevars <- sub("@QUENORIL_OBJECTS@", objects, template, fixed = TRUE)
    makevars <- sub("@QUENORIL_EXACT_FP@", exact_fp, makevars, fixed = TRUE)
    makevars <- sub("@QUENORIL_LINK_OPTIONS@",
                    if (elf_system()) paste("-Wl,--gc-sections", elf_debug) else "",
                    makevars, fixed = TRUE)
    makevars <- unlist(lapply(makevars, function(line) {
        if (line == "@QUENORIL_RULES@") unlist(strsplit(paste(rules, collapse = "\n"), "\n"))
        else line
    }))
    writeLines(makevars, if (windows) "src/Makevars.win" else "src/Makevars")
    cat(sprintf("quenoril: %d library units for %s; exact floating point: %s\n",
                nrow(units), arch, exact_fp))
}

main()
