#pragma once
// The one catalogue of the strings that tie the mini-games together: the
// preference keys under which progress survives between runs, the scene names
// menus load, and the tags and entity names behaviours find each other by.
// Use these constants everywhere; the strings are part of stored data and
// scene files, so they never change spelling.
#include <string>

namespace truckyard {

namespace keys {
// Game 1, truck assembly.
inline const std::string levelTruckGame1 = "levelTruckGame1";
// Game 3, driving course.
inline const std::string levelTruckGame3 = "levelTruckGame3";
inline const std::string CoinGame3 = "CoinGame3";
inline const std::string CurrentTruck = "CurrentTruck";
// Game 4, number triples.
inline const std::string Game4MatchTriple = "Game4MatchTriple";
inline const std::string CoinGame4 = "CoinGame4";
// Game 5, multiplication quiz.
inline const std::string Game5CurrentNumber = "Game5CurrentNumber";
// Game 7, number runner (its keys begin with "Game1Number").
inline const std::string Game1NumberZnak = "Game1NumberZnak";
inline const std::string Game1NumberPlus = "Game1NumberPlus";
inline const std::string Game1NumberMinus = "Game1NumberMinus";
inline const std::string Game1NumberMultiply = "Game1NumberMultiply";
inline const std::string Game1NumberDivide = "Game1NumberDivide";
// Game 11, path-drawing parking.
inline const std::string Game11Routelay = "Game11Routelay";
inline const std::string CoinGame11 = "CoinGame11";
}  // namespace keys

// The level limits: an advance past the limit starts again at 1.
namespace limits {
inline constexpr int Game1 = 16;
inline constexpr int Game3 = 500;
inline constexpr int Game4 = 20;
inline constexpr int Game5 = 10;
inline constexpr int Game7 = 9;
inline constexpr int Game11 = 24;
}  // namespace limits

namespace scenes {
inline const std::string Game1Menu = "Game1Menu";
inline const std::string Game1Level = "Game1Level";
inline const std::string Game2Menu = "Game2Menu";
inline const std::string Game3Menu = "Game3Menu";
inline const std::string Game3Level = "Game3Level";
inline const std::string Game4_MatchTriple = "Game4_MatchTriple";
inline const std::string Game5_Menu_Multi = "Game5_Menu_Multi";
inline const std::string Game5_QuizTable = "Game5_QuizTable";
inline const std::string Game1_Menu_NumberZnak = "Game1_Menu_NumberZnak";
inline const std::string Game1_Menu_Number = "Game1_Menu_Number";
inline const std::string Game1_Level_NumberZnak = "Game1_Level_NumberZnak";
inline const std::string Game11_Routelay = "Game11_Routelay";
}  // namespace scenes

namespace tags {
inline const std::string Player = "Player";
inline const std::string Joystick = "Joystick";
inline const std::string Coin = "Coin";
inline const std::string ContactBox = "ContactBox";
inline const std::string FinishBox = "FinishBox";
inline const std::string FinishCube = "FinishCube";
inline const std::string boardNo = "boardNo";
inline const std::string Truck = "Truck";
inline const std::string Barrier = "Barrier";
inline const std::string Number = "Number";
}  // namespace tags

namespace names {
inline const std::string Finish = "Finish";
inline const std::string FlipDetector = "FlipDetector";
inline const std::string Man2 = "Man2";
}  // namespace names

// The runner's level key for an operation value (0 Plus, 1 Minus,
// 2 Multiply, 3 Divide); null for any other value, which selects no key.
inline const std::string* runnerLevelKey(int operation) {
    switch (operation) {
        case 0: return &keys::Game1NumberPlus;
        case 1: return &keys::Game1NumberMinus;
        case 2: return &keys::Game1NumberMultiply;
        case 3: return &keys::Game1NumberDivide;
        default: return nullptr;
    }
}

}  // namespace truckyard
