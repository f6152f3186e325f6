/*
 * Spins a number piece and, when it is tapped, moves its number into the row. The first frame
 * looks up the body and the row; a tap then raises the event, plays the sound, appends the number
 * and has the row sort, show and check itself before the piece is destroyed.
 */
#include "games/triples/triples_piece.h"

#include "platform/core/log.h"
#include "platform/core/world.h"
#include "shell/sound.h"

namespace truckyard {

ty::StaticEvent NumberClick::OnNumberClick;

// ---- the piece -------------------------------------------------------------------

void NumberClick::onStart() {
    rigidbodyPlayer = entity().getComponent<ty::Rigidbody>();
    statusPositionX = ty::world().findObjectOfType<StatusPositionX>();
    if (!statusPositionX) ty::log::error("NumberClick on '" + entity().path() + "': no StatusPositionX in the scene");
    TorqueRotation();
}

void NumberClick::TorqueRotation() {
    ty::Rigidbody* body = rigidbodyPlayer.get();
    if (!body) {
        ty::log::error("NumberClick on '" + entity().path() + "': no Rigidbody to spin");
        return;
    }
    // An impulse adds to whatever spin the body has, so clearing it first gives the same speed on
    // a repeated call.
    body->setAngularVelocity(ty::Vector3::zero());
    body->addTorque({torqueRotation, 0, 0}, ty::ForceMode::Impulse);
}

void NumberClick::ChangePosition() {
    StatusPositionX* row = statusPositionX.get();
    if (tapped_ || !row) return;  // without a row the number would be lost: the piece stays
    tapped_ = true;
    OnNumberClick.raise();
    SoundManager::play(FxTypes::MOTOR);
    // The number must be in statusPosition before RenderObj, which sorts, shows and counts only
    // what is there.
    row->statusPosition.push_back(numberClick);
    row->RenderObj();
    ty::destroy(&entity());
}

// ---- registration ----------------------------------------------------------------

void registerTriplesPieceTypes(ty::Registry& r) {
    r.add<NumberClick>("NumberClick")
        .field("torqueRotation", &NumberClick::torqueRotation)
        .field("statusPositionX", &NumberClick::statusPositionX)
        .field("numberClick", &NumberClick::numberClick)
        .field("rigidbodyPlayer", &NumberClick::rigidbodyPlayer)
        .method("TorqueRotation", &NumberClick::TorqueRotation)
        .method("ChangePosition", &NumberClick::ChangePosition);
}

}  // namespace truckyard
