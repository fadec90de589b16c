#!/usr/bin/python3
"""Draws the program's own artwork into assets/.

Everything here is painted from scratch with Pillow and NumPy (Debian:
python3-pil, python3-numpy) and the fonts of fonts-urw-base35 (the Z003
script face) and fonts-ipafont (Japanese); the chime is made with sox.
The results are committed, so building the program needs none of this.

    /usr/bin/python3 tools/make_assets.py            # writes assets/
    /usr/bin/python3 tools/make_assets.py OUTDIR     # writes elsewhere

The output is deterministic: every random choice comes from fixed seeds.
"""

import os
import random
import struct
import subprocess
import sys

import numpy as np
from PIL import Image, ImageDraw, ImageFilter, ImageFont

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "assets")

SCRIPT_FONT = "/usr/share/fonts/opentype/urw-base35/Z003-MediumItalic.otf"
MINCHO_FONT = "/usr/share/fonts/opentype/ipafont-mincho/ipam.ttf"
GOTHIC_FONT = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf"
PGOTHIC_FONT = "/usr/share/fonts/opentype/ipafont-gothic/ipagp.ttf"

# The title menu's picture buttons: name, word, box (left, top, width, height).
BUTTONS = [
    ("new", "New", (120, 113, 59, 21)),
    ("load", "Load", (126, 141, 43, 28)),
    ("end", "End", (126, 178, 43, 22)),
    ("info", "Version info", (225, 278, 72, 20)),
    ("about", "About ルシファー", (2, 279, 72, 19)),
]

WHITE = (255, 255, 255)
DARK_RED = (150, 10, 24)
HALO = (255, 238, 214)


# ---------------------------------------------------------------- helpers

def out(name):
    return os.path.join(OUT, name)


def lerp(a, b, t):
    a = np.asarray(a, dtype=np.float64)
    b = np.asarray(b, dtype=np.float64)
    t = np.asarray(t, dtype=np.float64)[..., None]
    return a + (b - a) * t


def vertical_gradient(w, h, stops):
    """stops: list of (y fraction, colour); returns float HxWx3."""
    ys = np.linspace(0.0, 1.0, h)
    col = np.zeros((h, 3))
    for i in range(3):
        col[:, i] = np.interp(ys, [s[0] for s in stops], [s[1][i] for s in stops])
    return np.repeat(col[:, None, :], w, axis=1)


def radial(w, h, cx, cy, r):
    """Distance from (cx, cy) in units of r, HxW."""
    yy, xx = np.mgrid[0:h, 0:w]
    return np.hypot(xx - cx, yy - cy) / r


def blend(img, colour, alpha):
    """img HxWx3 float, alpha HxW in 0..1."""
    a = np.clip(alpha, 0.0, 1.0)[..., None]
    return img * (1 - a) + np.asarray(colour, dtype=np.float64) * a


def mask_from_drawing(w, h, draw_fn, scale=4, blur=0.0):
    """Draws white-on-black at scale x, returns an antialiased mask HxW 0..1."""
    m = Image.new("L", (w * scale, h * scale), 0)
    draw_fn(ImageDraw.Draw(m), scale)
    m = m.resize((w, h), Image.LANCZOS)
    if blur:
        m = m.filter(ImageFilter.GaussianBlur(blur))
    return np.asarray(m, dtype=np.float64) / 255.0


def to_image(arr):
    return Image.fromarray(np.clip(np.rint(arr), 0, 255).astype(np.uint8), "RGB")


def save_gif(img, path, colours=256, dither=True):
    """Saves an RGB picture as GIF; exact when it has few enough colours."""
    img = img.convert("RGB")
    n = img.getcolors(1 << 24)
    if n is not None and len(n) <= colours:
        pal = [c for _, c in n]
        p = Image.new("P", img.size)
        p.putpalette([v for c in pal for v in c] + [0] * (3 * (256 - len(pal))))
        lookup = {c: i for i, c in enumerate(pal)}
        p.putdata([lookup[c] for c in img.getdata()])
    else:
        p = img.quantize(colors=colours, method=Image.Quantize.MEDIANCUT,
                         dither=Image.Dither.FLOYDSTEINBERG if dither else Image.Dither.NONE)
    p.save(path, "GIF", optimize=False)


def save_gif_keep(base, img, path):
    """Saves img as GIF so that every pixel equal to base stays exact.

    The pixels that differ from base (the lettering) share whatever palette
    room the untouched pixels leave."""
    b = np.asarray(base.convert("RGB"))
    a = np.asarray(img.convert("RGB")).copy()
    touched = np.any(a != b, axis=2)
    keep = [tuple(c) for c in np.unique(a[~touched].reshape(-1, 3), axis=0)]
    room = 256 - len(keep)
    assert room >= 16, "too many background colours under a button"
    ys, xs = np.nonzero(touched)
    if len(ys):
        strip = Image.fromarray(a[ys, xs][None, :, :], "RGB")
        cols = strip.getcolors(1 << 24)
        if len(cols) > room:
            q = strip.quantize(colors=room, method=Image.Quantize.MEDIANCUT,
                               dither=Image.Dither.NONE).convert("RGB")
            a[ys, xs] = np.asarray(q)[0]
    save_gif(Image.fromarray(a, "RGB"), path)
    check = np.asarray(Image.open(path).convert("RGB"))
    assert np.array_equal(check[~touched], b[~touched]), path


