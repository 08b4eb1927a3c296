"""What Debian's own OpenCV (python3-opencv, shared libraries as Debian
builds them) makes of an image, for tests that check the programs' static
OpenCV gives the same pixels and bytes.

Usage: /usr/bin/python3 debian_opencv_reference.py SCREENSHOT:MAX_EDGE[,MAX_EDGE...]...
Beside each SCREENSHOT (a PNG file), for each MAX_EDGE, writes
shrunk-MAX_EDGE.png: the screenshot shrunk as a capture shrinks it (longer
edge to MAX_EDGE, linear interpolation, PNG compression 1); and marked.png:
the screenshot with points marked at (100, 200) and (500, 300) as the marked
copy draws two points (filled red circles of radius 10, labels
"P1 (100, 200)" and "P2 (500, 300)", PNG compression 1). One run serves all
screenshots, as loading Debian's OpenCV takes seconds.
"""
import os
import sys

import cv2


def write_references(source, max_edges):
    folder = os.path.dirname(source)
    image = cv2.imread(source, cv2.IMREAD_COLOR)
    if image is None:
        sys.exit(f"cannot read {source}")
    fast = [cv2.IMWRITE_PNG_COMPRESSION, 1]
    for max_edge in max_edges:
        scale = max_edge / max(image.shape[0], image.shape[1])
        shrunk = cv2.resize(image, None, fx=scale, fy=scale)
        cv2.imwrite(os.path.join(folder, f"shrunk-{max_edge}.png"), shrunk, fast)
    marked = image.copy()
    for i, (x, y) in enumerate([(100, 200), (500, 300)]):
        cv2.circle(marked, (x, y), 10, (0, 0, 255), -1)
        cv2.putText(marked, f"P{i + 1} ({x}, {y})", (x - 30 + 40 * i, y - 20), cv2.FONT_HERSHEY_SIMPLEX, 1,
                    (0, 0, 255), 2)
    cv2.imwrite(os.path.join(folder, "marked.png"), marked, fast)


def main():
    for argument in sys.argv[1:]:
        source, edges = argument.rsplit(":", 1)
        write_references(source, [int(edge) for edge in edges.split(",")])


if __name__ == "__main__":
    main()
