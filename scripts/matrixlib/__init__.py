"""The parts of scripts/matrix: running steps, building, describing a probe, writing results."""