def fit_font(path, text, max_w, max_h, start):
    size = start
    while size > 6:
        f = ImageFont.truetype(path, size)
        l, t, r, btm = f.getbbox(text)
        if r - l <= max_w and btm - t <= max_h:
            return f
        size -= 1
    return ImageFont.truetype(path, 6)


# ------------------------------------------------------------- the title

def night_sky(w, h, seed, star_free=()):
    sky = vertical_gradient(w, h, [
        (0.0, (6, 8, 30)), (0.35, (16, 22, 62)), (0.70, (42, 40, 96)),
        (0.85, (86, 62, 116)), (1.0, (120, 84, 120))])
    rnd = random.Random(seed)
    stars = np.zeros((h, w))
    for _ in range(int(w * h / 420)):
        x, y = rnd.uniform(0, w - 1), rnd.uniform(0, h * 0.8) ** 1.0
        if any(l - 4 <= x <= l + bw + 4 and t - 4 <= y <= t + bh + 4 for l, t, bw, bh in star_free):
            continue
        b = rnd.random() ** 3
        xi, yi = int(x), int(y)
        stars[yi, xi] = max(stars[yi, xi], 0.35 + 0.65 * b)
        if b > 0.75:
            for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)):
                if 0 <= xi + dx < w and 0 <= yi + dy < h:
                    stars[yi + dy, xi + dx] = max(stars[yi + dy, xi + dx], 0.35 * b)
    fade = np.clip(1.2 - np.linspace(0, 1, h) * 1.1, 0, 1)[:, None]
    return blend(sky, (235, 235, 255), stars * fade)


def add_moon(img, cx, cy, r, tint=(255, 248, 226), glow=(190, 200, 255)):
    h, w = img.shape[:2]
    d = radial(w, h, cx, cy, r)
    img = blend(img, glow, 0.55 * np.exp(-(np.maximum(d - 1, 0)) * 1.4) * (d > 0.98))
    img = blend(img, glow, 0.25 * np.exp(-(np.maximum(d - 1, 0)) * 0.35))
    disc = np.clip((1.0 - d) * r * 0.9, 0, 1)
    img = blend(img, tint, disc)
    # soft maria on the disc
    rnd = random.Random(3)
    for _ in range(7):
        mx = cx + rnd.uniform(-0.55, 0.55) * r
        my = cy + rnd.uniform(-0.55, 0.55) * r
        mr = rnd.uniform(0.14, 0.32) * r
        md = radial(w, h, mx, my, mr)
        img = blend(img, (214, 206, 190), 0.45 * np.clip(1 - md, 0, 1) * disc)
    return img


