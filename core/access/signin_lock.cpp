/*
 * Counts wrong tries per door and turns every fifth in a row into a timed lock, with one
 * `signin_locks` row for each door. recordWrongTry reads the row, changes it and writes it back;
 * lockSecondsLeft only reads it. A lock ends by the clock alone, and its number stays in the row
 * so that the next one is longer, until recordRightTry resets everything. Callers are expected to
 * ask lockSecondsLeft first, as recordWrongTry does not look whether the door is already shut.
 */
#include "access/signin_lock.h"

#include <algorithm>

#include "data/audit.h"

namespace sv {
namespace {

constexpr std::int64_t kFirstLockSeconds = 30;
constexpr std::int64_t kLongestLockSeconds = 900;

const char* doorName(LockDoor door) {
    return door == LockDoor::SignIn ? "signin" : "supervisor";
}

std::int64_t now(Core& core) {
    return core.ports().clock->nowUtcSeconds();
}

// wrongTries counts since the last lock or right try, locks counts locks since the last right try,
// and lockedUntil is in UTC seconds. The zeros describe an open door.
struct DoorState {
    std::int64_t wrongTries = 0;
    std::int64_t locks = 0;
    std::int64_t lockedUntil = 0;
};

DoorState read(Core& core, LockDoor door) {
    const json row = core.db().queryOne(
        "SELECT wrong_tries, locks, locked_until FROM signin_locks WHERE door = ?",
        json::array({doorName(door)}));
    // A door without a row has had no wrong try recorded, so it reads as open.
    if (!row.is_object()) return {};
    return {row["wrong_tries"].get<std::int64_t>(), row["locks"].get<std::int64_t>(),
            row["locked_until"].get<std::int64_t>()};
}

void write(Core& core, LockDoor door, const DoorState& s) {
    // The first write inserts the door's row and later ones replace its values; ON CONFLICT needs
    // `door` to be unique in the table.
    core.db().execute(
        "INSERT INTO signin_locks (door, wrong_tries, locks, locked_until) VALUES (?, ?, ?, ?) "
        "ON CONFLICT(door) DO UPDATE SET wrong_tries = excluded.wrong_tries, locks = "
        "excluded.locks, locked_until = excluded.locked_until",
        json::array({doorName(door), s.wrongTries, s.locks, s.lockedUntil}));
}

}  // namespace

std::int64_t lockSeconds(int lockNumber) {
    std::int64_t seconds = kFirstLockSeconds;
    // Lock 5 lasts 480 s; lock 6 doubles to 960 and is cut to 900. Stopping once the limit is
    // passed keeps a large number from overflowing.
    for (int i = 1; i < lockNumber && seconds < kLongestLockSeconds; ++i) seconds *= 2;
    return std::min(seconds, kLongestLockSeconds);
}

std::int64_t lockSecondsLeft(Core& core, LockDoor door) {
    const DoorState s = read(core, door);
    // A clock set back must not stretch a lock beyond its own length.
    const std::int64_t left = s.lockedUntil - now(core);
    if (left <= 0) return 0;
    // With one lock until 1030 and the clock set back to 500, 530 s would remain; the answer is
    // 30.
    return std::min(left, lockSeconds(static_cast<int>(std::max<std::int64_t>(s.locks, 1))));
}

std::int64_t recordWrongTry(Core& core, LockDoor door, const json& userId) {
    DoorState s = read(core, door);
    s.wrongTries += 1;
    if (s.wrongTries < kWrongTriesBeforeLock) {
        write(core, door, s);
        return 0;
    }
    // Once the lock has run out, five new tries are allowed before the next one.
    s.wrongTries = 0;
    s.locks += 1;
    // The cap keeps the cast within int; the length has long been 900 s by lock 64.
    const std::int64_t seconds = lockSeconds(static_cast<int>(std::min<std::int64_t>(s.locks, 64)));
    s.lockedUntil = now(core) + seconds;
    write(core, door, s);
    const std::string what = door == LockDoor::SignIn ? "Sign-in" : "Supervisor approval";
    writeAudit(core, userId, door == LockDoor::SignIn ? "SIGNIN_LOCK" : "SUPERVISOR_LOCK",
               what + " locked for " + std::to_string(seconds) + " s after " +
                   std::to_string(kWrongTriesBeforeLock) + " wrong PINs in a row");
    return seconds;
}

void recordRightTry(Core& core, LockDoor door) {
    const DoorState s = read(core, door);
    // lockedUntil is set only together with locks, so two zeros mean the row is already clear.
    if (s.wrongTries == 0 && s.locks == 0) return;  // nothing to write, no save
    write(core, door, DoorState{});
}

std::string lockMessage(LockDoor door, std::int64_t seconds) {
    const char* what =
        door == LockDoor::SignIn ? "Too many wrong PINs" : "Too many wrong supervisor PINs";
    return std::string(what) + ". Try again in " + std::to_string(seconds) + " s.";
}

}  // namespace sv
