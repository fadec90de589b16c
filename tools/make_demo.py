#!/usr/bin/python3
"""Builds the demo story in demo/: scenario files, pictures and sounds.

    /usr/bin/python3 tools/make_demo.py          # writes demo/img and demo/snd
    /usr/bin/python3 tools/make_demo.py --check  # only checks what is there
    ... [--checker PATH]                         # the veldrana-check to use

Needs Pillow and NumPy (Debian: python3-pil, python3-numpy) and sox.
The result is committed; the program itself needs none of these tools.

demo/dat/r00 .. r05   the prologue, chapters 1 to 4 and the epilogue, in
                      code page 932 with CR LF line ends; written by hand,
                      the one copy of the demo's text
demo/img/             backgrounds (backNN) and event pictures (ribentNN),
                      600 x 400, and characters (ed/oa/lu/ohNN), 200 x 400
                      bitmaps on the key colour RGB(255, 0, 128)
demo/snd/             sound effects, named as the scenario names them

After writing, the script checks the pictures' sizes and key colour, and
checks the story with the reader's own checker, veldrana-check, which must
find no error and no warning.
"""

import os
import random
import subprocess
import sys

import numpy as np
from PIL import Image, ImageDraw, ImageFilter

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DEMO = os.path.join(ROOT, "demo")
IMG = os.path.join(DEMO, "img")
SND = os.path.join(DEMO, "snd")
DAT = os.path.join(DEMO, "dat")

KEY = (255, 0, 128)
W, H = 600, 400


# ---------------------------------------------------------------- painting

def vgrad(w, h, stops):
    ys = np.linspace(0.0, 1.0, h)
    col = np.zeros((h, 3))
    for i in range(3):
        col[:, i] = np.interp(ys, [s[0] for s in stops], [s[1][i] for s in stops])
    return np.repeat(col[:, None, :], w, axis=1)


def blend(img, colour, alpha):
    a = np.clip(alpha, 0.0, 1.0)[..., None]
    return img * (1 - a) + np.asarray(colour, dtype=np.float64) * a


def radial(w, h, cx, cy, rx, ry=None):
    ry = rx if ry is None else ry
    yy, xx = np.mgrid[0:h, 0:w]
    return np.hypot((xx - cx) / rx, (yy - cy) / ry)


def fbm(w, h, seed, octaves=5, base=4):
    """Soft cloudy noise in 0..1."""
    rnd = np.random.default_rng(seed)
    acc = np.zeros((h, w))
    amp, total = 1.0, 0.0
    for o in range(octaves):
        n = base * 2 ** o
        g = rnd.random((n + 1, int(n * w / h) + 1))
        im = Image.fromarray((g * 255).astype(np.uint8), "L").resize((w, h), Image.BICUBIC)
        acc += amp * np.asarray(im, dtype=np.float64) / 255
        total += amp
        amp *= 0.5
    acc /= total
    return (acc - acc.min()) / (acc.max() - acc.min())


def aa_mask(w, h, fn, scale=4):
    m = Image.new("L", (w * scale, h * scale), 0)
    fn(ImageDraw.Draw(m), scale)
    return np.asarray(m.resize((w, h), Image.LANCZOS), dtype=np.float64) / 255


def poly(pts, fill=255):
    return lambda d, s: d.polygon([(x * s, y * s) for x, y in pts], fill=fill)


def stars(img, seed, count, ymax, bright=1.0):
    h, w = img.shape[:2]
    rnd = random.Random(seed)
    for _ in range(count):
        x, y = rnd.randrange(w), rnd.randrange(int(ymax))
        b = (0.3 + 0.7 * rnd.random() ** 3) * bright
        img[y, x] = img[y, x] * (1 - b) + np.array([240, 240, 255]) * b
    return img


def moon(img, cx, cy, r, tint, glow, glow_size=3.0):
    h, w = img.shape[:2]
    d = radial(w, h, cx, cy, r)
    img = blend(img, glow, 0.6 * np.exp(-np.maximum(d - 1, 0) * glow_size) * (d > 0.98))
    img = blend(img, glow, 0.25 * np.exp(-np.maximum(d - 1, 0) * 0.5))
    disc = np.clip((1 - d) * r, 0, 1)
    shade = 0.85 + 0.15 * fbm(w, h, int(cx + cy), octaves=3, base=8)
    img = img * (1 - disc[..., None]) + (np.asarray(tint) * shade[..., None]) * disc[..., None]
    return img


def finish(img, seed, grain=2.0, soften=0.6):
    """A painterly finish: a little grain and softness."""
    rnd = np.random.default_rng(seed)
    img = img + rnd.normal(0, grain, img.shape[:2])[..., None]
    pic = Image.fromarray(np.clip(np.rint(img), 0, 255).astype(np.uint8), "RGB")
    if soften:
        pic = pic.filter(ImageFilter.GaussianBlur(soften))
    return pic


def back_terrace():
    img = vgrad(W, H, [(0, (8, 10, 34)), (0.5, (30, 36, 88)), (0.75, (70, 60, 120)), (1, (90, 70, 120))])
    img = stars(img, 1, 420, 260)
    img = moon(img, 450, 92, 42, (252, 246, 226), (180, 190, 255))
    cl = fbm(W, H, 2)
    img = blend(img, (110, 110, 160), np.clip(cl - 0.55, 0, 1) * 1.4 * (np.arange(H) < 240)[:, None])
    img = blend(img, (34, 28, 64), aa_mask(W, H, poly([(0, 270), (80, 240), (160, 262), (260, 230), (380, 258),
                                                            (470, 236), (600, 262), (600, 400), (0, 400)])))
    # a tower on the left
    img = blend(img, (14, 12, 30), aa_mask(W, H, lambda d, s: (
        d.rectangle([30 * s, 90 * s, 110 * s, 400 * s], fill=255),
        d.polygon([(22 * s, 92 * s), (70 * s, 20 * s), (118 * s, 92 * s)], fill=255))))
    for y in (140, 200):
        img[y:y + 18, 62:76] = (250, 200, 120)
    # balustrade
    img = blend(img, (58, 56, 78), aa_mask(W, H, lambda d, s: d.rectangle([0, 300 * s, 600 * s, 316 * s], fill=255)))
    for x in range(130, 600, 34):
        img = blend(img, (44, 42, 62), aa_mask(W, H, lambda d, s, x=x: d.rounded_rectangle(
            [x * s, 316 * s, (x + 14) * s, 368 * s], radius=5 * s, fill=255)))
    img = blend(img, (66, 64, 86), aa_mask(W, H, lambda d, s: d.rectangle([0, 366 * s, 600 * s, 400 * s], fill=255)))
    img = blend(img, (150, 150, 200), np.exp(-radial(W, H, 450, 310, 160, 10) ** 2) * 0.5)
    return finish(img, 1)