def title_art():
    W = H = 300
    boxes = [b[2] for b in BUTTONS]
    img = night_sky(W, H, 11, star_free=boxes + [(14, 18, 200, 72)])
    img = add_moon(img, 258, 48, 22)

    # thin clouds drifting across the moon
    cloud = mask_from_drawing(W, H, lambda d, s: [
        d.ellipse([(x - rw) * s, (y - rh) * s, (x + rw) * s, (y + rh) * s], fill=255)
        for x, y, rw, rh in ((210, 82, 40, 4), (250, 86, 34, 3), (280, 78, 30, 3),
                             (60, 120, 44, 3), (30, 128, 30, 2), (270, 140, 36, 3))], blur=2.0)
    img = blend(img, (120, 118, 160), cloud * 0.55)

    # far hills, then a mist band, then the castle hill and the forest
    far = mask_from_drawing(W, H, lambda d, s: d.polygon(
        [(x * s, y * s) for x, y in [(0, 236), (40, 222), (90, 230), (140, 214), (190, 226),
                                     (240, 210), (300, 224), (300, 300), (0, 300)]], fill=255))
    img = blend(img, (44, 36, 78), far)
    mist = np.clip(1 - np.abs(np.arange(H) - 238) / 14.0, 0, 1)[:, None] * np.ones((1, W))
    img = blend(img, (150, 130, 170), mist * 0.28)

    def castle(d, s):
        P = lambda pts: d.polygon([(x * s, y * s) for x, y in pts], fill=255)
        P([(0, 300), (0, 238), (30, 226), (70, 222), (104, 232), (130, 250), (160, 262),
           (200, 268), (300, 272), (300, 300)])
        # keep and towers
        d.rectangle([28 * s, 168 * s, 86 * s, 232 * s], fill=255)
        d.rectangle([18 * s, 186 * s, 34 * s, 234 * s], fill=255)
        d.rectangle([80 * s, 180 * s, 98 * s, 236 * s], fill=255)
        d.rectangle([46 * s, 130 * s, 62 * s, 170 * s], fill=255)
        P([(44, 131), (54, 104), (64, 131)])  # spire
        P([(16, 187), (26, 168), (36, 187)])
        P([(78, 181), (89, 160), (100, 181)])
        for x in range(28, 87, 8):  # battlements
            d.rectangle([x * s, 162 * s, (x + 4) * s, 169 * s], fill=255)
        d.line([54 * s, 104 * s, 54 * s, 94 * s], fill=255, width=s)
        P([(54, 94), (63, 97), (54, 100)])  # pennant
    hill = mask_from_drawing(W, H, castle)
    img = blend(img, (10, 9, 22), hill)

    # lit windows
    rnd = random.Random(5)
    for x, y in ((36, 196), (48, 190), (66, 200), (52, 146), (24, 206), (88, 198), (74, 214),
                 (40, 214)):
        c = (255, 206, 120) if rnd.random() > 0.3 else (230, 160, 90)
        img[y:y + 4, x:x + 2] = c
    glow = np.zeros((H, W))
    for x, y in ((36, 196), (48, 190), (66, 200), (52, 146), (88, 198)):
        glow = np.maximum(glow, np.exp(-radial(W, H, x + 1, y + 2, 5) ** 2))
    img = blend(img, (255, 190, 110), glow * 0.25)

    # pines on the right
    def pines(d, s):
        rnd = random.Random(9)
        x = 186
        while x < 306:
            hgt = rnd.uniform(36, 70)
            base = 268 + (x - 186) * 0.03
            top = base - hgt
            for k in range(5):
                yk = top + hgt * k / 5.5
                wk = (k + 1) * hgt / 12
                d.polygon([(x * s, yk * s), ((x - wk) * s, (yk + hgt / 3.2) * s),
                           ((x + wk) * s, (yk + hgt / 3.2) * s)], fill=255)
            d.rectangle([(x - 1) * s, (base - 6) * s, (x + 1) * s, (base + 4) * s], fill=255)
            x += rnd.uniform(9, 16)
    img = blend(img, (8, 12, 20), mask_from_drawing(W, H, pines))

    # near ground: dark so the two lower buttons read clearly
    ground = mask_from_drawing(W, H, lambda d, s: d.polygon(
        [(x * s, y * s) for x, y in [(0, 270), (60, 266), (120, 274), (180, 268), (240, 272),
                                     (300, 266), (300, 300), (0, 300)]], fill=255))
    img = blend(img, (4, 4, 10), ground)

    # fireflies / drifting motes above the ground
    rnd = random.Random(21)
    for _ in range(14):
        x, y = rnd.randint(110, 200), rnd.randint(230, 262)
        img = blend(img, (255, 230, 150), 0.7 * np.exp(-radial(W, H, x, y, 1.3) ** 2))

    # the name of the work in script lettering
    art = to_image(img)
    f = fit_font(SCRIPT_FONT, "Veldrana", 192, 66, 62)
    layer = Image.new("L", (W, H), 0)
    dl = ImageDraw.Draw(layer)
    l, t, r, b = dl.textbbox((0, 0), "Veldrana", font=f)
    tx, ty = 112 - (r - l) / 2 - l, 54 - (b - t) / 2 - t
    dl.text((tx, ty), "Veldrana", font=f, fill=255)
    halo = np.asarray(layer.filter(ImageFilter.GaussianBlur(5)), dtype=np.float64) / 255
    letters = np.asarray(layer, dtype=np.float64) / 255
    img = np.asarray(art, dtype=np.float64)
    img = blend(img, (150, 160, 255), np.clip(halo * 1.4, 0, 0.6))
    gold = vertical_gradient(W, H, [(0, (255, 250, 230)), (0.14, (255, 236, 190)),
                                    (0.3, (214, 176, 120)), (1, (214, 176, 120))])
    img = img * (1 - letters[..., None]) + gold * letters[..., None]
    # a fine flourish under the name
    flo = mask_from_drawing(W, H, lambda d, s: (
        d.arc([62 * s, 84 * s, 162 * s, 98 * s], 25, 155, fill=255, width=s),
        d.ellipse([109 * s, 95 * s, 115 * s, 101 * s], fill=255)))
    img = blend(img, (214, 186, 140), flo * 0.8)
    return to_image(img)


def edge_fade(w, h, margin):
    """1 inside the box, falling to 0 over margin pixels at each edge."""
    xs = np.arange(w)[None, :] + 0.5
    ys = np.arange(h)[:, None] + 0.5
    distance = np.minimum(np.minimum(xs, w - xs), np.minimum(ys, h - ys))
    return np.clip(distance / margin, 0, 1)


