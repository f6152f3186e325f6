/*
 * Draws a multiplication as rows of dots, taking the two factors from the question label's own
 * text. Each update compares that text with the last one laid out and rebuilds only on a change,
 * so it needs no event from the quiz. The dots form a pool that grows when a larger product comes
 * and is never cut back; surplus dots are switched off.
 */
#include "games/quiz/quiz_picture.h"

#include <algorithm>
#include <cctype>

#include "platform/core/log.h"
#include "platform/core/world.h"

namespace truckyard {

namespace {
// The largest factor drawn: a 10 x 10 square of dots.
constexpr int kMaxFactor = 10;
// The extra gap after the fifth dot and the fifth row, in dot pitches.
constexpr float kFiveGap = 0.4f;
// A dot's diameter, in dot pitches.
constexpr float kDotShare = 0.78f;
}  // namespace

// Takes the first two runs of digits and ignores what surrounds them: "7 x 8 = ?" gives 7 and 8.
// Both outputs are written even when a factor is out of range, so only the return value tells
// whether to use them.
bool QuizPicture::factorsOf(const std::string& text, int& first, int& second) {
    int found[2] = {0, 0};
    int count = 0;
    for (size_t i = 0; i < text.size() && count < 2;) {
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) {
            ++i;
            continue;
        }
        int value = 0;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
            // The cap stops a long run of digits from overflowing int, and still lies far above
            // kMaxFactor, so such a number is refused.
            value = std::min(value * 10 + (text[i] - '0'), 1000);
            ++i;
        }
        found[count++] = value;
    }
    if (count < 2) return false;
    first = found[0];
    second = found[1];
    return first >= 1 && first <= kMaxFactor && second >= 1 && second <= kMaxFactor;
}

void QuizPicture::onUpdate() {
    ty::Text* label = question.get();
    const std::string text = label ? label->text : std::string();
    // Testing laidOut_ as well lets the first layout through even when the text equals shown_, as
    // an empty label might.
    if (laidOut_ && text == shown_) return;
    shown_ = text;
    laidOut_ = true;
    int first = 0, second = 0;
    // The factors swap places: the first is the dots in a row, the second the number of rows, so 3
    // x 4 gives four rows of three.
    if (factorsOf(text, first, second)) layOut(second, first);
    else layOut(0, 0);
}

void QuizPicture::layOut(int groupCount, int groupSize) {
    rows = groupCount;
    columns = groupSize;
    size_t needed = static_cast<size_t>(rows * columns);
    while (dots.size() < needed) {
        ty::Entity* d = dot ? ty::instantiate(dot, &entity()) : nullptr;
        if (!d || !d->getComponent<ty::UiRect>()) {
            ty::log::error("QuizPicture on '" + entity().path() + "': the dot template needs a UiRect and an Image");
            if (d) ty::world().destroy(d);
            // With all counts at zero, the loop below hides the dots made so far instead of
            // showing part of a picture.
            rows = columns = 0;
            needed = 0;
            break;
        }
        dots.push_back(d);
    }
    // Everything in fractions of this element's square, so the picture
    // grows and shrinks with it on every screen shape.
    const float wide = columns + (columns > 5 ? kFiveGap : 0);
    const float tall = rows + (rows > 5 ? kFiveGap : 0);
    // The longer side sets the pitch: 7 columns by 4 rows measure 7.4 by 4, so a cell is 1/7.4,
    // about 0.135. The 1.0f prevents a division by zero when there are no dots.
    const float cell = 1 / std::max({wide, tall, 1.0f});
    const float half = cell * kDotShare / 2;
    const float left = 0.5f - wide * cell / 2;
    const float top = 0.5f + tall * cell / 2;
    for (size_t i = 0; i < dots.size(); ++i) {
        ty::Entity* d = dots[i].get();
        if (!d) continue;
        const bool shown = i < needed;
        d->setActive(shown);
        if (!shown) continue;
        // Only shown dots get this far, so columns is at least 1 here.
        const int r = static_cast<int>(i) / columns;
        const int c = static_cast<int>(i) % columns;
        const float x = left + cell * (c + 0.5f + (c >= 5 ? kFiveGap : 0));
        const float y = top - cell * (r + 0.5f + (r >= 5 ? kFiveGap : 0));
        if (ty::UiRect* rect = d->getComponent<ty::UiRect>()) {
            // The anchors alone give the dot its place and size; the zeroed offsets below remove
            // whatever the template added.
            rect->anchorMin = {x - half, y - half};
            rect->anchorMax = {x + half, y + half};
            rect->anchoredPosition = {0, 0};
            rect->sizeDelta = {0, 0};
        }
        // Colours repeat when there are more rows than entries: with three colours, the fourth row
        // takes the first again.
        if (ty::Image* image = d->getComponent<ty::Image>(); image && !rowColors.empty())
            image->color = rowColors[static_cast<size_t>(r) % rowColors.size()];
    }
}

void registerQuizPictureTypes(ty::Registry& r) {
    r.add<QuizPicture>("QuizPicture")
        .field("question", &QuizPicture::question)
        .field("dot", &QuizPicture::dot)
        .field("rowColors", &QuizPicture::rowColors)
        .field("rows", &QuizPicture::rows)
        .field("columns", &QuizPicture::columns)
        .field("dots", &QuizPicture::dots);
}

}  // namespace truckyard