def back_library():
    img = vgrad(W, H, [(0, (40, 24, 16)), (0.7, (84, 52, 30)), (1, (60, 36, 22))])
    rnd = random.Random(3)
    for x0 in (0, 420):
        for row in range(6):
            y = 30 + row * 58
            img[y + 50:y + 58, x0:x0 + 180] = (70, 40, 22)
            x = x0 + 6
            while x < x0 + 174:
                bw = rnd.randint(8, 16)
                bh = rnd.randint(34, 50)
                c = rnd.choice([(120, 30, 30), (40, 60, 100), (50, 90, 50), (140, 110, 60), (90, 50, 90), (150, 140, 120)])
                shade = 0.6 + 0.4 * rnd.random()
                img[y + 50 - bh:y + 50, x:x + bw] = np.array(c) * shade
                img[y + 50 - bh + 6:y + 50 - bh + 8, x + 1:x + bw - 1] = (200, 170, 90)
                x += bw + 1
    # arched window with the night outside
    win = aa_mask(W, H, lambda d, s: (d.rectangle([230 * s, 110 * s, 370 * s, 300 * s], fill=255),
                                      d.ellipse([230 * s, 40 * s, 370 * s, 180 * s], fill=255)))
    night = vgrad(W, H, [(0, (10, 14, 40)), (0.7, (40, 44, 96)), (1, (40, 44, 96))])
    night = stars(night, 4, 300, 300)
    night = moon(night, 330, 100, 18, (250, 246, 230), (170, 180, 250))
    img = img * (1 - win[..., None]) + night * win[..., None]
    bars = aa_mask(W, H, lambda d, s: (d.line([300 * s, 40 * s, 300 * s, 300 * s], fill=255, width=4 * s),
                                       d.line([230 * s, 170 * s, 370 * s, 170 * s], fill=255, width=4 * s)))
    img = blend(img, (50, 30, 18), bars)
    # desk and candle light
    img = blend(img, (52, 30, 16), aa_mask(W, H, lambda d, s: d.rectangle([150 * s, 320 * s, 450 * s, 400 * s], fill=255)))
    img = blend(img, (255, 190, 100), np.exp(-radial(W, H, 200, 300, 150, 110) ** 2) * 0.45)
    img = blend(img, (255, 240, 200), np.exp(-radial(W, H, 200, 292, 5, 10) ** 2))
    img[300:320, 197:203] = (236, 226, 200)
    return finish(img, 2)


def back_forest():
    img = vgrad(W, H, [(0, (10, 20, 30)), (0.5, (24, 44, 54)), (1, (16, 30, 32))])
    img = blend(img, (160, 190, 200), np.exp(-radial(W, H, 300, 120, 260, 120) ** 2) * 0.35)
    rnd = random.Random(6)
    for layer, col in enumerate(((60, 84, 90), (38, 58, 62), (20, 32, 34), (8, 14, 16))):
        for _ in range(9 - layer):
            x = rnd.uniform(-20, 620)
            if 240 < x < 360 and layer > 1:
                continue
            tw = 10 + layer * 12 + rnd.uniform(0, 10)
            img = blend(img, col, aa_mask(W, H, lambda d, s, x=x, tw=tw: d.polygon(
                [((x - tw / 2) * s, 0), ((x + tw / 2) * s, 0), ((x + tw * 0.7) * s, 400 * s), ((x - tw * 0.7) * s, 400 * s)],
                fill=255)))
        mist = fbm(W, H, 10 + layer, octaves=4)
        band = np.exp(-((np.arange(H) - (250 + layer * 30)) / 60.0) ** 2)[:, None]
        img = blend(img, (140, 170, 176), mist * band * 0.35)
    path = aa_mask(W, H, poly([(280, 250), (320, 250), (420, 400), (180, 400)]))
    img = blend(img, (60, 70, 66), path * 0.8)
    img = blend(img, (255, 220, 160), np.exp(-radial(W, H, 300, 238, 10, 8) ** 2) * 0.9)
    return finish(img, 3, soften=0.9)


def back_dawn():
    img = vgrad(W, H, [(0, (60, 80, 150)), (0.35, (200, 140, 150)), (0.6, (255, 190, 120)), (1, (255, 220, 160))])
    img = blend(img, (255, 250, 220), np.exp(-radial(W, H, 380, 250, 60) ** 2) * 1.0)
    img = blend(img, (255, 210, 150), np.exp(-radial(W, H, 380, 250, 240, 100) ** 2) * 0.5)
    cl = fbm(W, H, 12)
    img = blend(img, (255, 170, 150), np.clip(cl - 0.5, 0, 1) * 1.2 * (np.arange(H) < 200)[:, None])
    for k, (col, base) in enumerate((((150, 110, 130), 250), ((100, 80, 110), 290), ((60, 54, 80), 330))):
        rnd = random.Random(20 + k)
        pts = [(x, base + 20 * np.sin(x / (70 + 30 * k) + k) + rnd.uniform(-6, 6)) for x in range(0, 620, 20)]
        img = blend(img, col, aa_mask(W, H, poly(pts + [(600, 400), (0, 400)])))
    for bx, by in ((200, 120), (220, 110), (236, 126)):
        img = blend(img, (60, 50, 70), aa_mask(W, H, lambda d, s, bx=bx, by=by: d.line(
            [((bx - 6) * s, (by - 3) * s), (bx * s, by * s), ((bx + 6) * s, (by - 3) * s)], fill=255, width=s)))
    return finish(img, 4)