def lettering(bg, word, box_w, box_h, hover):
    """The word in script lettering, centred over bg (an RGB crop)."""
    S = 4
    W, H = box_w * S, box_h * S
    latin, _, jp = word.partition(" ") if "ル" in word else (word, "", "")
    layer = Image.new("L", (W, H), 0)
    d = ImageDraw.Draw(layer)
    jp_layer = None
    if jp:
        # the Japanese part is drawn at its own size, where the face's
        # hinting keeps the small kana crisp
        fl = ImageFont.truetype(SCRIPT_FONT, 13 * S)
        fj = ImageFont.truetype(PGOTHIC_FONT, 10)
        jb = fj.getbbox(jp)
        while True:
            lb = d.textbbox((0, 0), latin, font=fl)
            total = (lb[2] - lb[0]) / S + 1 + (jb[2] - jb[0])
            if total <= box_w - 1:
                break
            fl = ImageFont.truetype(SCRIPT_FONT, fl.size - 1)
        x0 = (box_w - total) / 2
        base = box_h * 0.74
        d.text((x0 * S - lb[0], base * S), latin, font=fl, fill=255, anchor="ls")
        jp_layer = Image.new("L", (box_w, box_h), 0)
        ImageDraw.Draw(jp_layer).text((round(x0 + (lb[2] - lb[0]) / S + 1 - jb[0]), round(base)),
                                      jp, font=fj, fill=255, anchor="ls")
    else:
        f = fit_font(SCRIPT_FONT, word, W - 3 * S, H - 2 * S, int(H * 0.95))
        l, t, r, b = d.textbbox((0, 0), word, font=f)
        d.text(((W - (r - l)) / 2 - l, (H - (b - t)) / 2 - t), word, font=f, fill=255)
    small = layer.resize((box_w, box_h), Image.LANCZOS)
    if jp_layer is not None:
        small = Image.fromarray(np.maximum(np.asarray(small), np.asarray(jp_layer)), "L")
    a = np.asarray(small, dtype=np.float64) / 255
    img = np.asarray(bg, dtype=np.float64)
    if hover:
        halo = np.asarray(small.filter(ImageFilter.MaxFilter(3)).filter(ImageFilter.GaussianBlur(1.6)),
                          dtype=np.float64) / 255
        # the halo fades out before the box's edges, so that the lit button
        # still blends into the sky instead of standing on it like a label
        img = blend(img, HALO, np.clip(halo * 1.9, 0, 0.92) * edge_fade(box_w, box_h, 3.0))
        img = blend(img, DARK_RED, np.clip(a * 1.15, 0, 1))
    else:
        shadow = np.asarray(small.filter(ImageFilter.GaussianBlur(1.0)), dtype=np.float64) / 255
        shadow = np.roll(np.roll(shadow, 1, axis=0), 1, axis=1)
        img = blend(img, (0, 0, 8), shadow * 0.6)
        img = blend(img, WHITE, np.clip(a * 1.1, 0, 1))
    return to_image(img)


def make_title_and_buttons():
    save_gif(title_art(), out("title.gif"), colours=200)
    title = Image.open(out("title.gif")).convert("RGB")
    for name, word, (l, t, w, h) in BUTTONS:
        crop = title.crop((l, t, l + w, t + h))
        for hover, suffix in ((False, ""), (True, "_hover")):
            pic = lettering(crop, word, w, h, hover)
            save_gif_keep(crop, pic, out("btn_%s%s.gif" % (name, suffix)))


# ------------------------------------------------------------ the profile

