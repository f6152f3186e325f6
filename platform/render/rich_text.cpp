/*
 * Turns tagged text into runs of one style, then places those runs in lines as pieces with an x
 * and a baseline. The parser tracks which tags are open and merges neighbours that look alike. The
 * layout cuts runs into words and fills lines using widths from the measurer, then makes further
 * passes for baselines and alignment, since those need finished lines. Pieces refer to runs by
 * index, so a layout is only meaningful beside the run list it was made from.
 */
#include "platform/render/rich_text.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace ty::render {

namespace {

bool namedColor(std::string name, Color& out) {
    static const std::pair<const char*, Color> names[] = {
        {"red", {1, 0, 0, 1}},        {"green", {0, 0.5f, 0, 1}},        {"lime", {0, 1, 0, 1}},
        {"blue", {0, 0, 1, 1}},       {"yellow", {1, 1, 0, 1}},          {"white", {1, 1, 1, 1}},
        {"black", {0, 0, 0, 1}},      {"orange", {1, 0.647f, 0, 1}},     {"purple", {0.5f, 0, 0.5f, 1}},
        {"cyan", {0, 1, 1, 1}},       {"magenta", {1, 0, 1, 1}},         {"grey", {0.5f, 0.5f, 0.5f, 1}},
        {"gray", {0.5f, 0.5f, 0.5f, 1}}, {"brown", {0.647f, 0.165f, 0.165f, 1}}, {"pink", {1, 0.75f, 0.8f, 1}},
    };
    // The cast matters: tolower is undefined for negative values other than EOF, and a UTF-8 byte
    // can be negative as a plain char.
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const auto& [n, c] : names)
        if (name == n) {
            out = c;
            return true;
        }
    return false;
}

std::string unquote(std::string v) {
    // The length check keeps a lone quote from counting as both the opening and the closing mark.
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) v = v.substr(1, v.size() - 2);
    return v;
}

struct Style {
    float size;
    bool bold;
    bool colored;
    Color color;
    bool operator==(const Style& o) const {
        return size == o.size && bold == o.bold && colored == o.colored && (!colored || color == o.color);
    }
};

}  // namespace

std::vector<TextRun> parseRichText(const std::string& text, float baseSize, bool baseBold, bool rich) {
    std::vector<TextRun> runs;
    // Stacks, so a closing tag brings back the enclosing value; bold and italic need only a depth.
    // Each kind is tracked apart, so tags may overlap: closing bold inside an open colour leaves
    // the colour in force.
    std::vector<Color> colors;
    std::vector<float> sizes;
    int bold = 0, italic = 0;
    auto style = [&] {
        return Style{sizes.empty() ? baseSize : sizes.back(), baseBold || bold > 0, !colors.empty(),
                     colors.empty() ? Color::white() : colors.back()};
    };
    auto append = [&](const std::string& s) {
        Style st = style();
        if (!runs.empty()) {
            TextRun& last = runs.back();
            Style prev{last.size, last.bold, last.colored, last.color};
            if (prev == st) {
                last.text += s;
                return;
            }
        }
        runs.push_back({s, st.size, st.bold, st.colored, st.color});
    };
    // Every known tag is short; anything longer is plain text. Together with
    // the '>' found once for a whole stretch of '<'s, that keeps a text with
    // many '<' (and few or no '>') linear rather than quadratic.
    constexpr size_t kLongestTag = 64;
    size_t close = 0;  // the first '>' at or after the last one looked for
    bool noClose = false;
    size_t i = 0;
    while (i < text.size()) {
        if (rich && text[i] == '<' && !noClose) {
            if (close <= i) close = text.find('>', i + 1);
            // No '>' is left ahead, so from here on each '<' is plain text.
            if (close == std::string::npos) noClose = true;
            if (close != std::string::npos && close - i - 1 <= kLongestTag) {
                std::string tag = text.substr(i + 1, close - i - 1);
                bool known = true;
                if (tag == "b") ++bold;
                else if (tag == "/b" && bold > 0) --bold;
                else if (tag == "i") ++italic;
                else if (tag == "/i" && italic > 0) --italic;
                else if (tag == "/color" && !colors.empty()) colors.pop_back();
                else if (tag == "/size" && !sizes.empty()) sizes.pop_back();
                else if (tag.rfind("color=", 0) == 0) {
                    std::string v = unquote(tag.substr(6));
                    Color c;
                    if ((!v.empty() && v[0] == '#' && Color::fromHex(v, c)) || namedColor(v, c)) colors.push_back(c);
                    else known = false;
                } else if (tag.rfind("size=", 0) == 0) {
                    std::string v = unquote(tag.substr(5));
                    char* end = nullptr;
                    double n = std::strtod(v.c_str(), &end);
                    // strtod stops at the first character it cannot use, so what follows must be
                    // nothing or "px": 48 and 48px give 48, while 48em stays in the text as
                    // written. The size must lie strictly between 0 and 2000.
                    if (!v.empty() && end && (*end == 0 || std::string(end) == "px") && n > 0 && n < 2000)
                        sizes.push_back(static_cast<float>(n));
                    else
                        known = false;
                } else {
                    known = false;
                }
                if (known) {
                    i = close + 1;
                    continue;
                }
            }
        }
        // Plain characters up to the next possible tag.
        size_t next = rich ? text.find('<', i + 1) : std::string::npos;
        if (next == std::string::npos) next = text.size();
        // The search began at i + 1, so a '<' that opened no known tag is taken as text here and
        // the loop moves on by at least one character.
        append(text.substr(i, next - i));
        i = next;
    }
    // Callers get at least one run, so even an empty text has a style to take its line height
    // from.
    if (runs.empty()) runs.push_back({"", baseSize, baseBold, false, Color::white()});
    return runs;
}