def back_chapel():
    img = vgrad(W, H, [(0, (20, 22, 40)), (0.6, (44, 44, 64)), (1, (30, 28, 40))])
    # rose window
    cx, cy, r = 300, 120, 80
    rose = np.zeros((H, W, 3))
    yy, xx = np.mgrid[0:H, 0:W]
    ang = np.arctan2(yy - cy, xx - cx)
    dist = np.hypot(xx - cx, yy - cy) / r
    palette = np.array([(60, 90, 200), (200, 40, 60), (240, 200, 80), (60, 160, 110), (140, 70, 180)])
    seg = ((ang + np.pi) / (2 * np.pi) * 12).astype(int) % 12
    ring = (dist * 3).astype(int)
    rose = palette[(seg + ring * 2) % 5]
    lead = (np.abs(((ang + np.pi) / (2 * np.pi) * 12) % 1 - 0.5) > 0.45) | (np.abs((dist * 3) % 1 - 0.5) > 0.44)
    rose = np.where(lead[..., None], 20, rose)
    m = (dist < 1).astype(float)
    img = img * (1 - m[..., None]) + rose * m[..., None]
    img = blend(img, (40, 40, 50), ((dist >= 1) & (dist < 1.08)).astype(float))
    # light shafts
    shaft = aa_mask(W, H, poly([(250, 150), (350, 150), (460, 400), (140, 400)]))
    img = blend(img, (170, 160, 230), shaft * 0.18)
    # pillars
    for x in (40, 140, 430, 530):
        img = blend(img, (56, 54, 70), aa_mask(W, H, lambda d, s, x=x: d.rectangle([x * s, 0, (x + 34) * s, 400 * s], fill=255)))
        img = blend(img, (90, 88, 110), aa_mask(W, H, lambda d, s, x=x: d.rectangle([(x + 4) * s, 0, (x + 10) * s, 400 * s], fill=255)) * 0.6)
    # pews
    for y in (320, 350, 380):
        for x0, x1 in ((60, 250), (350, 540)):
            img = blend(img, (60, 36, 24), aa_mask(W, H, lambda d, s, y=y, x0=x0, x1=x1: d.rectangle(
                [x0 * s, y * s, x1 * s, (y + 14) * s], fill=255)))
    img = blend(img, (255, 200, 120), np.exp(-radial(W, H, 300, 300, 30, 12) ** 2) * 0.7)
    return finish(img, 5)


def back_crimson():
    img = vgrad(W, H, [(0, (20, 4, 10)), (0.5, (90, 14, 24)), (1, (140, 40, 40))])
    img = moon(img, 300, 130, 70, (230, 50, 40), (255, 80, 60), glow_size=1.5)
    cl = fbm(W, H, 30)
    img = blend(img, (40, 6, 10), np.clip(cl - 0.5, 0, 1) * 1.6)
    sil = aa_mask(W, H, lambda d, s: (
        d.polygon([(0, 330 * s), (600 * s, 320 * s), (600 * s, 400 * s), (0, 400 * s)], fill=255),
        d.rectangle([70 * s, 200 * s, 130 * s, 400 * s], fill=255),
        d.polygon([(60 * s, 202 * s), (100 * s, 110 * s), (140 * s, 202 * s)], fill=255),
        d.rectangle([470 * s, 230 * s, 540 * s, 400 * s], fill=255),
        d.polygon([(460 * s, 232 * s), (505 * s, 150 * s), (550 * s, 232 * s)], fill=255),
        d.rectangle([200 * s, 290 * s, 400 * s, 400 * s], fill=255),
        d.polygon([(190 * s, 292 * s), (300 * s, 240 * s), (410 * s, 292 * s)], fill=255)))
    img = blend(img, (14, 4, 8), sil)
    return finish(img, 6)


def event_moon():
    img = vgrad(W, H, [(0, (16, 6, 14)), (1, (60, 14, 24))])
    img = stars(img, 7, 200, 400, 0.6)
    img = moon(img, 300, 200, 150, (236, 90, 70), (255, 110, 90), glow_size=2.0)
    craters = fbm(W, H, 8, octaves=5, base=6)
    d = radial(W, H, 300, 200, 150)
    img = blend(img, (150, 30, 30), np.clip(craters - 0.55, 0, 1) * 1.6 * (d < 1))
    cl = fbm(W, H, 9)
    img = blend(img, (30, 6, 12), np.clip(cl - 0.6, 0, 1) * 2.0 * np.clip((np.arange(H) - 200) / 90.0, 0, 1)[:, None])
    return finish(img, 7)


def event_pendant():
    img = vgrad(W, H, [(0, (30, 14, 40)), (1, (12, 6, 20))])
    img = img * (0.85 + 0.3 * fbm(W, H, 11, octaves=4)[..., None])
    img = blend(img, (200, 190, 255), np.exp(-radial(W, H, 300, 220, 170, 140) ** 2) * 0.25)
    chain = aa_mask(W, H, lambda d, s: [d.ellipse([(x - 4) * s, (y - 3) * s, (x + 4) * s, (y + 3) * s], outline=255, width=s)
                                        for x, y in ((300 + 150 * np.sin(t), 60 + 120 * (1 - np.cos(t)) * 0.8)
                                                     for t in np.linspace(-1.2, 1.2, 40))])
    img = blend(img, (210, 210, 225), chain)
    cres = aa_mask(W, H, lambda d, s: d.ellipse([230 * s, 160 * s, 370 * s, 300 * s], fill=255))
    cut = aa_mask(W, H, lambda d, s: d.ellipse([262 * s, 140 * s, 392 * s, 270 * s], fill=255))
    body = np.clip(cres - cut, 0, 1)
    metal = vgrad(W, H, [(0, (255, 255, 255)), (0.5, (200, 204, 220)), (0.75, (120, 124, 150)), (1, (90, 90, 110))])
    img = img * (1 - body[..., None]) + metal * body[..., None]
    img = blend(img, (255, 255, 255), np.exp(-radial(W, H, 262, 200, 6, 30) ** 2) * 0.8)
    for x, y in ((340, 150), (250, 280), (380, 250)):
        img = blend(img, (255, 255, 255), np.exp(-radial(W, H, x, y, 2, 14) ** 2) + np.exp(-radial(W, H, x, y, 14, 2) ** 2))
    return finish(img, 8)


