#pragma once
// The asset library of named materials and animation controllers (see
// library.cpp for the file format). render::loadAssetLibrary in window.h
// reads the game's files; these are for tools and tests.
#include <string>
#include <vector>

namespace ty::render {

// Reads library entries from text; every problem is appended to errors as
// "file:line: ...". Entries that read well are defined even when others fail.
bool loadLibraryText(const std::string& text, const std::string& file, std::vector<std::string>& errors);
// The palette and animations the engine brings (loaded by registerTypes).
const char* builtinLibraryText();

}  // namespace ty::render
