// The operation table and the positional argument readers every operation uses.
#include "api/registry.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "test_support.h"

namespace {

using sv::json;
using svtest::errorOf;

// Checks the table that maps operation names to handlers, then the helpers that read one argument
// by its position. Strict readers throw on a value of the wrong type, while lenient ones turn it
// into the fallback. Errors are compared as text: errorOf gives the message of the exception
// thrown, or "(no error)", so success and failure fit in one table.
TEST(Registry, RefusesANameAlreadyRegisteredAndKeepsTheFirstHandler) {
    sv::Registry registry;
    registry.add("answer", [](sv::Core&, const json&) { return json("first"); });
    registry.add("other", [](sv::Core&, const json&) { return json("other"); });

    EXPECT_EQ(errorOf<std::logic_error>([&] {
                  registry.add("answer", [](sv::Core&, const json&) { return json("second"); });
              }),
              "Operation registered twice: answer");

    svtest::Core core;
    // The refused add must neither replace the first handler nor disturb the other entry.
    EXPECT_EQ(registry.callJson(core, "answer", json::array()), "first");
    EXPECT_EQ(registry.callJson(core, "other", json::array()), "other");
}

TEST(Registry, EveryOperationNameIsRegisteredOnce) {
    // The table is built on first use; a name registered by two subsystems throws there.
    EXPECT_EQ(errorOf<std::logic_error>([] { sv::operations(); }), "(no error)");
    EXPECT_TRUE(sv::operations().has("createBill"));
    EXPECT_FALSE(sv::operations().has("noSuchOperation"));
}

// Optional readers: absent and null give the fallback, a value of another type is refused.
TEST(ArgumentReaders, OptionalArgumentsTakeTheFallbackOnlyWhenAbsentOrNull) {
    // Messages count arguments from 1 while the index counts from 0, so index 2 is Argument 3.
    // Index 9 lies past the end and stands for an absent argument.
    const json args = json::parse(R"([null, 2.6, "text", true, [1, 255]])");
    const struct {
        const char* reader;
        std::size_t index;
        std::string read;  // the value read, as JSON, or the error
    } cases[] = {
        {"number", 0, "7.5"},
        {"number", 1, "2.6"},
        {"number", 2, "Argument 3 must be a number"},
        {"number", 9, "7.5"},
        {"int", 0, "null"},
        {"int", 1, "3"},
        {"int", 3, "Argument 4 must be a number"},
        {"int", 9, "null"},
        {"string", 0, "\"fallback\""},
        {"string", 2, "\"text\""},
        {"string", 1, "Argument 2 must be text"},
        {"bytes", 4, "[1,255]"},
        {"bytes", 1, "Argument 2 must be a list of bytes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.reader) + " " + std::to_string(c.index));
        std::string read;
        const std::string error = errorOf([&] {
            const std::string reader = c.reader;
            if (reader == "number") read = json(sv::argNumberOr(args, c.index, 7.5)).dump();
            // An integer argument is rounded, so 2.6 reads as 3 and not 2.
            if (reader == "int") read = sv::argIntOrNull(args, c.index).dump();
            if (reader == "string")
                read = json(sv::argOptionalString(args, c.index).value_or("fallback")).dump();
            if (reader == "bytes") read = json(sv::argBytes(args, c.index)).dump();
        });
        // After an error read is still empty, so the message is compared instead.
        EXPECT_EQ(error == "(no error)" ? read : error, c.read);
    }
    EXPECT_EQ(sv::argOptionalInt(args, 1), 3);
    EXPECT_EQ(sv::argOptionalInt(args, 0), std::nullopt);
    EXPECT_EQ(sv::argOptionalNumber(args, 9), std::nullopt);
}

// Lenient readers: whatever is not of the expected kind reads as the fallback.
TEST(ArgumentReaders, LenientArgumentsNeverFail) {
    const json args = json::parse(R"([1234, "4821", true, 0, 0.5, "yes", null])");
    // A number is not converted to text: 1234 gives the fallback, not "1234".
    EXPECT_EQ(sv::argStringOr(args, 0, "none"), "none");
    EXPECT_EQ(sv::argStringOr(args, 1, "none"), "4821");
    EXPECT_EQ(sv::argStringOr(args, 9, "none"), "none");
    // A flag is on for true and for a number other than 0, so 0.5 counts. Text is off, even "yes",
    // and so are null and an absent argument.
    const struct {
        std::size_t index;
        bool flag;
    } flags[] = {{2, true}, {3, false}, {4, true}, {5, false}, {6, false}, {9, false}};
    for (const auto& f : flags) {
        SCOPED_TRACE(f.index);
        EXPECT_EQ(sv::argFlag(args, f.index), f.flag);
    }
}

}  // namespace
