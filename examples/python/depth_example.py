import numpy as np
import quenoril

rng = np.random.default_rng(1)
train = rng.standard_normal((500, 3))
new = np.vstack([rng.standard_normal((4, 3)), [[4.0, 4.0, 4.0]]])
depth = quenoril.spatial_depth(train, at=new)  # the last point lies far outside
print(np.argmin(depth), quenoril.spatial_ranks(train, at=train).tobytes()
      == quenoril.spatial_ranks(train).tobytes())  # 4 True

# A point with a missing coordinate: left out of the sample, its depth NaN.
gappy = np.vstack([train, [[np.nan, 0.0, 0.0]]])
omitted = quenoril.spatial_depth(gappy, nan_policy="omit")
depth_of_train = quenoril.spatial_depth(train)
print(omitted[-1], omitted[:-1].tobytes() == depth_of_train.tobytes())  # nan True

# Squared differences past binary64's range: without rescaling every point looks central.
huge = train * 1e155
plain, rescaled = (quenoril.spatial_depth(huge, rescale=r) for r in (False, True))
print(round(plain.min(), 3), np.abs(rescaled - depth_of_train).max() < 1e-12)  # 0.996 True
