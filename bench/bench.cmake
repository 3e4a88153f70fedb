# Benchmarks are registered here.
