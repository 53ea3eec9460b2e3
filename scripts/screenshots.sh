#!/usr/bin/env bash
# Makes the reference screenshots, headless, into DIR (default: screenshots/):
# the test card, the main menu (with and without the update notice), a game in
# progress, a game over with its score panel, the escape panel, the promotion (the
# single-view card in the menu and the "More games" list, from the shipped feed), the
# menu in and out of the snow season, the settings card's feedback and reset panels, the
# first start's sign-in invitation, the share panel and the leaderboard with long names.
# Run scripts/play.sh once first (it installs and builds). Stops at the first picture that
# could not be made.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="$(mkdir -p "${1:-screenshots}" && cd "${1:-screenshots}" && pwd)"
game="$root/build/play/bulwark"
[ -x "$game" ] || { echo "screenshots: build first with scripts/play.sh --help" >&2; exit 1; }
data="$(mktemp -d)"
trap 'rm -rf "$data"' EXIT
cd "$out"
"$game" --headless --data-dir "$data/card" --scene TestCard --frames 30 --screenshot testcard.png ||
    { echo "screenshots: testcard.png was not made" >&2; exit 1; }
"$game" --data-dir "$data/promotion" --seed 3 --scene MainMenu --promo-feed promotion/feed.xml \
    --script "$root/scripts/shots/promotion.txt" 2>/dev/null ||
    { echo "screenshots: the promotion pictures were not made" >&2; exit 1; }
for shot in menu game-in-progress game-over escape-panel; do
    scene=Game
    [ "$shot" = menu ] && scene=MainMenu
    "$game" --data-dir "$data/$shot" --seed 3 --scene "$scene" --script "$root/scripts/shots/$shot.txt" ||
        { echo "screenshots: $shot failed" >&2; exit 1; }
done
# The menu's holiday snow on a day of its season and on one outside it; the settings
# card with its feedback panel and reset confirmation.
for day in 2026-12-24 2026-07-15; do
    "$game" --headless --dev --now "${day}T12:00:00+01:00" --data-dir "$data/menu-$day" --seed 3 \
        --scene MainMenu --frames 90 --screenshot "menu-$day.png" ||
        { echo "screenshots: menu-$day.png was not made" >&2; exit 1; }
done
"$game" --data-dir "$data/settings" --seed 3 --scene MainMenu --script "$root/scripts/shots/settings.txt" ||
    { echo "screenshots: the settings pictures were not made" >&2; exit 1; }
# The ads, on a set clock: the menu's banner, a full-screen ad at the end of a game, and
# the bonus-ball offer with its rewarded video (a best of 9000 stored beforehand).
ads=(--ads --dev --now 2026-12-24T12:00:00+01:00 --seed 3)
mkdir -p "$data/ads-rewarded"
sqlite3 "$data/ads-rewarded/preferences.sqlite" \
    "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value) WITHOUT ROWID;
     PRAGMA application_id = 1115122512; PRAGMA user_version = 1;
     INSERT INTO prefs VALUES('Highscore', 1, 9000);"
for shot in ads-menu ads-interstitial ads-rewarded; do
    scene=Game
    [ "$shot" = ads-menu ] && scene=MainMenu
    "$game" "${ads[@]}" --data-dir "$data/$shot" --scene "$scene" --script "$root/scripts/shots/$shot.txt" ||
        { echo "screenshots: $shot failed" >&2; exit 1; }
done
# The share panel from the menu's share button; the leaderboard with long names among
# the scores stored beforehand (signed in, the player's own row highlighted).
"$game" --data-dir "$data/share" --seed 3 --scene MainMenu --script "$root/scripts/shots/share.txt" ||
    { echo "screenshots: share-panel.png was not made" >&2; exit 1; }
mkdir -p "$data/leaderboard"
sqlite3 "$data/leaderboard/gameservice.sqlite" \
    "CREATE TABLE profile(id INTEGER PRIMARY KEY CHECK (id = 1), name TEXT NOT NULL);
     CREATE TABLE scores(id INTEGER PRIMARY KEY, board TEXT NOT NULL, name TEXT NOT NULL,
         score INTEGER NOT NULL, date TEXT NOT NULL, play TEXT);
     CREATE TABLE achievements(id TEXT PRIMARY KEY, date TEXT NOT NULL);
     INSERT INTO profile VALUES(1, 'Player');
     INSERT INTO scores(board, name, score, date) VALUES
         ('bulwark.highscores', 'Wilhelmina Waterhouse-Wainwright of the Western Walls', 98765, '2026-12-24'),
         ('bulwark.highscores', 'WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW', 45210, '2026-12-23'),
         ('bulwark.highscores', 'Player', 12040, '2026-12-22'),
         ('bulwark.highscores', 'Bo', 9000, '2026-12-21'),
         ('bulwark.highscores', 'Name with spaces and a very long tail indeed', 800, '2026-12-20');"
"$game" --data-dir "$data/leaderboard" --sign-in --seed 3 --scene MainMenu \
    --script "$root/scripts/shots/leaderboard.txt" ||
    { echo "screenshots: leaderboard.png was not made" >&2; exit 1; }
ls "$out"
