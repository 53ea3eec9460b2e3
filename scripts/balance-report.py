#!/usr/bin/python3
"""Draws the balance report of autoplayed games.

    scripts/balance-report.py FILE.csv OUT/

FILE.csv is what `bulwark --headless --autoplay --games N --stats-out FILE.csv` writes:
one row per game with the columns seed, score, turns, highest_wave_health, balls,
blocks_destroyed, volley_mean, volley_max (volley lengths in balls fired) and
game_seconds (the game's own scaled time). OUT/ receives score-histogram.png,
turns-vs-score.png, wave-health-vs-turns.png, turn-survival.png, percentiles.csv and
index.html, which shows them all with the table of percentiles.
"""
import html
import pathlib
import sys

try:
    import matplotlib

    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
    import pandas as pd
except ImportError:
    sys.exit("balance-report: needs Debian's python3-matplotlib and python3-pandas "
             "(apt-get install python3-matplotlib python3-pandas)")

COLUMNS = ["seed", "score", "turns", "highest_wave_health", "balls", "blocks_destroyed",
           "volley_mean", "volley_max", "game_seconds"]
PERCENTILES = [0.05, 0.25, 0.5, 0.75, 0.95, 0.99]


def load(path):
    try:
        frame = pd.read_csv(path)
    except (OSError, pd.errors.ParserError, pd.errors.EmptyDataError) as error:
        sys.exit(f"balance-report: cannot read {path}: {error}")
    missing = [c for c in COLUMNS if c not in frame.columns]
    if missing:
        sys.exit(f"balance-report: {path} lacks the columns {', '.join(missing)}")
    frame = frame[COLUMNS].apply(pd.to_numeric, errors="coerce")
    bad = frame.isna().any(axis=1).sum()
    if bad:
        print(f"balance-report: skipping {bad} rows that are not numbers", file=sys.stderr)
        frame = frame.dropna()
    if frame.empty:
        sys.exit(f"balance-report: {path} holds no games")
    return frame


def save(fig, out, name):
    fig.tight_layout()
    fig.savefig(out / name, dpi=110)
    plt.close(fig)
    return name


def draw(frame, out):
    n = len(frame)
    pictures = []
    fig, ax = plt.subplots(figsize=(7, 4.2))
    ax.hist(frame["score"], bins=min(60, max(10, n // 50)), color="#f58e45", edgecolor="#1a1024")
    ax.axvline(frame["score"].median(), color="#1a2340", linestyle="--", label="median")
    ax.set(title=f"Score ({n} games)", xlabel="score", ylabel="games")
    ax.legend()
    pictures.append(("Score distribution", save(fig, out, "score-histogram.png")))

    fig, ax = plt.subplots(figsize=(7, 4.2))
    ax.scatter(frame["turns"], frame["score"], s=6, alpha=0.35, color="#c13b82")
    ax.set(title="Turns against score", xlabel="turns (volleys) survived", ylabel="score", yscale="symlog")
    pictures.append(("Turns against score", save(fig, out, "turns-vs-score.png")))

    fig, ax = plt.subplots(figsize=(7, 4.2))
    ax.scatter(frame["turns"], frame["highest_wave_health"], s=6, alpha=0.35, color="#3a4a78")
    ax.set(title="Wave health reached against turns", xlabel="turns", ylabel="highest wave health")
    pictures.append(("Wave health reached against turns", save(fig, out, "wave-health-vs-turns.png")))

    # Where games end: the share of games still running after each turn.
    turns = frame["turns"].astype(int)
    survival = [(turns >= t).mean() for t in range(0, turns.max() + 2)]
    fig, ax = plt.subplots(figsize=(7, 4.2))
    ax.step(range(len(survival)), survival, where="post", color="#e87159")
    ax.set(title="Games still running after each turn", xlabel="turn", ylabel="share of games", ylim=(0, 1.02))
    pictures.append(("Where games end", save(fig, out, "turn-survival.png")))
    return pictures


def percentiles(frame, out):
    table = frame.drop(columns=["seed"]).quantile(PERCENTILES).T
    table.columns = [f"p{round(p * 100)}" for p in PERCENTILES]
    table.insert(0, "mean", frame.drop(columns=["seed"]).mean())
    table.to_csv(out / "percentiles.csv", float_format="%.1f")
    return table


def page(frame, pictures, table, out):
    rows = "".join(
        "<tr><th>" + html.escape(name.replace("_", " ")) + "</th>" +
        "".join(f"<td>{value:.1f}</td>" for value in row) + "</tr>"
        for name, row in table.iterrows())
    heads = "".join(f"<th>{html.escape(c)}</th>" for c in table.columns)
    figures = "".join(
        f'<figure><img src="{html.escape(file)}" alt="{html.escape(title)}"><figcaption>{html.escape(title)}'
        "</figcaption></figure>" for title, file in pictures)
    (out / "index.html").write_text(f"""<!doctype html>
<html lang="en"><head><meta charset="utf-8"><meta name="viewport" content="width=device-width, initial-scale=1">
<title>Bulwark balance report</title>
<style>body{{font-family:sans-serif;margin:1em auto;max-width:60em;padding:0 1em;color:#1a1024}}
img{{max-width:100%}}table{{border-collapse:collapse}}td,th{{border:1px solid #ccc;padding:.2em .6em;text-align:right}}</style>
</head><body><h1>Balance report</h1><p>{len(frame)} autoplayed games.</p>
<table><tr><th></th>{heads}</tr>{rows}</table>{figures}</body></html>
""", encoding="utf-8")


def main(argv):
    if len(argv) != 3:
        sys.exit("usage: scripts/balance-report.py FILE.csv OUT/")
    frame = load(argv[1])
    out = pathlib.Path(argv[2])
    out.mkdir(parents=True, exist_ok=True)
    pictures = draw(frame, out)
    table = percentiles(frame, out)
    page(frame, pictures, table, out)
    print(f"balance-report: {len(frame)} games; median score {frame['score'].median():.0f}, "
          f"median turns {frame['turns'].median():.0f}; {out / 'index.html'}")


if __name__ == "__main__":
    main(sys.argv)
