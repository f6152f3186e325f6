#pragma once
// The stars on the quiz's end panel: one for finishing the table, two for
// seven right answers in ten or better, three for all right. They light up
// when the panel shows, from the score of the quiz that has just ended.
#include <vector>

#include "platform/core/entity.h"
#include "platform/core/reflect.h"

namespace truckyard {

// On the end panel (or inside it). The scene must wire up:
//   stars  the star images, left to right (three)
class QuizStars : public ty::Behaviour {
public:
    // ---- scene values ----
    std::vector<ty::EntityRef> stars;
    ty::Color litColor{1, 0.72f, 0.19f, 1};     // gold
    ty::Color unlitColor{0.86f, 0.88f, 0.92f, 1};  // pale grey on the white card

    // ---- run-time state ----
    int lit = 0;  // stars shown for the last ended quiz

    // The panel has just been shown: light the stars for the ended quiz.
    void onEnable() override;

    // How many stars a score earns: 1 for finishing, 2 from 70 %, 3 for all.
    static int starsFor(int score, int total);
};

void registerQuizStarsTypes(ty::Registry& r);

}  // namespace truckyard