std::string plainText(const std::string& text, bool rich) {
    std::string out;
    for (const auto& r : parseRichText(text, 10, false, rich)) out += r.text;
    return out;
}

TextLayout layoutText(const std::vector<TextRun>& runs, const TextMeasurer& measure, float maxWidth, TextAlign align,
                      float lineSpacing) {
    struct Line {
        std::vector<PlacedPiece> pieces;
        float ascent = 0, descent = 0, skip = 0;
        float width = 0;    // without trailing spaces
        float cursor = 0;   // with them
    };
    std::vector<Line> lines(1);
    // A line is as tall as its tallest style, so each run that touches it can only raise these
    // values.
    auto grow = [&](Line& l, size_t run) {
        FontMetrics m = measure.metrics(runs[run].size, runs[run].bold);
        l.ascent = std::max(l.ascent, m.ascent);
        l.descent = std::max(l.descent, m.descent);
        l.skip = std::max(l.skip, m.lineSkip);
    };
    auto trimmedWidth = [&](const PlacedPiece& p) {
        size_t end = p.text.find_last_not_of(' ');
        if (end == std::string::npos) return 0.0f;
        if (end + 1 == p.text.size()) return p.width;
        const TextRun& r = runs[p.run];
        return measure.width(p.text.substr(0, end + 1), r.size, r.bold);
    };
    auto place = [&](size_t run, const std::string& word) {
        const TextRun& r = runs[run];
        float w = measure.width(word, r.size, r.bold);
        Line* line = &lines.back();
        // A line that is still empty takes the word whatever its width, which is why an overlong
        // word stands alone instead of wrapping for ever.
        if (maxWidth > 0 && !line->pieces.empty()) {
            size_t end = word.find_last_not_of(' ');
            float visible = end == std::string::npos ? 0 : (end + 1 == word.size() ? w : measure.width(word.substr(0, end + 1), r.size, r.bold));
            // Trailing spaces do not count against the limit. With maxWidth 100 and the cursor at
            // 60, a word 40 wide plus an 8 wide space still fits; the cursor then stands at 108
            // and the next word wraps. A piece of only spaces never starts a line.
            if (line->cursor + visible > maxWidth && end != std::string::npos) {
                lines.emplace_back();
                // Taken afresh because emplace_back may move the lines in memory.
                line = &lines.back();
            }
        }
        grow(*line, run);
        if (!line->pieces.empty() && line->pieces.back().run == run) {
            PlacedPiece& p = line->pieces.back();
            p.text += word;
            // The joined text is measured as a whole, since the width of two words together need
            // not equal the sum of their widths.
            p.width = measure.width(p.text, r.size, r.bold);
            line->cursor = p.x + p.width;
        } else {
            line->pieces.push_back({run, word, line->cursor, 0, w});
            line->cursor += w;
        }
        line->width = line->pieces.back().x + trimmedWidth(line->pieces.back());
    };
    for (size_t r = 0; r < runs.size(); ++r) {
        const std::string& t = runs[r].text;
        size_t i = 0;
        // i may equal the size, after a final '\n' or in an empty run; that last pass finds no
        // words and breaks out.
        while (i <= t.size()) {
            size_t nl = t.find('\n', i);
            std::string part = t.substr(i, nl == std::string::npos ? std::string::npos : nl - i);
            // Words with the spaces that follow them.
            size_t k = 0;
            while (k < part.size()) {
                size_t wordEnd = part.find(' ', k);
                if (wordEnd == std::string::npos) wordEnd = part.size();
                size_t spacesEnd = part.find_first_not_of(' ', wordEnd);
                if (spacesEnd == std::string::npos) spacesEnd = part.size();
                place(r, part.substr(k, spacesEnd - k));
                k = spacesEnd;
            }
            if (nl == std::string::npos) break;
            // The lines on both sides of the break take this run's height, so a blank line is as
            // tall as the style it was typed in.
            grow(lines.back(), r);
            lines.emplace_back();
            grow(lines.back(), r);
            i = nl + 1;
        }
    }
    // An empty line still has the height of the style it is in.
    for (Line& l : lines)
        if (l.skip == 0) grow(l, runs.empty() ? 0 : runs.size() - 1);

    TextLayout out;
    float baseline = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        Line& l = lines[i];
        // The first baseline lies one ascent down, putting the block's top at 0. Later steps use
        // the larger of the line skip and the room the two lines need: with skip 38, a descent of
        // 20 above and an ascent of 30, the step is 50, or 75 at lineSpacing 1.5.
        if (i == 0) baseline = l.ascent;
        else baseline += lineSpacing * std::max(l.skip, lines[i - 1].descent + l.ascent);
        out.width = std::max(out.width, l.width);
        for (PlacedPiece& p : l.pieces) p.baseline = baseline;
        out.lineWidths.push_back(l.width);
    }
    out.height = lines.empty() ? 0 : baseline + lines.back().descent;
    float factor = align == TextAlign::Left ? 0.0f : align == TextAlign::Center ? 0.5f : 1.0f;
    for (Line& l : lines) {
        // Measured against the widest line, not maxWidth: in a block 200 wide, a line of 120 moves
        // by 40 when centred and by 80 when right-aligned.
        float shift = (out.width - l.width) * factor;
        for (PlacedPiece& p : l.pieces) {
            p.x += shift;
            if (!p.text.empty()) out.pieces.push_back(p);
        }
    }
    return out;
}

}  // namespace ty::render
