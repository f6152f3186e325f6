#pragma once
// The picture beside a question, for a child who counts: "7 × 3 = ?" shows
// three rows of seven dots, each row its own colour, with a wider gap after
// the fifth dot and the fifth row so that fives and tens are seen at a glance.
// It reads the question's label, so it follows whatever the quiz shows.
#include <string>
#include <vector>

#include "platform/core/entity.h"
#include "platform/core/reflect.h"
#include "platform/ui/ui.h"

namespace truckyard {

// On a square UI element that the dots fill (they are placed in fractions of
// it, so they follow its size on every screen). The scene must wire up:
//   question  the question's label
//   dot       the template of one dot (a UiRect and a round Image), "QuizDot"
class QuizPicture : public ty::Behaviour {
public:
    // ---- scene values ----
    ty::Handle<ty::Text> question;
    ty::TemplateRef dot;
    std::vector<ty::Color> rowColors;  // one per row, repeating; none: the dot's own colour

    // ---- run-time state ----
    int rows = 0;     // groups: the second number of the question
    int columns = 0;  // dots in a group: the first number
    std::vector<ty::EntityRef> dots;  // made as needed, reused from question to question

    void onUpdate() override;

    // The two factors of a question such as "7 × 3 = ?": the first two whole
    // numbers in the text. False unless both are from 1 to 10.
    static bool factorsOf(const std::string& text, int& first, int& second);

private:
    std::string shown_;  // the question text the dots are laid out for
    bool laidOut_ = false;
    void layOut(int groupCount, int groupSize);
};

void registerQuizPictureTypes(ty::Registry& r);

}  // namespace truckyard