def hero_portrait(w, h):
    """A bust of the hero: long silver hair, high dark collar, under the moon."""
    S = 4
    bg = vertical_gradient(w, h, [(0, (20, 22, 58)), (0.6, (52, 46, 96)), (1, (96, 70, 112))])
    bg = add_moon(bg, w * 0.70, h * 0.20, w * 0.16, tint=(250, 246, 232))
    rnd = random.Random(17)
    for _ in range(40):
        x, y = rnd.randint(2, w - 3), rnd.randint(2, int(h * 0.55))
        bg[y, x] = blend(bg[y:y + 1, x:x + 1], (230, 230, 255), np.array([[0.5 + rnd.random() * 0.5]]))[0, 0]
    img = bg
    cx = w * 0.46

    def shape(fn):
        return mask_from_drawing(w, h, fn, scale=S)

    def poly(pts):
        return lambda d, s: d.polygon([(x * s, y * s) for x, y in pts], fill=255)

    hy = h * 0.30   # centre of the head
    # hair behind: long, falling past the shoulders
    back_hair = shape(poly([(cx - 30, hy - 30), (cx + 30, hy - 34), (cx + 46, hy + 10),
                            (cx + 54, hy + 120), (cx + 44, hy + 190), (cx + 20, hy + 150),
                            (cx - 20, hy + 150), (cx - 44, hy + 196), (cx - 56, hy + 120),
                            (cx - 46, hy + 8)]))
    hair_col = vertical_gradient(w, h, [(0, (236, 238, 250)), (0.5, (190, 196, 222)), (1, (130, 134, 170))])
    img = img * (1 - back_hair[..., None]) + hair_col * back_hair[..., None]
    # coat with a high collar and shoulders
    coat = shape(poly([(cx - 96, h), (cx - 86, hy + 120), (cx - 50, hy + 90), (cx - 16, hy + 72),
                       (cx + 16, hy + 72), (cx + 50, hy + 90), (cx + 86, hy + 120), (cx + 96, h)]))
    coat_col = vertical_gradient(w, h, [(0, (40, 30, 60)), (0.6, (30, 20, 44)), (1, (14, 10, 24))])
    img = img * (1 - coat[..., None]) + coat_col * coat[..., None]
    collar = shape(poly([(cx - 28, hy + 46), (cx - 10, hy + 80), (cx, hy + 104), (cx + 10, hy + 80),
                         (cx + 28, hy + 46), (cx + 40, hy + 92), (cx, hy + 132), (cx - 40, hy + 92)]))
    img = blend(img, (70, 18, 40), collar)
    trim = shape(lambda d, s: d.line([((cx - 40) * s, (hy + 92) * s), (cx * s, (hy + 132) * s),
                                      ((cx + 40) * s, (hy + 92) * s)], fill=255, width=2 * s))
    img = blend(img, (214, 176, 96), trim)
    # neck and face
    neck = shape(lambda d, s: d.rectangle([(cx - 10) * s, (hy + 20) * s, (cx + 10) * s, (hy + 80) * s], fill=255))
    skin = (246, 228, 218)
    img = blend(img, (214, 190, 184), neck)
    face = shape(poly([(cx - 26, hy - 14), (cx + 26, hy - 14), (cx + 25, hy + 18), (cx + 14, hy + 42),
                       (cx, hy + 50), (cx - 14, hy + 42), (cx - 25, hy + 18)]))
    img = blend(img, skin, face)
    # eyes: calm, crimson
    for ex in (cx - 12, cx + 12):
        eye = shape(lambda d, s, ex=ex: d.ellipse([(ex - 6) * s, (hy + 6) * s, (ex + 6) * s, (hy + 12) * s], fill=255))
        img = blend(img, (150, 20, 40), eye)
        lash = shape(lambda d, s, ex=ex: d.arc([(ex - 7) * s, (hy + 4) * s, (ex + 7) * s, (hy + 14) * s],
                                              190, 350, fill=255, width=s))
        img = blend(img, (40, 30, 50), lash)
    mouth = shape(lambda d, s: d.line([((cx - 4) * s, (hy + 36) * s), ((cx + 5) * s, (hy + 35) * s)], fill=255, width=s))
    img = blend(img, (170, 110, 110), mouth * 0.8)
    # fringe and side locks in front
    front = shape(poly([(cx - 34, hy + 2), (cx - 30, hy - 30), (cx - 10, hy - 40), (cx + 14, hy - 40),
                        (cx + 32, hy - 28), (cx + 36, hy + 4), (cx + 26, hy - 8), (cx + 18, hy + 6),
                        (cx + 10, hy - 10), (cx, hy + 4), (cx - 8, hy - 10), (cx - 16, hy + 8),
                        (cx - 26, hy - 6)]))
    img = img * (1 - front[..., None]) + hair_col * front[..., None]
    for side in (-1, 1):
        lock = shape(poly([(cx + side * 26, hy - 8), (cx + side * 36, hy - 4), (cx + side * 40, hy + 70),
                           (cx + side * 34, hy + 130), (cx + side * 26, hy + 70)]))
        img = img * (1 - lock[..., None]) + hair_col * lock[..., None]
    strands = shape(lambda d, s: [d.line([((cx + k) * s, (hy - 34) * s), ((cx + k * 1.4) * s, (hy + 4) * s)],
                                         fill=255, width=s) for k in (-20, -8, 6, 18)])
    img = blend(img, (160, 166, 200), strands * 0.6)
    # silver pendant with a crescent
    pend = shape(lambda d, s: d.ellipse([(cx - 7) * s, (hy + 142) * s, (cx + 7) * s, (hy + 156) * s], fill=255))
    img = blend(img, (220, 224, 236), pend)
    notch = shape(lambda d, s: d.ellipse([(cx - 3) * s, (hy + 142) * s, (cx + 9) * s, (hy + 154) * s], fill=255))
    img = blend(img, (40, 30, 60), notch * pend)
    return to_image(img)


