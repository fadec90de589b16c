#pragma once

// The roles of the reading's timers, as the engine asks its timer source for
// them; a test's source finds each by its role.
namespace readingtimers {

// Opens the current chapter a moment after the reading window loads.
inline constexpr char kOpening[] = "opening";
// Opens the next chapter a second after one ends.
inline constexpr char kNextChapter[] = "next chapter";
// Goes on from a waiting message in automatic advance.
inline constexpr char kAutoAdvance[] = "automatic advance";
// Ends a timed pause.
inline constexpr char kPause[] = "pause";
// Goes on from a stop while the reader skips.
inline constexpr char kSkip[] = "skip";

} // namespace readingtimers
