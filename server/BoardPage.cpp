/*
 * Builds the page for one board as a single string from fields the caller has already filled in;
 * it fetches nothing and has no failure path of its own. Text fields pass through HtmlEscape() on
 * their way in, while ranks and scores are numbers and go in directly.
 */
#include "server/BoardPage.h"

namespace bulwark::board {

// One pass over the input, so the '&' of an added entity is not escaped again: "a<b&c" becomes
// "a&lt;b&amp;c". Both quote marks are covered, which makes the result fit for attribute values
// too. Bytes of multi-byte UTF-8 characters pass unchanged.
std::string HtmlEscape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
    return out;
}

std::string BoardPage::Render() const {
    // Already escaped here, so it goes into the title and the heading as it is.
    const std::string title = HtmlEscape(board) + (day.empty() ? " — all time" : " — " + HtmlEscape(day));
    std::string h;
    h += "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
         "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
         "<title>Bulwark board: " + title + "</title><style>"
         "body{font-family:sans-serif;margin:0 auto;max-width:40em;padding:1em;background:#13161c;color:#e8e8e8}"
         "h1{font-size:1.4em;margin:.2em 0}nav a{color:#f5c542;margin-right:1em}"
         "table{width:100%;border-collapse:collapse;margin-top:1em}"
         "th,td{padding:.35em .5em;text-align:left;border-bottom:1px solid #2a2f3a}"
         "td.n,th.n{text-align:right;font-variant-numeric:tabular-nums}"
         "tr.me{background:#3a3212;font-weight:bold}.you{background:#1f2633;padding:.6em;border-radius:.3em}"
         "td.name{overflow-wrap:anywhere}"
         "</style></head><body>\n";
    h += "<h1>Bulwark — " + title + "</h1>\n<nav>";
    const std::string base = "/boards/" + HtmlEscape(board);
    // Kept without a separator because its place differs: it follows "?" in the first link and
    // "&amp;" after the day in the second.
    const std::string who = player.empty() ? "" : "player=" + HtmlEscape(player);
    h += "<a href=\"" + base + (who.empty() ? "" : "?" + who) + "\">All time</a>";
    h += "<a href=\"" + base + "?day=" + HtmlEscape(today) + (who.empty() ? "" : "&amp;" + who) + "\">Today (" +
         HtmlEscape(today) + ")</a></nav>\n";
    if (!player.empty()) {
        h += "<p class=\"you\">";
        if (standing)
            h += HtmlEscape(playerName.empty() ? player : playerName) + " is <strong>#" + std::to_string(standing->rank) +
                 "</strong> with " + std::to_string(standing->score) + ".";
        else
            h += HtmlEscape(playerName.empty() ? "This player" : playerName) + " has no verified score on this board yet.";
        h += "</p>\n";
    }
    if (entries.empty()) {
        h += "<p>No verified scores yet.</p>\n";
    } else {
        h += "<table><thead><tr><th class=\"n\">#</th><th>Player</th><th class=\"n\">Score</th></tr></thead><tbody>\n";
        for (const auto& e : entries) {
            // With no player named in the link, player is empty and matches no row that has an id.
            h += e.player == player ? "<tr class=\"me\">" : "<tr>";
            h += "<td class=\"n\">" + std::to_string(e.rank) + "</td><td class=\"name\">" + HtmlEscape(e.name) +
                 "</td><td class=\"n\">" + std::to_string(e.score) + "</td></tr>\n";
        }
        h += "</tbody></table>\n";
    }
    h += "<p><small>Every score here was verified by replaying the game.</small></p>\n</body></html>\n";
    return h;
}

}  // namespace bulwark::board