def make_profile():
    W, H = 400, 500
    rnd = np.random.default_rng(4)
    paper = vertical_gradient(W, H, [(0, (250, 246, 234)), (1, (240, 232, 214))])
    paper += rnd.normal(0, 1.6, (H, W, 1))
    yy, xx = np.mgrid[0:H, 0:W]
    vign = np.hypot((xx - W / 2) / (W * 0.7), (yy - H / 2) / (H * 0.7))
    paper = blend(paper, (214, 196, 164), np.clip(vign - 0.45, 0, 1) * 0.9)
    img = paper
    # rules: text rows start at 48 and stand 16 apart; each rule runs just under a row
    for top in range(48, 433, 16):
        y = top + 13
        img[y, 24:392] = blend(img[y:y + 1, 24:392], (150, 172, 200), np.full((1, 368), 0.75))[0]
    # the heading band's double rule and the margin line
    for y in (40, 42):
        img[y, 24:392] = blend(img[y:y + 1, 24:392], (140, 40, 50), np.full((1, 368), 0.7))[0]
    img[44:452, 28] = blend(img[44:452, 28:29], (200, 110, 110), np.full((408, 1), 0.6))[:, 0]

    # the portrait, framed, left of the text
    pw, ph = 156, 352
    px, py = 30, 50
    frame = np.zeros((ph + 12, pw + 12, 3))
    frame[:] = (120, 88, 46)
    frame[2:-2, 2:-2] = (200, 164, 96)
    frame[4:-4, 4:-4] = (96, 66, 34)
    img[py - 6 + 3:py + ph + 6 + 3, px - 6 + 3:px + pw + 6 + 3] = blend(
        img[py - 3:py + ph + 9, px - 3:px + pw + 9], (90, 70, 50), np.full((ph + 12, pw + 12), 0.35))
    img[py - 6:py + ph + 6, px - 6:px + pw + 6] = frame
    img[py:py + ph, px:px + pw] = np.asarray(hero_portrait(pw, ph), dtype=np.float64)

    page = to_image(img)
    # heading, right-aligned to the text column, above y 40
    d = ImageDraw.Draw(page)
    fl = ImageFont.truetype(SCRIPT_FONT, 30)
    fj = ImageFont.truetype(MINCHO_FONT, 20)
    jb = d.textbbox((0, 0), "ルシファー", font=fj)
    lb = d.textbbox((0, 0), "About", font=fl)
    right = 384
    xj = right - (jb[2] - jb[0]) - jb[0]
    xl = xj + jb[0] - 6 - (lb[2] - lb[0]) - lb[0]
    base = 33
    ink = (110, 24, 40)
    d.text((xl, base), "About", font=fl, fill=ink, anchor="ls")
    d.text((xj, base), "ルシファー", font=fj, fill=ink, anchor="ls")
    # a small ornament: crescent and star left of the heading
    ox = xl + lb[0] - 22
    d.ellipse([ox, 14, ox + 14, 28], fill=ink)
    d.ellipse([ox + 4, 12, ox + 18, 26], fill=page.getpixel((int(ox + 16), 8)))
    save_gif(page, out("profile.gif"))


# ----------------------------------------------------- settings and faces

def make_settings_ground():
    W = H = 300
    rnd = np.random.default_rng(8)
    img = vertical_gradient(W, H, [(0, (96, 102, 134)), (1, (80, 86, 116))])
    yy, xx = np.mgrid[0:H, 0:W]
    # a fine woven texture: faint diagonal threads and a little grain
    weave = (np.sin((xx + yy) * 0.9) + np.sin((xx - yy) * 0.9)) * 1.3
    img += weave[..., None] + rnd.normal(0, 1.2, (H, W, 1))
    img = blend(img, (120, 126, 160), np.exp(-radial(W, H, 150, 0, 260) ** 2) * 0.25)
    save_gif(to_image(img), out("settings_ground.gif"))


def make_button_face():
    W, H = 300, 40
    # a soft cylinder-like shading that looks right whether the face is
    # centred, cropped or stretched onto a shorter button
    t = np.linspace(0, 1, H)
    shade = np.interp(t, [0, 0.08, 0.45, 0.55, 0.92, 1], [255, 250, 240, 232, 214, 190])
    img = np.repeat(np.stack([shade - 4, shade - 2, shade], axis=1)[:, None, :], W, axis=1)
    img[:, :, 0] -= 6 * t[:, None]
    img[0, :] = (255, 255, 255)
    img[H - 1, :] = (150, 154, 170)
    img[:, 0] = (255, 255, 255)
    img[:, W - 1] = (150, 154, 170)
    rnd = np.random.default_rng(2)
    img += rnd.normal(0, 0.6, (H, W, 1))
    save_gif(to_image(img), out("button_face.gif"))


# ------------------------------------------------------------------ icons