def key_canvas(w, h):
    pic = Image.new("RGB", (w, h), KEY)
    return pic, ImageDraw.Draw(pic)


def event_circle():
    """A magic circle standing on the key colour (drawn transparent over the background)."""
    pic, d = key_canvas(W, H)
    cx, cy = 300, 250
    gold, red, pale = (255, 214, 90), (230, 40, 30), (255, 244, 200)
    d.ellipse([cx - 230, cy - 90, cx + 230, cy + 90], outline=red, width=5)
    d.ellipse([cx - 214, cy - 82, cx + 214, cy + 82], outline=gold, width=2)
    d.ellipse([cx - 150, cy - 58, cx + 150, cy + 58], outline=gold, width=3)
    pts = [(cx + 214 * np.cos(np.pi / 2 + k * 4 * np.pi / 5), cy + 82 * np.sin(np.pi / 2 + k * 4 * np.pi / 5)) for k in range(6)]
    d.line(pts, fill=red, width=3)
    for k in range(24):
        a = k * 2 * np.pi / 24
        x, y = cx + 182 * np.cos(a), cy + 70 * np.sin(a)
        d.polygon([(x, y - 6), (x + 4, y), (x, y + 6), (x - 4, y)], fill=pale)
    for k in range(40):
        a = k * 2 * np.pi / 40
        x0, y0 = cx + 236 * np.cos(a), cy + 93 * np.sin(a)
        d.line([(x0, y0), (x0, y0 - 30 - 20 * (k % 3))], fill=red if k % 2 else gold, width=2)
    for k in range(30):
        rnd = random.Random(k)
        x, y = rnd.randint(60, 540), rnd.randint(20, 200)
        d.rectangle([x, y, x + 2, y + 2], fill=pale)
    return pic


def event_feathers():
    """Feathers of light falling, on the key colour."""
    pic, d = key_canvas(W, H)
    rnd = random.Random(31)
    for _ in range(34):
        x, y = rnd.randint(10, 590), rnd.randint(10, 390)
        a = rnd.uniform(0, np.pi)
        L = rnd.randint(14, 30)
        c, s_ = np.cos(a), np.sin(a)
        tip, tail = (x + c * L, y + s_ * L), (x - c * L, y - s_ * L)
        side = (-s_ * L * 0.3, c * L * 0.3)
        col = rnd.choice([(255, 255, 255), (255, 248, 210), (230, 236, 255)])
        d.polygon([tip, (x + side[0], y + side[1]), tail, (x - side[0], y - side[1])], fill=col)
        d.line([tip, tail], fill=(210, 200, 150), width=1)
    for _ in range(60):
        x, y = rnd.randint(4, 596), rnd.randint(4, 396)
        r = rnd.randint(2, 6)
        d.line([(x - r, y), (x + r, y)], fill=(255, 250, 220))
        d.line([(x, y - r), (x, y + r)], fill=(255, 250, 220))
    return pic


def event_beasts():
    """Shadow beasts rising out of the mist, on the key colour."""
    pic, d = key_canvas(W, H)
    rnd = random.Random(41)
    dark = (22, 10, 30)
    for k, (x, y, sc) in enumerate(((90, 330, 1.0), (230, 300, 0.8), (400, 320, 1.1), (530, 290, 0.75))):
        f = 1 if k % 2 else -1
        body = [(x - 60 * sc * f, y + 40 * sc), (x - 50 * sc * f, y - 10 * sc), (x - 10 * sc * f, y - 30 * sc),
                (x + 30 * sc * f, y - 40 * sc), (x + 44 * sc * f, y - 70 * sc), (x + 52 * sc * f, y - 50 * sc),
                (x + 64 * sc * f, y - 72 * sc), (x + 66 * sc * f, y - 44 * sc), (x + 84 * sc * f, y - 30 * sc),
                (x + 70 * sc * f, y - 16 * sc), (x + 50 * sc * f, y + 10 * sc), (x + 56 * sc * f, y + 60 * sc),
                (x - 70 * sc * f, y + 60 * sc)]
        d.polygon(body, fill=dark)
        ex, ey = x + 58 * sc * f, y - 42 * sc
        d.ellipse([ex - 4, ey - 2, ex + 4, ey + 2], fill=(255, 40, 30))
        for _ in range(6):
            wx = x + rnd.uniform(-70, 70) * sc
            d.polygon([(wx, y + 20), (wx + rnd.uniform(-14, 14), y - rnd.uniform(40, 90) * sc), (wx + 10, y + 20)], fill=dark)
    d.rectangle([0, 380, 600, 400], fill=dark)
    for x in range(0, 600, 24):
        d.polygon([(x, 381), (x + 12, 350 + (x * 7) % 20), (x + 24, 381)], fill=dark)
    return pic


# -------------------------------------------------------------- characters

class Figure:
    """A character drawn with hard edges on the key colour, so the stage can
    leave the key colour out without any fringe."""

    def __init__(self):
        self.img = np.zeros((400, 200, 3))
        self.img[:] = KEY
        self.opaque = np.zeros((400, 200), bool)

    def mask(self, fn):
        return aa_mask(200, 400, fn) >= 0.5

    def fill(self, fn, colour, shade=0.25, light=(-0.5, -1.0)):
        m = self.mask(fn)
        yy, xx = np.mgrid[0:400, 0:200]
        ys, xs = np.nonzero(m)
        if not len(ys):
            return m
        cx, cy = xs.mean(), ys.mean()
        sx, sy = max(xs.std(), 1), max(ys.std(), 1)
        lum = 1.0 - shade * ((xx - cx) / sx * light[0] + (yy - cy) / sy * light[1]) / 3
        col = np.clip(np.asarray(colour)[None, None, :] * lum[..., None], 0, 255)
        self.img[m] = col[m]
        self.opaque |= m
        return m

    def paint(self, m, colour):
        self.img[m] = colour
        self.opaque |= m

    def save(self, path):
        img = np.clip(np.rint(self.img), 0, 255).astype(np.uint8)
        img[~self.opaque] = KEY
        # a figure pixel never equals the key colour or comes close to it
        near = (np.abs(img.astype(int) - KEY).sum(axis=2) < 90) & self.opaque
        img[near] = (200, 40, 110)
        Image.fromarray(img, "RGB").save(path, "BMP")


