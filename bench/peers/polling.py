"""Polling shared by the benchmark drivers."""
import time


def wait_until(check, limit, step=0.05):
    """True as soon as check() is; False when `limit` seconds pass first."""
    end = time.monotonic() + limit
    while time.monotonic() < end:
        if check():
            return True
        time.sleep(step)
    return False
