"""The image work of one step in Python (PIL screenshot + OpenCV), for
comparison with bench_capture_pipeline on the same display: the
straightforward way, on one thread, every read decoding the file it reads.

Usage: /usr/bin/python3 capture_pipeline.py RUNS FOLDER RESULT_JSON
Writes FOLDER/screen.png and FOLDER/screen_label<n>.png, prints the median
of each stage and writes every run's times (milliseconds) per stage to
RESULT_JSON.
"""
import base64
import json
import os
import statistics
import sys
import time

import cv2
import numpy as np
from PIL import ImageGrab

MAX_PNG = 1280
STAGES = ["screenshot", "rgb_to_bgr", "shrink", "png_write", "read_back", "png_encode", "base64",
          "size_read", "marked_copy", "total"]


def mark(path, point, label_path):
    """The marked copy: read the screenshot back, draw the target, write the copy."""
    image = cv2.imread(path, cv2.IMREAD_COLOR)
    if image is None:
        return False
    x, y = point
    cv2.circle(image, (x, y), 10, (0, 0, 255), -1)
    cv2.putText(image, f"({x}, {y})", (x - 30, y - 20), cv2.FONT_HERSHEY_SIMPLEX, 1, (0, 0, 255), 2)
    return cv2.imwrite(label_path, image, [cv2.IMWRITE_PNG_COMPRESSION, 1])


def run_once(folder, step, timings):
    total = 0.0
    path = os.path.join(folder, "screen.png")

    def timed(stage, work):
        nonlocal total
        start = time.perf_counter()
        result = work()
        elapsed = (time.perf_counter() - start) * 1000
        timings.setdefault(stage, []).append(elapsed)
        total += elapsed
        return result

    shot = timed("screenshot", lambda: ImageGrab.grab())
    image = timed("rgb_to_bgr", lambda: cv2.cvtColor(np.array(shot), cv2.COLOR_RGB2BGR))

    def shrink():
        max_edge = max(image.shape[0], image.shape[1])
        if max_edge > MAX_PNG:
            scale = MAX_PNG / max_edge
            return cv2.resize(image, None, fx=scale, fy=scale)
        return image

    image = timed("shrink", shrink)
    if not timed("png_write", lambda: cv2.imwrite(path, image, [cv2.IMWRITE_PNG_COMPRESSION, 1])):
        raise RuntimeError("write failed")
    read_back = timed("read_back", lambda: cv2.imread(path))
    png = timed("png_encode", lambda: cv2.imencode(".png", read_back)[1])
    timed("base64", lambda: base64.b64encode(png.tobytes()).decode("ascii"))
    height, width = timed("size_read", lambda: cv2.imread(path, cv2.IMREAD_COLOR).shape[:2])
    label_path = os.path.join(folder, f"screen_label{step}.png")
    if not timed("marked_copy", lambda: mark(path, (width // 2, height // 2), label_path)):
        raise RuntimeError("marking failed")
    timings.setdefault("total", []).append(total)


def main():
    runs, folder, result_path = int(sys.argv[1]), sys.argv[2], sys.argv[3]
    run_once(folder, 0, {})  # warm-up
    timings = {}
    for step in range(1, runs + 1):
        run_once(folder, step, timings)
    medians = {stage: statistics.median(timings[stage]) for stage in STAGES}
    for stage in STAGES:
        print(f"{stage:12s} {medians[stage]:8.2f} ms")
    with open(result_path, "w", encoding="utf-8") as out:
        json.dump(timings, out)


if __name__ == "__main__":
    main()
