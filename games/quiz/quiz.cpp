#include "games/quiz/quiz.h"

namespace truckyard {

void registerQuizTypes(ty::Registry&) {}

}  // namespace truckyard