def face(f, cx, cy, skin, eyes, hair_line=None, mouth=(170, 100, 100), lash=(40, 30, 40)):
    f.fill(lambda d, s: d.rectangle([(cx - 9) * s, (cy + 10) * s, (cx + 9) * s, (cy + 50) * s], fill=255),
           np.array(skin) * 0.86)
    f.fill(poly([(cx - 24, cy - 20), (cx + 24, cy - 20), (cx + 24, cy + 10), (cx + 14, cy + 32), (cx, cy + 38),
                 (cx - 14, cy + 32), (cx - 24, cy + 10)]), skin, shade=0.12)
    for ex in (cx - 11, cx + 11):
        f.paint(f.mask(lambda d, s, ex=ex: d.ellipse([(ex - 6) * s, (cy + 2) * s, (ex + 6) * s, (cy + 10) * s], fill=255)), (250, 250, 250))
        f.paint(f.mask(lambda d, s, ex=ex: d.ellipse([(ex - 4) * s, (cy + 2) * s, (ex + 4) * s, (cy + 10) * s], fill=255)), eyes)
        f.paint(f.mask(lambda d, s, ex=ex: d.ellipse([(ex - 1) * s, (cy + 3) * s, (ex + 1) * s, (cy + 5) * s], fill=255)), (255, 255, 255))
        f.paint(f.mask(lambda d, s, ex=ex: d.line([(ex - 7) * s, (cy + 2) * s, (ex + 7) * s, (cy + 1) * s], fill=255, width=2 * s)), lash)
    f.paint(f.mask(lambda d, s: d.line([(cx - 4) * s, (cy + 26) * s, (cx + 4) * s, (cy + 26) * s], fill=255, width=2 * s)), mouth)


def chara_hero():
    f = Figure()
    cx, cy = 100, 92
    hair = (214, 218, 236)
    f.fill(poly([(cx - 34, cy - 30), (cx + 30, cy - 38), (cx + 44, cy), (cx + 52, cy + 150), (cx + 36, cy + 210),
                 (cx + 20, cy + 120), (cx - 20, cy + 120), (cx - 40, cy + 220), (cx - 54, cy + 150), (cx - 46, cy)]), hair)
    coat = (34, 28, 48)
    f.fill(poly([(cx - 90, 400), (cx - 78, cy + 80), (cx - 30, cy + 58), (cx + 30, cy + 58), (cx + 78, cy + 80), (cx + 90, 400)]), coat)
    f.fill(poly([(cx - 22, cy + 40), (cx, cy + 90), (cx + 22, cy + 40), (cx + 34, cy + 74), (cx, cy + 120), (cx - 34, cy + 74)]), (110, 20, 40))
    f.fill(lambda d, s: d.line([(cx - 34) * s, (cy + 74) * s, cx * s, (cy + 120) * s, (cx + 34) * s, (cy + 74) * s], fill=255, width=3 * s), (220, 180, 90), shade=0)
    for y in range(cy + 140, 400, 34):
        f.fill(lambda d, s, y=y: d.ellipse([(cx - 4) * s, y * s, (cx + 4) * s, (y + 8) * s], fill=255), (220, 180, 90), shade=0)
    f.fill(poly([(cx - 78, cy + 80), (cx - 92, 300), (cx - 70, 380), (cx - 56, 300), (cx - 50, cy + 120)]), (26, 20, 38))
    f.fill(poly([(cx + 78, cy + 80), (cx + 92, 300), (cx + 76, 370), (cx + 56, 300), (cx + 50, cy + 120)]), (26, 20, 38))
    face(f, cx, cy, (248, 230, 220), (170, 20, 40))
    f.fill(poly([(cx - 30, cy + 4), (cx - 28, cy - 30), (cx - 8, cy - 42), (cx + 16, cy - 42), (cx + 32, cy - 28), (cx + 34, cy + 10),
                 (cx + 22, cy - 10), (cx + 18, cy + 6), (cx + 6, cy - 14), (cx - 4, cy + 2), (cx - 12, cy - 12), (cx - 20, cy + 8)]), hair, shade=0.2)
    f.fill(poly([(cx - 24, cy - 6), (cx - 36, cy), (cx - 40, cy + 90), (cx - 30, cy + 150), (cx - 26, cy + 70)]), hair)
    f.fill(poly([(cx + 34, cy - 6), (cx + 42, cy + 10), (cx + 40, cy + 70), (cx + 32, cy + 120), (cx + 28, cy + 40)]), hair)
    # a black ribbon on the right side of the hair
    f.fill(poly([(cx + 38, cy + 64), (cx + 54, cy + 54), (cx + 52, cy + 76), (cx + 38, cy + 72), (cx + 50, cy + 96), (cx + 34, cy + 80)]), (16, 12, 20), shade=0)
    return f


