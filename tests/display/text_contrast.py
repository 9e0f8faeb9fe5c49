#!/usr/bin/python3
"""Measures, on a screenshot of one window, how each text reads against what is
behind it: for each control's rectangle, the contrast ratio (WCAG 2) between the
pixel that stands out most from the rest (the text) and the middle lightness of the
rectangle (what is behind it). Prints one line per control and fails when any is
below the least ratio.

Usage: text_contrast.py SCREENSHOT.ppm SCALE LEAST_RATIO NAME:LEFT,TOP,WIDTH,HEIGHT[:INSET]...
Places are in twips of the window's client area (15 to a logical pixel); INSET, in
logical pixels, keeps a box's or a button's border out of the rectangle. A NAME of
"dark" or "light" names a place without text instead, whose middle lightness must be
below 0.2 or above 0.5: the check that the theme asked for is the one shown."""
import sys


def read_ppm(path):
    with open(path, "rb") as f:
        data = f.read()
    fields = []
    i = 0
    while len(fields) < 4:
        while data[i:i + 1].isspace():
            i += 1
        if data[i:i + 1] == b"#":
            while data[i:i + 1] not in (b"\n", b""):
                i += 1
            continue
        start = i
        while not data[i:i + 1].isspace():
            i += 1
        fields.append(data[start:i])
    if fields[0] != b"P6" or int(fields[3]) != 255:
        raise ValueError(f"{path}: not an 8-bit binary PPM")
    width, height = int(fields[1]), int(fields[2])
    return width, height, data[i + 1:]


def linear(channel):
    c = channel / 255
    return c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4


LUMINANCE = [linear(v) for v in range(256)]


def luminance(r, g, b):
    return 0.2126 * LUMINANCE[r] + 0.7152 * LUMINANCE[g] + 0.0722 * LUMINANCE[b]


def ratio(a, b):
    return (max(a, b) + 0.05) / (min(a, b) + 0.05)


def pixels(scale, twips):
    # Logical pixels as the window rounds them, then device pixels.
    return round(((2 * twips + 15) // 30) * scale)


def main():
    if len(sys.argv) < 5:
        print(__doc__, file=sys.stderr)
        return 2
    width, height, data = read_ppm(sys.argv[1])
    scale = float(sys.argv[2])
    least = float(sys.argv[3])
    failed = []
    for box in sys.argv[4:]:
        parts = box.split(":")
        name = parts[0]
        left, top, w, h = (int(v) for v in parts[1].split(","))
        inset = round(float(parts[2]) * scale) if len(parts) > 2 else 0
        x0, y0 = pixels(scale, left) + inset, pixels(scale, top) + inset
        x1, y1 = pixels(scale, left + w) - inset, pixels(scale, top + h) - inset
        if not (0 <= x0 < x1 <= width and 0 <= y0 < y1 <= height):
            failed.append(f"{name}: rectangle {x0},{y0}-{x1},{y1} outside the picture")
            continue
        values = []
        for y in range(y0, y1):
            row = data[(y * width + x0) * 3:(y * width + x1) * 3]
            values.extend(luminance(row[i], row[i + 1], row[i + 2]) for i in range(0, len(row), 3))
        values.sort()
        behind = values[len(values) // 2]
        if name in ("dark", "light"):
            shown = behind < 0.2 if name == "dark" else behind > 0.5
            print(f"   the window is {name}: lightness {behind:.3f}")
            if not shown:
                failed.append(f"the window is not {name}: lightness {behind:.3f}")
            continue
        text = max(values, key=lambda v: ratio(v, behind))
        measured = ratio(text, behind)
        verdict = "ok" if measured >= least else "TOO LOW"
        print(f"   {name:14} {measured:5.2f}:1  text {text:.3f} on {behind:.3f}  {verdict}")
        if measured < least:
            failed.append(f"{name} reads at {measured:.2f}:1")
    if failed:
        print("below {}:1: {}".format(least, "; ".join(failed)), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
