/*
 * Gathers the quiz's four registration functions behind one call, so a caller needs only quiz.h to
 * register every quiz behaviour.
 */
#include "games/quiz/quiz.h"

#include "games/quiz/quiz_engine.h"
#include "games/quiz/quiz_level.h"
#include "games/quiz/quiz_picture.h"
#include "games/quiz/quiz_stars.h"

namespace truckyard {

void registerQuizTypes(ty::Registry& r) {
    registerQuizEngineTypes(r);
    registerQuizLevelTypes(r);
    registerQuizPictureTypes(r);
    registerQuizStarsTypes(r);
}

}  // namespace truckyard
