"""plot's SVG time labels over many widths: each centred on its mark, except where
centring would carry it past the right edge (the tool reckons 6.5 pixels a character),
where it ends at the edge; every label just below its mark, inside the picture."""
import re

from wavhost_run import expect_equal, fail, main, sample, wavhost

MARK = re.compile(r'<path d="M([0-9.]+) ([0-9.]+)v4"[^>]*/>\n<text class="time" x="([0-9.]+)" y="([0-9.]+)" '
                  r'text-anchor="(middle|end)">([^<]*)</text>')


def labels_stay_inside_and_centre_where_they_can():
    seen = set()
    for width in range(70, 700, 9):
        svg = wavhost("plot", sample("pcm16"), "-o", "-", "--format", "svg", "--width", str(width)).expect(0, f"plot {width}").out
        height = int(re.search(r'<svg[^>]* height="([0-9]+)"', svg).group(1))
        marks = MARK.findall(svg)
        if not marks:
            fail(f"width {width}: no time labels")
        for position, below, x, y, anchor, label in marks:
            centred = float(position) + 6.5 * len(label) / 2 <= width
            expect_equal(anchor, "middle" if centred else "end", f"width {width}: label {label} at {position}")
            expect_equal(float(x), float(position) if centred else width - 1, f"width {width}: label {label}'s x")
            # Its baseline a text line below the mark's foot, and inside the picture.
            if not float(below) + 4 + 9 <= float(y) <= height:
                fail(f"width {width}: label {label} at y {y}, its mark ends at {float(below) + 4}, picture {height}")
            seen.add(anchor)
    expect_equal(seen, {"middle", "end"}, "labels centred and labels at the edge")


if __name__ == "__main__":
    main([labels_stay_inside_and_centre_where_they_can])