def chara_mother():
    f = Figure()
    cx, cy = 100, 96
    hair = (86, 56, 40)
    f.fill(poly([(cx - 32, cy - 30), (cx + 32, cy - 32), (cx + 46, cy + 20), (cx + 50, cy + 200), (cx + 30, cy + 250),
                 (cx - 30, cy + 250), (cx - 50, cy + 200), (cx - 46, cy + 20)]), hair)
    gown = (236, 240, 252)
    f.fill(poly([(cx - 96, 400), (cx - 70, cy + 90), (cx - 26, cy + 60), (cx + 26, cy + 60), (cx + 70, cy + 90), (cx + 96, 400)]), gown, shade=0.35)
    f.fill(poly([(cx - 26, cy + 60), (cx, cy + 96), (cx + 26, cy + 60), (cx + 20, cy + 56), (cx, cy + 80), (cx - 20, cy + 56)]), (246, 230, 220))
    f.fill(lambda d, s: d.line([(cx - 60) * s, (cy + 160) * s, (cx + 60) * s, (cy + 160) * s], fill=255, width=4 * s), (180, 190, 230), shade=0)
    face(f, cx, cy, (250, 236, 226), (60, 110, 170), mouth=(200, 110, 110))
    f.fill(poly([(cx - 30, cy + 10), (cx - 30, cy - 28), (cx, cy - 44), (cx + 30, cy - 28), (cx + 30, cy + 10), (cx + 10, cy - 20),
                 (cx - 6, cy - 16)]), hair, shade=0.2)
    f.fill(poly([(cx - 28, cy), (cx - 38, cy + 20), (cx - 34, cy + 150), (cx - 24, cy + 60)]), hair)
    f.fill(poly([(cx + 28, cy), (cx + 38, cy + 20), (cx + 34, cy + 150), (cx + 24, cy + 60)]), hair)
    f.fill(lambda d, s: d.ellipse([(cx - 18) * s, (cy - 48) * s, (cx + 18) * s, (cy - 38) * s], outline=255, width=2 * s), (250, 230, 150), shade=0)
    return f


def chara_knight():
    f = Figure()
    cx, cy = 100, 88
    cape = (30, 40, 90)
    f.fill(poly([(cx - 70, cy + 70), (cx + 70, cy + 70), (cx + 96, 400), (cx - 96, 400)]), cape)
    steel = (150, 160, 184)
    f.fill(poly([(cx - 80, 400), (cx - 74, cy + 84), (cx - 34, cy + 58), (cx + 34, cy + 58), (cx + 74, cy + 84), (cx + 80, 400)]), steel, shade=0.4)
    f.fill(lambda d, s: d.ellipse([(cx - 92) * s, (cy + 62) * s, (cx - 44) * s, (cy + 120) * s], fill=255), (170, 180, 200), shade=0.4)
    f.fill(lambda d, s: d.ellipse([(cx + 44) * s, (cy + 62) * s, (cx + 92) * s, (cy + 120) * s], fill=255), (170, 180, 200), shade=0.4)
    f.fill(poly([(cx - 30, cy + 150), (cx + 30, cy + 150), (cx + 24, cy + 220), (cx, cy + 240), (cx - 24, cy + 220)]), (40, 56, 120), shade=0.1)
    f.fill(poly([(cx - 8, cy + 170), (cx + 8, cy + 170), (cx + 8, cy + 186), (cx + 20, cy + 186), (cx + 20, cy + 196), (cx + 8, cy + 196),
                 (cx + 8, cy + 222), (cx - 8, cy + 222), (cx - 8, cy + 196), (cx - 20, cy + 196), (cx - 20, cy + 186), (cx - 8, cy + 186)]),
           (230, 200, 110), shade=0)
    f.fill(lambda d, s: d.rectangle([(cx - 80) * s, (cy + 250) * s, (cx + 80) * s, (cy + 262) * s], fill=255), (90, 60, 40), shade=0.1)
    # sword hilt at his left hip
    f.fill(lambda d, s: d.rectangle([(cx + 56) * s, (cy + 230) * s, (cx + 64) * s, (cy + 300) * s], fill=255), (80, 60, 40), shade=0)
    f.fill(lambda d, s: d.rectangle([(cx + 42) * s, (cy + 296) * s, (cx + 78) * s, (cy + 304) * s], fill=255), (220, 190, 100), shade=0)
    face(f, cx, cy, (236, 204, 180), (70, 90, 60), mouth=(150, 90, 80))
    hair = (110, 70, 40)
    f.fill(poly([(cx - 28, cy + 4), (cx - 30, cy - 24), (cx - 14, cy - 40), (cx + 14, cy - 42), (cx + 30, cy - 26), (cx + 30, cy + 2),
                 (cx + 22, cy - 12), (cx + 8, cy - 6), (cx - 4, cy - 16), (cx - 16, cy - 6)]), hair, shade=0.3)
    f.fill(lambda d, s: d.line([(cx + 8) * s, (cy - 4) * s, (cx + 18) * s, (cy + 4) * s], fill=255, width=2 * s), (150, 100, 90), shade=0)
    return f


def chara_sister():
    f = Figure()
    cx, cy = 100, 110
    hair = (246, 210, 110)
    f.fill(poly([(cx - 32, cy - 28), (cx + 32, cy - 30), (cx + 44, cy + 20), (cx + 56, cy + 170), (cx + 36, cy + 200),
                 (cx - 36, cy + 200), (cx - 56, cy + 170), (cx - 44, cy + 20)]), hair)
    dress = (150, 190, 236)
    f.fill(poly([(cx - 40, cy + 60), (cx + 40, cy + 60), (cx + 52, cy + 150), (cx + 100, 400), (cx - 100, 400), (cx - 52, cy + 150)]), dress, shade=0.35)
    f.fill(poly([(cx - 40, cy + 60), (cx - 62, cy + 74), (cx - 60, cy + 170), (cx - 46, cy + 172), (cx - 38, cy + 90)]), (170, 206, 244))
    f.fill(poly([(cx + 40, cy + 60), (cx + 62, cy + 74), (cx + 60, cy + 170), (cx + 46, cy + 172), (cx + 38, cy + 90)]), (170, 206, 244))
    f.fill(lambda d, s: d.rectangle([(cx - 44) * s, (cy + 140) * s, (cx + 44) * s, (cy + 152) * s], fill=255), (250, 250, 255), shade=0)
    # a little brooch under the collar
    f.fill(lambda d, s: d.ellipse([(cx - 6) * s, (cy + 84) * s, (cx + 6) * s, (cy + 96) * s], fill=255), (240, 200, 90), shade=0)
    f.fill(poly([(cx - 20, cy + 60), (cx, cy + 84), (cx + 20, cy + 60)]), (250, 250, 255), shade=0)
    face(f, cx, cy, (252, 232, 222), (60, 130, 200), mouth=(220, 120, 120))
    f.fill(poly([(cx - 30, cy + 6), (cx - 30, cy - 26), (cx - 10, cy - 40), (cx + 12, cy - 40), (cx + 30, cy - 26), (cx + 30, cy + 6),
                 (cx + 20, cy - 8), (cx + 10, cy - 2), (cx, cy - 12), (cx - 10, cy - 2), (cx - 20, cy - 8)]), hair, shade=0.2)
    # a blue ribbon on the left of her head
    f.fill(poly([(cx - 36, cy - 30), (cx - 20, cy - 20), (cx - 36, cy - 10), (cx - 52, cy - 4), (cx - 48, cy - 20), (cx - 54, cy - 36)]), (40, 80, 170), shade=0)
    return f