def ico_entry(img, mask):
    """One icon image: 32-bit BGRA DIB plus its 1-bit AND mask (1 = transparent)."""
    w, h = img.size
    px = np.asarray(img.convert("RGBA"))
    xor = bytearray()
    for y in range(h - 1, -1, -1):
        for x in range(w):
            r, g, b, a = px[y, x]
            a = 255 if mask[y, x] else 0
            xor += bytes((b, g, r, a)) if a else b"\0\0\0\0"
    row_bytes = ((w + 31) // 32) * 4
    andm = bytearray()
    for y in range(h - 1, -1, -1):
        row = bytearray(row_bytes)
        for x in range(w):
            if not mask[y, x]:
                row[x // 8] |= 0x80 >> (x % 8)
        andm += row
    header = struct.pack("<IiiHHIIiiII", 40, w, h * 2, 1, 32, 0, len(xor) + len(andm), 0, 0, 0, 0)
    return header + bytes(xor) + bytes(andm)


def write_ico(path, images):
    """images: list of (RGB image, boolean opaque mask)."""
    entries = [ico_entry(i, m) for i, m in images]
    head = struct.pack("<HHH", 0, 1, len(entries))
    offset = 6 + 16 * len(entries)
    dirs = b""
    for (img, _), data in zip(images, entries):
        w, h = img.size
        dirs += struct.pack("<BBBBHHII", w % 256, h % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    with open(path, "wb") as f:
        f.write(head + dirs + b"".join(entries))


# The application icon as shapes in a unit square, so that the bitmaps and
# the scalable icon draw the same picture: (kind, geometry, colour).
ICON_BACKGROUND = (24, 26, 74)
ICON_FIELD = (34, 38, 100)
ICON_MOON = (250, 226, 140)
ICON_STAR = (255, 255, 255)


def icon_star(sx, sy, r):
    return [(sx, sy - r), (sx + r * 0.28, sy - r * 0.28), (sx + r, sy), (sx + r * 0.28, sy + r * 0.28),
            (sx, sy + r), (sx - r * 0.28, sy + r * 0.28), (sx - r, sy), (sx - r * 0.28, sy - r * 0.28)]


def icon_shapes():
    """The icon's shapes in painting order, in a square of side 1."""
    return [
        ("rounded", (0.0, 0.0, 1.0, 1.0, 1 / 5), ICON_BACKGROUND),
        ("rounded", (1 / 16, 1 / 16, 15 / 16, 15 / 16, 1 / 6), ICON_FIELD),
        # the crescent: the moon, then the field's colour over most of it
        ("ellipse", (0.12, 0.14, 0.78, 0.80), ICON_MOON),
        ("ellipse", (0.30, 0.06, 0.92, 0.68), ICON_FIELD),
        ("polygon", icon_star(0.72, 0.70, 0.17), ICON_STAR),
    ]


def app_icon(size):
    S = 8
    n = size * S
    m = Image.new("RGB", (n, n), (0, 0, 0))
    d = ImageDraw.Draw(m)
    for kind, geometry, colour in icon_shapes():
        if kind == "rounded":
            x0, y0, x1, y1, radius = geometry
            d.rounded_rectangle([round(x0 * n), round(y0 * n), round(x1 * n) - 1, round(y1 * n) - 1],
                                radius=int(radius * n), fill=colour)
        elif kind == "ellipse":
            d.ellipse([v * n for v in geometry], fill=colour)
        else:
            d.polygon([(x * n, y * n) for x, y in geometry], fill=colour)
    img = m.resize((size, size), Image.LANCZOS)
    mk = Image.new("L", (n, n), 0)
    ImageDraw.Draw(mk).rounded_rectangle([0, 0, n - 1, n - 1], radius=n // 5, fill=255)
    mask = np.asarray(mk.resize((size, size), Image.LANCZOS)) >= 128
    return img, mask


def app_icon_png(size):
    """The icon with its rounded corners transparent, for the desktop's icon theme."""
    img, mask = app_icon(size)
    rgba = img.convert("RGBA")
    rgba.putalpha(Image.fromarray((mask * 255).astype(np.uint8), "L"))
    return rgba


def app_icon_svg():
    """The same shapes as app_icon, as a scalable icon on a 256 unit canvas."""
    n = 256

    def colour(c):
        return "#%02x%02x%02x" % c

    def num(v):
        return ("%.2f" % (v * n)).rstrip("0").rstrip(".")

    parts = []
    for kind, geometry, fill in icon_shapes():
        if kind == "rounded":
            x0, y0, x1, y1, radius = geometry
            parts.append('<rect x="%s" y="%s" width="%s" height="%s" rx="%s" fill="%s"/>'
                         % (num(x0), num(y0), num(x1 - x0), num(y1 - y0), num(radius), colour(fill)))
        elif kind == "ellipse":
            x0, y0, x1, y1 = geometry
            parts.append('<ellipse cx="%s" cy="%s" rx="%s" ry="%s" fill="%s"/>'
                         % (num((x0 + x1) / 2), num((y0 + y1) / 2), num((x1 - x0) / 2), num((y1 - y0) / 2),
                            colour(fill)))
        else:
            points = " ".join("%s,%s" % (num(x), num(y)) for x, y in geometry)
            parts.append('<polygon points="%s" fill="%s"/>' % (points, colour(fill)))
    return ('<?xml version="1.0" encoding="UTF-8"?>\n'
            '<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d">\n'
            '%s\n</svg>\n' % (n, n, n, n, "\n".join("  " + p for p in parts)))


# The sizes that icon themes, docks and software centres look for.
ICON_SIZES = (16, 22, 24, 32, 48, 64, 128, 256)


def balloon_icon():
    n = 32
    img = Image.new("RGB", (n, n), (0, 0, 0))
    mk = Image.new("L", (n, n), 0)
    d, dm = ImageDraw.Draw(img), ImageDraw.Draw(mk)
    body = [2, 2, 29, 22]
    tail = [(8, 17), (19, 17), (6, 30)]
    # outline first (dark), then the white fill one pixel inside: hard edges only
    for dd, col in ((dm, 255), (d, (40, 44, 90))):
        dd.ellipse(body, fill=col)
        dd.polygon(tail, fill=col)
    d.ellipse([3, 3, 28, 21], fill=(255, 255, 255))
    d.polygon([(10, 17), (17, 17), (8, 27)], fill=(255, 255, 255))
    d.line([(5, 9), (7, 6), (11, 4)], fill=(210, 220, 255))
    for x in (10, 15, 20):
        d.rectangle([x, 11, x + 2, 13], fill=(40, 44, 90))
    return img, np.asarray(mk) >= 128


def make_icons():
    write_ico(out("app.ico"), [app_icon(16), app_icon(32)])
    write_ico(out("balloon.ico"), [balloon_icon()])
    # the same picture for the desktop's icon theme, which reads PNG and SVG
    os.makedirs(out("icons"), exist_ok=True)
    for size in ICON_SIZES:
        app_icon_png(size).save(out("icons/veldrana-%d.png" % size), optimize=True)
    with open(out("icons/veldrana.svg"), "w", encoding="utf-8", newline="\n") as f:
        f.write(app_icon_svg())


# ------------------------------------------------------------------ sound

def make_chime():
    path = out("chime.wav")
    tones = []
    for i, (freq, delay, gain) in enumerate(((1318.5, 0.0, -3), (1975.5, 0.07, -7), (2637.0, 0.14, -12))):
        t = out("_tone%d.wav" % i)
        subprocess.check_call(["sox", "-R", "-n", "-r", "22050", "-b", "16", "-c", "1", t,
                               "synth", "0.45", "sine", str(freq), "fade", "l", "0.004", "0.45", "0.44",
                               "gain", str(gain), "pad", str(delay), "0"])
        tones.append(t)
    subprocess.check_call(["sox", "-R", "-m"] + tones + ["-r", "22050", "-b", "16", "-c", "1", path,
                                                  "trim", "0", "0.55", "fade", "q", "0", "0.55", "0.2",
                                                  "norm", "-3"])
    for t in tones:
        os.remove(t)


# --------------------------------------------------------------- profile

PROFILE = {
    0: "月を封じた星の末裔",
    1: "アステル家の嫡男",
    19: "年齢　十七歳",
    20: "千年前、天より堕ちた星が",
    16: "人の姿をとって興した家",
    2: "三人の兄を病で亡くし",
    17: "ただ一人残った跡継ぎ",
    21: "妹ミレイユを何より慈しむ",
    7: "十八の紅月の夜、心臓を",
    6: "月へ捧げる定めを負う",
    5: "それを恨むことはなく",
    9: "残された日々を惜しんで",
    10: "城の者に笑みを向ける",
    12: "本当は少しだけ怖い",
    14: "母は人の娘エレナ",
    15: "銀の首飾りを遺し",
    11: "",
    3: "幼い頃に世を去った",
    13: "腰まで届く銀の髪を",
    18: "黒い絹のリボンでゆるく結ぶ",
    4: "紅い瞳と白い肌、黒の外套をまとう細身の青年",
}
PROFILE_WIDTH = {0: 160, 1: 160, 19: 160, 20: 176, 13: 176, 16: 167, 2: 168, 17: 168, 21: 168, 11: 168,
                 7: 152, 6: 152, 5: 152, 9: 160, 10: 160, 12: 144, 14: 144, 15: 136, 3: 127, 18: 224, 4: 343}


def make_profile_text():
    assert sorted(PROFILE) == sorted(PROFILE_WIDTH) == [n for n in range(22) if n != 8]
    lines = []
    for n in sorted(PROFILE):
        text = PROFILE[n]
        cells = sum(2 if ord(c) > 0x7F else 1 for c in text)
        assert cells * 6 <= PROFILE_WIDTH[n], (n, text)
        lines.append("%d=%s" % (n, text))
    with open(out("profile.txt"), "w", encoding="utf-8", newline="\n") as f:
        f.write("\n".join(lines) + "\n")


def main():
    os.makedirs(OUT, exist_ok=True)
    make_title_and_buttons()
    make_profile()
    make_settings_ground()
    make_button_face()
    make_icons()
    make_chime()
    make_profile_text()


if __name__ == "__main__":
    main()
