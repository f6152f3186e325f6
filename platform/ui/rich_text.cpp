/*
 * Turns label text with tags into styled runs, strips or rescales its tags, and estimates how much
 * room it takes. All of this rests on walk(), which finds the tags, lets applyTag() update the
 * stacks in Styles and passes plain pieces and applied tags to two callbacks in text order.
 * parseRichText() collects the pieces into runs, which plainText() and estimateTextSize() then
 * read, while scaleSizeTags() writes the text back out with new sizes. Anything that does not
 * apply as a tag stays in the text, so the functions agree on what is shown.
 */
#include "platform/ui/rich_text.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>

namespace ty::ui {
namespace {

bool namedColour(std::string_view name, Color& out) {
    struct Named {
        const char* name;
        Color colour;
    };
    // The renderer's names, so that a label measures as it is drawn.
    static const Named kNames[] = {
        {"red", {1, 0, 0, 1}},          {"green", {0, 0.5f, 0, 1}},          {"lime", {0, 1, 0, 1}},
        {"blue", {0, 0, 1, 1}},         {"yellow", {1, 1, 0, 1}},            {"white", {1, 1, 1, 1}},
        {"black", {0, 0, 0, 1}},        {"orange", {1, 0.647f, 0, 1}},       {"purple", {0.5f, 0, 0.5f, 1}},
        {"cyan", {0, 1, 1, 1}},         {"magenta", {1, 0, 1, 1}},           {"grey", {0.5f, 0.5f, 0.5f, 1}},
        {"gray", {0.5f, 0.5f, 0.5f, 1}}, {"brown", {0.647f, 0.165f, 0.165f, 1}}, {"pink", {1, 0.75f, 0.8f, 1}},
    };
    std::string lower(name);
    // The cast matters: tolower() is undefined for the negative values that a plain char can hold.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const Named& n : kNames)
        if (lower == n.name) {
            out = n.colour;
            return true;
        }
    return false;
}

std::string_view unquote(std::string_view v) {
    // Only a matching pair is removed; a lone quote stays and makes the value fail to parse.
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) return v.substr(1, v.size() - 2);
    return v;
}

bool parseSize(std::string_view v, float& out) {
    v = unquote(v);
    // A bare "px" is not shortened, so it fails below as a number.
    if (v.size() > 2 && v.substr(v.size() - 2) == "px") v.remove_suffix(2);
    // strtof() needs a terminated string, which a view does not promise, so the value is copied;
    // 31 characters and the final zero fill the buffer.
    if (v.empty() || v.size() > 31) return false;
    char buf[32];
    std::copy(v.begin(), v.end(), buf);
    buf[v.size()] = 0;
    char* end = nullptr;
    float f = std::strtof(buf, &end);
    // The whole value must be a number above 0 and below 2000; not-a-number fails as well. `out`
    // is written only on success.
    if (end != buf + v.size() || !(f > 0) || !(f < 2000)) return false;
    out = f;
    return true;
}

bool parseColour(std::string_view v, Color& out) {
    v = unquote(v);
    if (!v.empty() && v.front() == '#') return Color::fromHex(std::string(v), out);
    return namedColour(v, out);
}

// The state of the tag stacks while walking a text.
struct Styles {
    Color baseColor;
    float baseSize;
    // Colours and sizes have separate stacks, so tags of different kinds may close in any order.
    std::vector<Color> colours;
    std::vector<float> sizes;
    // A count, not a flag: after two opening tags, one closing tag leaves the text bold.
    int bold = 0;
    int italic = 0;  // accepted, drawn upright