def chara_priest():
    f = Figure()
    cx, cy = 100, 96
    robe = (84, 40, 110)
    f.fill(poly([(cx - 44, cy - 40), (cx + 44, cy - 40), (cx + 60, cy + 50), (cx + 94, 400), (cx - 94, 400), (cx - 60, cy + 50)]), robe, shade=0.4)
    f.fill(poly([(cx - 34, cy - 56), (cx, cy - 70), (cx + 34, cy - 56), (cx + 48, cy), (cx + 44, cy + 50), (cx - 44, cy + 50), (cx - 48, cy)]), (70, 32, 94), shade=0.3)
    f.fill(poly([(cx - 26, cy - 30), (cx + 26, cy - 30), (cx + 30, cy + 40), (cx - 30, cy + 40)]), (24, 10, 30), shade=0)
    f.fill(poly([(cx - 20, cy - 22), (cx + 20, cy - 22), (cx + 20, cy + 6), (cx + 10, cy + 24), (cx - 10, cy + 24), (cx - 20, cy + 6)]), (214, 190, 170), shade=0.2)
    for ex in (cx - 9, cx + 9):
        f.paint(f.mask(lambda d, s, ex=ex: d.polygon([((ex - 6) * s, (cy - 8) * s), ((ex + 6) * s, (cy - 10) * s), ((ex + 4) * s, (cy - 4) * s), ((ex - 4) * s, (cy - 4) * s)], fill=255)), (250, 210, 60))
    f.fill(poly([(cx - 20, cy + 6), (cx - 14, cy + 70), (cx, cy + 96), (cx + 14, cy + 70), (cx + 20, cy + 6), (cx + 8, cy + 14), (cx - 8, cy + 14)]), (180, 180, 186), shade=0.2)
    f.fill(lambda d, s: d.line([(cx - 40) * s, (cy + 60) * s, cx * s, (cy + 150) * s, (cx + 40) * s, (cy + 60) * s], fill=255, width=4 * s), (200, 170, 80), shade=0)
    f.fill(poly([(cx - 12, cy + 150), (cx, cy + 136), (cx + 12, cy + 150), (cx, cy + 164)]), (200, 30, 40), shade=0)
    # a staff on his right
    f.fill(lambda d, s: d.rectangle([(cx - 74) * s, (cy - 40) * s, (cx - 66) * s, 400 * s], fill=255), (70, 44, 26), shade=0.1)
    f.fill(lambda d, s: d.ellipse([(cx - 84) * s, (cy - 66) * s, (cx - 56) * s, (cy - 38) * s], outline=255, width=4 * s), (200, 170, 80), shade=0)
    f.fill(lambda d, s: d.ellipse([(cx - 76) * s, (cy - 58) * s, (cx - 64) * s, (cy - 46) * s], fill=255), (160, 40, 200), shade=0)
    f.fill(lambda d, s: d.ellipse([(cx - 82) * s, (cy + 60) * s, (cx - 58) * s, (cy + 84) * s], fill=255), (200, 176, 160), shade=0.1)
    return f


# --------------------------------------------------------------- pictures

def make_pictures():
    os.makedirs(IMG, exist_ok=True)

    def save(pic, name, fmt):
        path = os.path.join(IMG, name)
        if fmt == "BMP":
            pic.convert("RGB").save(path, "BMP")
        elif fmt == "JPEG":
            pic.convert("RGB").save(path, "JPEG", quality=90)
        else:
            q = pic.convert("RGB").quantize(colors=255, method=Image.Quantize.MEDIANCUT, dither=Image.Dither.FLOYDSTEINBERG)
            q.save(path, "GIF")

    def save_keyed_gif(pic, name):
        # the key colour keeps its exact value: every pixel is either the key
        # or one of the few drawing colours, so no quantising is needed
        cols = [c for _, c in pic.getcolors(256)]
        p = Image.new("P", pic.size)
        p.putpalette([v for c in cols for v in c] + [0] * (3 * (256 - len(cols))))
        lookup = {c: i for i, c in enumerate(cols)}
        p.putdata([lookup[c] for c in pic.getdata()])
        p.save(os.path.join(IMG, name), "GIF")

    save(back_terrace(), "back01", "BMP")
    save(back_library(), "back02", "JPEG")
    save(back_forest(), "back03", "JPEG")
    save(back_dawn(), "back04", "GIF")
    save(back_chapel(), "back05", "BMP")
    save(back_crimson(), "back06", "JPEG")
    save(event_moon(), "ribent01", "JPEG")
    save(event_circle(), "ribent02", "BMP")
    save(event_pendant(), "ribent03", "JPEG")
    save_keyed_gif(event_feathers(), "ribent04")
    save(event_beasts(), "ribent05", "BMP")
    chara_hero().save(os.path.join(IMG, "ed01"))
    chara_mother().save(os.path.join(IMG, "ed02"))
    chara_knight().save(os.path.join(IMG, "oa05"))
    chara_sister().save(os.path.join(IMG, "lu20"))
    chara_priest().save(os.path.join(IMG, "oh00"))


# ----------------------------------------------------------------- sounds

def sox(*args):
    subprocess.check_call(["sox", "-R"] + [str(a) for a in args])


