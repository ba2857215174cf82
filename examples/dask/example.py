import distributed
import numpy as np
import quenoril
import quenoril.distributed

if __name__ == "__main__":  # the workers are processes that start by importing this file
    rng = np.random.default_rng(2026)
    x, w = rng.standard_normal((2000, 3)), rng.uniform(0.5, 2.0, 2000)
    with distributed.Client(n_workers=2, threads_per_worker=1) as client:
        r = quenoril.distributed.spatial_ranks(x, w, client=client)
    print(np.array_equal(r, quenoril.spatial_ranks(x, w)))  # True: the same bits