    Color colour() const { return colours.empty() ? baseColor : colours.back(); }
    float size() const { return sizes.empty() ? baseSize : sizes.back(); }
};

enum class TagKind { None, Colour, Size, Bold, Other, Close };

// Applies the tag whose inside is `tag` (between < and >); false when it is
// not a tag that applies here, so that it stays as text.
bool applyTag(std::string_view tag, Styles& s, TagKind* kind = nullptr) {
    // Records the kind and returns true, so each branch can report success in one statement.
    auto is = [&](TagKind k) {
        if (kind) *kind = k;
        return true;
    };
    // Tags are compared exactly, case and spaces included, so <B> stays as text.
    if (tag == "b") {
        ++s.bold;
        return is(TagKind::Bold);
    }
    if (tag == "/b") {
        if (s.bold == 0) return false;
        --s.bold;
        return is(TagKind::Close);
    }
    if (tag == "i") {
        ++s.italic;
        return is(TagKind::Other);
    }
    if (tag == "/i") {
        if (s.italic == 0) return false;
        --s.italic;
        return is(TagKind::Close);
    }
    if (tag == "/color") {
        if (s.colours.empty()) return false;
        s.colours.pop_back();
        return is(TagKind::Close);
    }
    if (tag == "/size") {
        if (s.sizes.empty()) return false;
        s.sizes.pop_back();
        return is(TagKind::Close);
    }
    if (tag.substr(0, 6) == "color=") {
        Color c;
        // The value is parsed before anything is pushed: a rejected tag must leave the styles
        // unchanged, because walk() goes on using them.
        if (!parseColour(tag.substr(6), c)) return false;
        s.colours.push_back(c);
        return is(TagKind::Colour);
    }
    if (tag.substr(0, 5) == "size=") {
        float f;
        if (!parseSize(tag.substr(5), f)) return false;
        s.sizes.push_back(f);
        return is(TagKind::Size);
    }
    return false;
}

// Walks the text: `onText` gets every piece of plain text with the styles in
// force, `onTag` every tag that applied (its full "<...>" text).
template <class OnText, class OnTag>
void walk(std::string_view text, Styles& s, OnText&& onText, OnTag&& onTag) {
    size_t i = 0;
    size_t plainFrom = 0;
    // The first '>' after the last '<' looked at, found once for a whole
    // stretch of '<'s: a text with many '<' and few '>' stays linear.
    size_t close = 0;
    while (i < text.size()) {
        if (text[i] != '<') {
            ++i;
            continue;
        }
        // Searched again only once i has reached the '>' found before.
        if (close != std::string_view::npos && close <= i) close = text.find('>', i + 1);
        if (close == std::string_view::npos) break;  // no tag can close from here on
        // If another '<' comes before the '>', this one is plain text: in "1 < 2 <b>x</b>" only
        // the second one starts a tag.
        size_t nextOpen = text.find('<', i + 1);
        if (close == std::string_view::npos || (nextOpen != std::string_view::npos && nextOpen < close)) {
            ++i;
            continue;
        }
        std::string_view inside = text.substr(i + 1, close - i - 1);
        // applyTag() changes the styles before the text in front of the tag has been handed out,
        // so that text needs the earlier ones.
        Styles before = s;
        TagKind kind = TagKind::None;
        if (!applyTag(inside, s, &kind)) {
            // plainFrom does not move, so the rejected tag becomes part of the surrounding piece.
            ++i;
            continue;
        }
        if (i > plainFrom) onText(text.substr(plainFrom, i - plainFrom), before);
        // Called after the tag has been applied, so scaleSizeTags() finds the new size on top of
        // the stack.
        onTag(text.substr(i, close - i + 1), kind, inside);
        i = close + 1;
        plainFrom = i;
    }
    if (plainFrom < text.size()) onText(text.substr(plainFrom), s);
}

// Average advance of one glyph of the rounded font, in font sizes.
float glyphWidth(unsigned char c) {
    if (c == ' ') return 0.28f;
    if (c >= '0' && c <= '9') return 0.58f;
    switch (c) {
        case 'i': case 'l': case 'j': case 'I': case '.': case ',': case '\'': case '!': case '|': case ':': case ';':
            return 0.3f;
        case 'm': case 'w': case 'M': case 'W':
            return 0.86f;
        default: break;
    }
    if (c >= 'A' && c <= 'Z') return 0.68f;
    if (c >= 0x80) return 0.62f;  // the first byte of a letter outside ASCII
    return 0.55f;
}

constexpr float kLineHeight = 1.2f;

}  // namespace

std::vector<TextRun> parseRichText(std::string_view text, Color baseColor, float baseSize) {
    std::vector<TextRun> runs;
    Styles s{baseColor, baseSize, {}, {}, 0, 0};
    walk(
        text, s,
        [&](std::string_view piece, const Styles& st) {
            bool bold = st.bold > 0;
            // Merging also joins pieces around a tag pair that holds nothing: "a<b></b>b" gives
            // the single run "ab".
            if (!runs.empty() && runs.back().color == st.colour() && runs.back().size == st.size() && runs.back().bold == bold) {
                runs.back().text.append(piece);
                return;
            }
            runs.push_back({std::string(piece), st.colour(), st.size(), bold});
        },
        [](std::string_view, TagKind, std::string_view) {});
    return runs;
}

std::string plainText(std::string_view text) {
    std::string out;
    // The colour and size passed here do not matter, since only the text of the runs is kept.
    for (const TextRun& r : parseRichText(text, Color::white(), 1)) out += r.text;
    return out;
}

std::string scaleSizeTags(std::string_view text, float factor) {
    std::string out;
    out.reserve(text.size());
    Styles s{Color::white(), 1, {}, {}, 0, 0};
    walk(
        text, s, [&](std::string_view piece, const Styles&) { out.append(piece); },
        [&](std::string_view whole, TagKind kind, std::string_view) {
            if (kind != TagKind::Size) {
                out.append(whole);
                return;
            }
            char buf[48];
            // The tag is rebuilt from the parsed number, so quotes and "px" disappear:
            // <size="72px"> at factor 0.5 becomes <size=36>.
            std::snprintf(buf, sizeof buf, "<size=%g>", static_cast<double>(s.sizes.back() * factor));
            out += buf;
        });
    return out;
}

Vector2 estimateTextSize(std::string_view text, float fontSize, bool richText) {
    std::vector<TextRun> runs;
    if (richText) runs = parseRichText(text, Color::white(), fontSize);
    else runs.push_back({std::string(text), Color::white(), fontSize, false});

    float width = 0, height = 0;
    float lineWidth = 0, lineSize = 0;
    auto endLine = [&] {
        width = std::max(width, lineWidth);
        // A line takes the height of its largest glyph run; an empty line has none and uses
        // fontSize.
        height += kLineHeight * (lineSize > 0 ? lineSize : fontSize);
        lineWidth = 0;
        lineSize = 0;
    };
    for (const TextRun& r : runs) {
        float weight = r.bold ? 1.07f : 1.0f;
        for (char ch : r.text) {
            auto c = static_cast<unsigned char>(ch);
            if (c == '\n') {
                endLine();
                continue;
            }
            // Only the first byte of a UTF-8 letter counts, so a letter of several bytes is
            // measured once.
            if (c >= 0x80 && c < 0xC0) continue;  // a continuation byte of the same letter
            lineWidth += glyphWidth(c) * r.size * weight;
            lineSize = std::max(lineSize, r.size);
        }
    }
    // The last line has no '\n' to close it. "Hi" at size 100 gives 98 x 120, and "Hi\n" is 240
    // high because the empty line after the break counts. Empty text measures 0 x 0.
    if (!text.empty()) endLine();
    return {width, height};
}

}  // namespace ty::ui
