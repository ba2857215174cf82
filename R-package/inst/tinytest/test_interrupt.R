# An interrupt (SIGINT, what Ctrl-C sends) stops a long call soon, with one process and with
# two: another R process ranks a sample that would take minutes, is sent SIGINT while it is
# inside the call, and reports that the call ended with an interrupt, that nothing was
# assigned, that the session still ranks correctly, and that no process of the call is left.
# The time from the signal to the end of the call is printed (it is not a test of speed: the
# call would otherwise run for more than a minute, far past the wait below).
if (.Platform$OS.type != "unix") exit_file("SIGINT is sent to processes on Unix only")

rscript <- file.path(R.home("bin"), "Rscript")
library_path <- dirname(find.package("quenoril"))

# The other process: ranks 400,000 points of 3 coordinates (1.6e11 pairs) with the given
# cores after writing its process id, then writes what it saw, line by line: how the call
# ended, whether the result was left unassigned, whether a small call still gives its known
# ranks, its processes still alive a moment after the call (from /proc where there is one,
# else "unknown"), and when the call ended.
child <- function(library_path, cores, folder) {
    library(quenoril, lib.loc = library_path)
    set.seed(1)
    x <- matrix(rnorm(400000 * 3), ncol = 3)
    children <- function() {
        if (!dir.exists("/proc/self")) return("unknown")
        found <- character()
        for (id in list.files("/proc", pattern = "^[0-9]+$")) {
            stat <- suppressWarnings(tryCatch(readLines(file.path("/proc", id, "stat")),
                                              error = function(e) character()))
            if (length(stat) == 0) next  # a process that has just ended
            fields <- strsplit(sub("^.*\\) ", "", stat[[1]]), " ")[[1]]
            if (length(fields) >= 2 && fields[[2]] == as.character(Sys.getpid())) {
                found <- c(found, id)
            }
        }
        paste(found, collapse = " ")
    }
    writeLines(as.character(Sys.getpid()), file.path(folder, "pid.part"))
    file.rename(file.path(folder, "pid.part"), file.path(folder, "pid"))
    ranks <- "unset"
    outcome <- tryCatch({
        ranks <- spatial_ranks(x, cores = cores)
        "finished"
    }, interrupt = function(condition) "interrupted")
    ended <- Sys.time()
    Sys.sleep(0.5)
    usable <- identical(spatial_ranks(rbind(c(0, 0), c(3, 4))), rbind(c(-0.3, -0.4), c(0.3, 0.4)))
    writeLines(c(outcome, identical(ranks, "unset"), usable, children(),
                 format(as.numeric(ended), nsmall = 6)), file.path(folder, "result.part"))
    file.rename(file.path(folder, "result.part"), file.path(folder, "result"))
}

# Waits up to seconds for the file, or until the process pid (if given) has ended; TRUE if
# the file is there.
appears <- function(file, seconds, pid = NULL) {
    deadline <- Sys.time() + seconds
    while (!file.exists(file) && Sys.time() < deadline &&
           (is.null(pid) || tools::pskill(pid, 0L))) {
        Sys.sleep(0.02)
    }
    file.exists(file)
}

for (cores in c(1, 2)) {
    folder <- tempfile("interrupt")
    dir.create(folder)
    script <- file.path(folder, "child.R")
    writeLines(c(paste("child <-", paste(deparse(child), collapse = "\n")),
                 sprintf("child(%s, %d, %s)", deparse(library_path), cores, deparse(folder))),
               script)
    system2(rscript, c("--vanilla", shQuote(script)), wait = FALSE,
            stdout = file.path(folder, "output"), stderr = file.path(folder, "output"))
    info <- sprintf("cores = %d", cores)
    expect_true(appears(file.path(folder, "pid"), 60), info = info)
    pid <- as.integer(readLines(file.path(folder, "pid")))
    Sys.sleep(1)  # well inside the call, which takes minutes
    sent <- Sys.time()
    tools::pskill(pid, tools::SIGINT)
    if (!appears(file.path(folder, "result"), 30, pid)) {
        tools::pskill(pid, tools::SIGKILL)
        expect_true(FALSE, info = paste(info, ": no result 30 s after SIGINT; its output:",
                                        paste(readLines(file.path(folder, "output")),
                                              collapse = " | ")))
        next
    }
    result <- readLines(file.path(folder, "result"))
    expect_identical(result[1:3], c("interrupted", "TRUE", "TRUE"), info = info)
    expect_true(result[[4]] %in% c("", "unknown"), info = paste(info, ": left", result[[4]]))
    cat(sprintf("%s: the call ended %.3f s after SIGINT\n", info,
                as.numeric(result[[5]]) - as.numeric(sent)))
    unlink(folder, recursive = TRUE)
}
