#pragma once

#include <cstdint>
#include <QString>

// The chapters of a story: a prologue, four chapters and an epilogue, each
// in its own scenario file.
namespace chapters {

inline constexpr int16_t kPrologue = 0;
inline constexpr int16_t kEpilogue = 5;

// The chapter's file in the story folder: "dat/r" and the number with at
// least two digits ("dat/r00" for the prologue).
QString fileName(int16_t chapter);
// Where the chapter's file lies in the story folder, found as every story
// file is (resolveStoryPath: letter case ignored where it must be).
QString filePath(const QString &storyFolder, int16_t chapter);

// The caption that the chapter caption command shows: "Chapter N", or
// "Epilogue" for the epilogue.
QString caption(int16_t chapter);

// What the program calls a chapter elsewhere, the prologue and the
// epilogue by those names and not by number: in Japanese, as the text
// history labels it ("序章", "第一章" to "第四章", "終章"), and in English,
// as the author's tools do ("prologue", "chapter 1" to "chapter 4",
// "epilogue"). A number outside the story is named by its number.
enum class Language { Japanese, English };
QString name(int16_t chapter, Language language);

} // namespace chapters
