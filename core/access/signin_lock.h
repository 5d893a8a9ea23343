// Limits on wrong PINs: five wrong tries in a row lock the door for 30 s, each further lock twice
// as long up to 15 minutes. The count and the lock live in `signin_locks`, so neither a reload nor
// a restart clears them; time is the clock port's.
#pragma once

#include <cstdint>
#include <string>

#include "common/core.h"

namespace sv {

// Two doors with counts of their own: the sign-in screen (PINs, two-factor and recovery codes)
// and the supervisor dialog.
enum class LockDoor { SignIn, Supervisor };

inline constexpr int kWrongTriesBeforeLock = 5;

// The length of the n-th lock in a row (n from 1): 30, 60, 120, ... capped at 900 seconds.
std::int64_t lockSeconds(int lockNumber);

// Seconds left of the door's lock, 0 when it is open.
std::int64_t lockSecondsLeft(Core& core, LockDoor door);

// Counts a wrong try. On the fifth in a row the door locks: the lock's seconds are answered and a
// SIGNIN_LOCK or SUPERVISOR_LOCK audit row names `userId` (who was signed in, or empty text).
// Answers 0 when no lock starts.
std::int64_t recordWrongTry(Core& core, LockDoor door, const json& userId = "");

// A right try starts the count and the lock length over.
void recordRightTry(Core& core, LockDoor door);

// "Too many wrong PINs. Try again in {n} s." or the supervisor dialog's own text.
std::string lockMessage(LockDoor door, std::int64_t seconds);

}  // namespace sv
