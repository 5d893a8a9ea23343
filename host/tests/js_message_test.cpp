#include "js_message.h"

#include <gtest/gtest.h>

#include "test_support.h"

namespace sv::host {
namespace {

// A JavaScriptCore context needs no display, so messages are built by real script here.
class JsMessage : public ::testing::Test {
  protected:
    JsMessage() : context_(jsc_context_new()) {}
    ~JsMessage() override { g_object_unref(context_); }

    std::optional<BridgeMessage> read(const std::string& script) {
        JSCValue* value = jsc_context_evaluate(context_, script.c_str(), -1);
        auto message = readBridgeMessage(value);
        g_object_unref(value);
        return message;
    }
    // The value as the page would see it, through JSON.stringify.
    std::string seenByPage(const json& result) {
        JSCValue* value = resultToJs(context_, result);
        jsc_context_set_value(context_, "result", value);
        g_object_unref(value);
        JSCValue* text = jsc_context_evaluate(context_, "JSON.stringify(result)", -1);
        gchar* raw = jsc_value_to_string(text);
        std::string out = raw;
        g_free(raw);
        g_object_unref(text);
        return out;
    }

    JSCContext* context_;
};

TEST_F(JsMessage, CommandAndArgumentsAreRead) {
    struct Case {
        const char* script;
        const char* command;
        json args;
    };
    const Case cases[] = {
        {"({command: 'fs_exists', args: {base: 'config', path: 'storvane.sqlite'}})",
         "fs_exists",
         {{"base", "config"}, {"path", "storvane.sqlite"}}},
        {"({command: 'app_info'})", "app_info", nullptr},
        {"({command: 'app_info', args: null})", "app_info", nullptr},
        {"({command: 'app_info', args: [1, 'a']})", "app_info", json::array({1, "a"})},
        {"({command: 'dialog_open', args: {title: 'Import ₹', filters: [{name: 'CSV', extensions: "
         "['csv']}], n: 2.5, yes: true, none: null, gone: undefined, fn() {}}})",
         "dialog_open",
         json::parse(R"({"title":"Import ₹","filters":[{"name":"CSV","extensions":["csv"]}],
                         "n":2.5,"yes":true,"none":null})")},
        {"({command: 'fs_remove', args: {}})", "fs_remove", json::object()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        const auto message = read(c.script);
        ASSERT_TRUE(message);
        EXPECT_EQ(message->command, c.command);
        // Key order is the page's; compare as sets of keys.
        EXPECT_EQ(nlohmann::json::parse(message->args.dump()),
                  nlohmann::json::parse(c.args.dump()));
    }
}

TEST_F(JsMessage, MalformedMessagesAreNotRead) {
    for (const char* script : {"'{\"command\":\"app_info\"}'", "[1]", "({args: {}})",
                               "({command: 5})", "null", "undefined", "42"}) {
        EXPECT_FALSE(read(script)) << script;
    }
}

TEST_F(JsMessage, ALargeStringArrivesWhole) {
    const auto message = read("({command: 'fs_write_file', args: {data: 'QUJD'.repeat(1 << 20)}})");
    ASSERT_TRUE(message);
    const auto& data = message->args["data"].get_ref<const std::string&>();
    EXPECT_EQ(data.size(), 4u << 20);
    EXPECT_EQ(data.substr(0, 8), "QUJDQUJD");
}

TEST_F(JsMessage, BytesAreNotAnArgumentType) {
    const auto message = read(
        "({command: 'fs_write_file', args: {base: 'config', data: new Uint8Array(4 << 20), "
        "buffer: new ArrayBuffer(8), list: [1, 2]}})");
    ASSERT_TRUE(message);
    EXPECT_TRUE(message->args["data"].is_null());
    EXPECT_TRUE(message->args["buffer"].is_null());
    EXPECT_EQ(message->args["list"], json::array({1, 2}));
    EXPECT_EQ(message->args["base"], "config");
}

TEST_F(JsMessage, ResultsReachThePageAsTheirValues) {
    const std::pair<json, std::string> cases[] = {
        {nullptr, "null"},
        {true, "true"},
        {"Storvane", "\"Storvane\""},
        {"नमस्ते ₹", "\"नमस्ते ₹\""},
        {"bad \xff byte", "\"bad \xEF\xBF\xBD byte\""},
        {std::string("nul\0inside", 10), "\"nul\\u0000inside\""},
        {json::parse(R"({"name":"Storvane","version":"1.0.0"})"),
         R"({"name":"Storvane","version":"1.0.0"})"},
        {json::parse(R"([{"name":"a.bin","isDir":false}])"), R"([{"name":"a.bin","isDir":false}])"},
    };
    for (const auto& [value, expected] : cases)
        EXPECT_EQ(seenByPage(value), expected) << value.dump();
}

}  // namespace
}  // namespace sv::host