def make_sounds():
    os.makedirs(SND, exist_ok=True)
    p = lambda n: os.path.join(SND, n)
    fmt = ["-r", "22050", "-b", "16", "-c", "1"]
    tmp = [p("_a.wav"), p("_b.wav"), p("_c.wav")]
    # a castle bell: a low partial and two upper ones, short
    sox("-n", *fmt, tmp[0], "synth", "0.45", "sine", "392", "fade", "l", "0.003", "0.45", "0.44", "gain", "-3")
    sox("-n", *fmt, tmp[1], "synth", "0.45", "sine", "988", "fade", "l", "0.003", "0.45", "0.44", "gain", "-10")
    sox("-n", *fmt, tmp[2], "synth", "0.45", "sine", "1567", "fade", "l", "0.002", "0.3", "0.29", "gain", "-14")
    sox("-m", *tmp, *fmt, p("bell.wav"), "norm", "-3")
    # a clash of blades: bright noise with a ringing partial, very short
    sox("-n", *fmt, tmp[0], "synth", "0.3", "whitenoise", "gain", "-6", "highpass", "2500", "fade", "l", "0", "0.3", "0.28")
    sox("-n", *fmt, tmp[1], "synth", "0.3", "sine", "2900", "fade", "l", "0", "0.3", "0.29", "gain", "-8")
    sox("-m", tmp[0], tmp[1], *fmt, p("clang.wav"), "norm", "-3")
    # wind: filtered brown noise swelling and fading
    sox("-n", *fmt, p("wind.wav"), "synth", "3", "brownnoise", "lowpass", "700", "tremolo", "0.5", "60",
        "fade", "h", "0.8", "3", "1.2", "norm", "-8")
    # footsteps on stone: four soft knocks
    sox("-n", *fmt, tmp[0], "synth", "0.08", "brownnoise", "lowpass", "500", "fade", "l", "0", "0.08", "0.07", "pad", "0", "0.32")
    sox(tmp[0], tmp[0], tmp[0], tmp[0], *fmt, p("steps.wav"), "norm", "-6")
    # a heavy door
    sox("-n", *fmt, tmp[0], "synth", "0.9", "brownnoise", "lowpass", "180", "fade", "l", "0.01", "0.9", "0.8", "gain", "-2")
    sox("-n", *fmt, tmp[1], "synth", "0.9", "sine", "180-120", "tremolo", "30", "80", "fade", "q", "0.05", "0.5", "0.3", "gain", "-16")
    sox("-m", tmp[0], tmp[1], *fmt, p("door.wav"), "norm", "-4")
    # distant thunder
    sox("-n", *fmt, p("thunder.wav"), "synth", "2.5", "brownnoise", "lowpass", "240", "tremolo", "3", "70",
        "fade", "l", "0.05", "2.5", "2.2", "norm", "-3")
    # a shimmer of magic: a rising chord
    sox("-n", *fmt, tmp[0], "synth", "1.6", "sine", "523-1046", "fade", "q", "0.3", "1.6", "0.8", "gain", "-8")
    sox("-n", *fmt, tmp[1], "synth", "1.6", "sine", "659-1318", "fade", "q", "0.4", "1.6", "0.8", "gain", "-10")
    sox("-n", *fmt, tmp[2], "synth", "1.6", "sine", "784-1568", "tremolo", "8", "50", "fade", "q", "0.5", "1.6", "0.8", "gain", "-12")
    sox("-m", *tmp, *fmt, p("magic.wav"), "reverb", "40", "norm", "-4")
    # birds at dawn: little chirps
    sox("-n", *fmt, tmp[0], "synth", "0.09", "sine", "3200-4200", "fade", "q", "0.01", "0.09", "0.04", "pad", "0", "0.12")
    sox("-n", *fmt, tmp[1], "synth", "0.07", "sine", "3800-3000", "fade", "q", "0.01", "0.07", "0.03", "pad", "0", "0.4")
    sox(tmp[0], tmp[0], tmp[1], tmp[0], tmp[1], *fmt, p("birds.wav"), "norm", "-8")
    for t in tmp:
        if os.path.exists(t):
            os.remove(t)


# ------------------------------------------------------------------ checks

def key_pixels(path):
    px = np.asarray(Image.open(path).convert("RGB")).astype(int)
    return np.all(px == KEY, axis=2)


def check_pictures():
    kinds = set()
    for name in sorted(os.listdir(IMG)):
        path = os.path.join(IMG, name)
        pic = Image.open(path)
        kinds.add(pic.format)
        if name.startswith(("back", "ribent")):
            assert pic.size == (W, H), name
        else:
            assert pic.format == "BMP" and pic.size == (200, 400), name
            px = np.asarray(pic.convert("RGB")).astype(int)
            key = np.all(px == KEY, axis=2)
            assert key.any() and (~key).any(), name
            near = (np.abs(px - KEY).sum(axis=2) < 90) & ~key
            assert not near.any(), "%s has pixels close to the key colour" % name
    assert {"BMP", "JPEG", "GIF"} <= kinds, kinds


def check_story(checker):
    """The reader's own checker reads the story as the reader does: every
    line must run without an error or a warning. The demo also shows every
    command at least once."""
    result = subprocess.run([checker, DEMO], capture_output=True, text=True)
    sys.stdout.write(result.stdout)
    assert result.returncode == 0, result.stderr
    assert result.stdout.rstrip().endswith("0 errors, 0 warnings"), result.stdout
    keys = set()
    for n in range(6):
        with open(os.path.join(DAT, "r%02d" % n), "rb") as f:
            keys |= {line[:1] for line in f.read().split(b"\r\n")}
    assert {bytes([k]) for k in b"0123456789ABCDE"} <= keys, sorted(keys)


def default_checker():
    for build in ("build", "build-test", "build-dev"):
        path = os.path.join(ROOT, build, "app", "veldrana-check")
        if os.access(path, os.X_OK):
            return path
    sys.exit("make_demo: build veldrana-check first, or name it with --checker PATH")


def main():
    checker = sys.argv[sys.argv.index("--checker") + 1] if "--checker" in sys.argv else default_checker()
    if "--check" not in sys.argv:
        make_pictures()
        make_sounds()
    check_pictures()
    check_story(checker)
    print("demo: ok")


if __name__ == "__main__":
    main()
