/*
 * Turns the score of the quiz now switched on into a star count and colours the star images to
 * match.
 */
#include "games/quiz/quiz_stars.h"

#include "games/quiz/quiz_engine.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/ui/ui.h"

namespace truckyard {

int QuizStars::starsFor(int score, int total) {
    // Tested first, since a score of 0 out of 0 would otherwise pass the next test and earn three.
    if (total <= 0) return 1;
    if (score >= total) return 3;
    // Whole-number form of 70 %: 7 of 10 gives 70 >= 70, two stars; 6 of 9 gives 60 < 63, one.
    return score * 10 >= total * 7 ? 2 : 1;
}

void QuizStars::onEnable() {
    // The table being played is the one quiz manager switched on.
    const QuizManager* quiz = ty::world().findObjectOfType<QuizManager>();
    if (!quiz) {
        ty::log::error("QuizStars on '" + entity().path() + "': no quiz is switched on");
        return;
    }
    lit = starsFor(quiz->score, quiz->totalQuestons);
    for (size_t i = 0; i < stars.size(); ++i) {
        ty::Entity* star = stars[i].get();
        ty::Image* image = star ? star->getComponent<ty::Image>() : nullptr;
        if (image) image->color = static_cast<int>(i) < lit ? litColor : unlitColor;
    }
}

void registerQuizStarsTypes(ty::Registry& r) {
    r.add<QuizStars>("QuizStars")
        .field("stars", &QuizStars::stars)
        .field("litColor", &QuizStars::litColor)
        .field("unlitColor", &QuizStars::unlitColor)
        .field("lit", &QuizStars::lit);
}

}  // namespace truckyard
