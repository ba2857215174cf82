"""The timing scaffold of the Python benchmarks under bench/: what ran them (the CPU and the
load on it), wall-clock runs of a call, two calls taking turns, and the bit comparison of
their results. Imports nothing but NumPy and the standard library, so that every script can
take it whatever else it needs."""

import os
import platform
import time

import numpy as np


def cpu_model():
    try:
        with open("/proc/cpuinfo", encoding="utf-8") as info:
            for line in info:
                if line.startswith("model name"):
                    return line.split(":", 1)[1].strip()
    except OSError:
        pass
    return platform.processor() or platform.machine()


def cpu_description():
    """The model name, and what the model name of a virtual machine often leaves out: the
    family and model numbers and whether the cores have AVX-512."""
    family = model = None
    avx512 = False
    try:
        with open("/proc/cpuinfo", encoding="utf-8") as info:
            for line in info:
                key, _, value = line.partition(":")
                key = key.strip()
                if key == "cpu family" and family is None:
                    family = value.strip()
                elif key == "model" and model is None:
                    model = value.strip()
                elif key == "flags":
                    avx512 = "avx512f" in value.split()
    except OSError:
        return cpu_model()
    details = [f"family {family} model {model}" if family else None, "AVX-512" if avx512 else None]
    return ", ".join([cpu_model()] + [d for d in details if d])


def available_cores():
    if hasattr(os, "sched_getaffinity"):
        return len(os.sched_getaffinity(0))
    return os.cpu_count() or 1


def load_average():
    return list(os.getloadavg()) if hasattr(os, "getloadavg") else None


def timed(call, repeats):
    """The wall-clock seconds of repeats runs of call, and the last run's result."""
    seconds, result = [], None
    for _ in range(repeats):
        start = time.perf_counter()
        result = call()
        seconds.append(time.perf_counter() - start)
    return seconds, result


def same_bits(a, b):
    """NaN equals NaN; everything else, the sign of zero too, bit for bit."""
    return np.array_equal(np.where(np.isnan(a), np.nan, a).view(np.uint64),
                          np.where(np.isnan(b), np.nan, b).view(np.uint64))


def turns(call, baseline_call, repeats, expected, what):
    """repeats runs of call, each after a run of baseline_call, so that both meet the same load
    from whatever else runs on the machine; every result of call checked against expected.
    The seconds of the baseline's runs and of call's."""
    baseline, seconds = [], []
    for _ in range(repeats):
        baseline += timed(baseline_call, 1)[0]
        took, result = timed(call, 1)
        seconds += took
        if not same_bits(expected, result):
            raise SystemExit(f"{what}: the ranks differ from one call's")
    return baseline, seconds
