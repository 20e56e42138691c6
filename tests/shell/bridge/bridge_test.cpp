// The bridge's messages, envelopes and listener bookkeeping, the origin test, the bridge
// scripts and the script literals that carry answers and events.

#include "shell/bridge/bridge_protocol.hpp"
#include "shell/bridge/bridge_scripts.hpp"
#include "shell/bridge/web_bridge.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace zelvora {
namespace {

using Json = nlohmann::json;
using namespace std::string_literals;

TEST(BridgeMessage, ReadsCommandsAndShellOperations) {
    auto command = parse_bridge_message(
        R"({"id":7,"origin":"http://127.0.0.1:5","kind":"invoke","name":"check_game","args":"{\"latest\":true}"})");
    ASSERT_TRUE(command) << command.error();
    EXPECT_EQ(command->id, 7u);
    EXPECT_EQ(command->origin, "http://127.0.0.1:5");
    EXPECT_EQ(command->kind, BridgeMessage::Kind::Command);
    EXPECT_EQ(command->name, "check_game");
    EXPECT_EQ(command->args, Json({{"latest", true}}));

    auto operation = parse_bridge_message(R"({"id":1,"origin":"o","kind":"shell","name":"listen","args":"null"})");
    ASSERT_TRUE(operation);
    EXPECT_EQ(operation->kind, BridgeMessage::Kind::ShellOperation);
    EXPECT_TRUE(operation->args.is_null());
}

TEST(BridgeMessage, RefusesWhatTheBridgeScriptNeverSends) {
    for (const char* text : {
             "",
             "null",
             "[]",
             "{}",
             R"({"id":1,"origin":"o","kind":"invoke","name":"x"})",
             R"({"id":1,"origin":1,"kind":"invoke","name":"x","args":"{}"})",
             R"({"id":1,"origin":"o","kind":"emit","name":"x","args":"{}"})",
             R"({"id":1,"origin":"o","kind":"invoke","name":"x","args":{}})",
             R"({"id":1,"origin":"o","kind":"invoke","name":"x","args":"{"})",
             R"({"origin":"o","kind":"invoke","name":"x","args":"{}"})",
             R"({"id":-1,"origin":"o","kind":"invoke","name":"x","args":"{}"})",
             R"({"id":1.5,"origin":"o","kind":"invoke","name":"x","args":"{}"})",
             R"({"id":"1","origin":"o","kind":"invoke","name":"x","args":"{}"})",
         }) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(parse_bridge_message(text));
    }
}

TEST(BridgeEnvelope, CarriesAValueOrAPlainErrorText) {
    EXPECT_EQ(Json::parse(answer_envelope(R"({"phase":"ready"})")), Json({{"ok", {{"phase", "ready"}}}}));
    EXPECT_EQ(Json::parse(answer_envelope("null")), Json({{"ok", nullptr}}));
    EXPECT_EQ(Json::parse(error_envelope("Джерело недоступне.")), Json({{"error", "Джерело недоступне."}}));
    // An OS error naming a file whose name is not UTF-8 still reaches the page.
    EXPECT_EQ(Json::parse(error_envelope("bad \xff name")), Json({{"error", "bad \xef\xbf\xbd name"}}));
}

TEST(ListenerRegistry, KnowsWhichEventsHaveListeners) {
    ListenerRegistry listeners;
    EXPECT_FALSE(listeners.has_listener("patch-progress"));
    listeners.add("patch-progress", 1);
    listeners.add("patch-progress", 2);
    listeners.remove("patch-progress", 1);
    EXPECT_TRUE(listeners.has_listener("patch-progress"));
    listeners.remove("patch-progress", 2);
    listeners.remove("other", 7);
    EXPECT_FALSE(listeners.has_listener("patch-progress"));
    listeners.add("patch-progress", 3);
    listeners.clear();
    EXPECT_FALSE(listeners.has_listener("patch-progress"));

    auto args = parse_listener_args(Json({{"event", "patch-progress"}, {"id", 4}}));
    ASSERT_TRUE(args);
    EXPECT_EQ(args->event, "patch-progress");
    EXPECT_EQ(args->id, 4u);
    EXPECT_FALSE(parse_listener_args(Json({{"event", "e"}, {"id", -1}})));
    EXPECT_FALSE(parse_listener_args(Json({{"event", 3}, {"id", 1}})));
    EXPECT_FALSE(parse_listener_args(nullptr));
}

TEST(ShellOperations, OnlyListeningAndDraggingAreGrantedAndOnlyToTheMainWindow) {
    const PagePermissions permissions = page_permissions();
    for (std::string_view operation : {"listen", "unlisten", "start_dragging"}) {
        SCOPED_TRACE(std::string(operation));
        EXPECT_TRUE(shell_operation_granted(permissions, operation, "main"));
        EXPECT_FALSE(shell_operation_granted(permissions, operation, "other"));
    }
    for (std::string_view operation : {"close", "minimize", "show", "hide", "maximize", "set_title", "set_size",
                                       "set_position", "emit", "open", "Listen", ""}) {
        SCOPED_TRACE(std::string(operation));
        EXPECT_FALSE(shell_operation_granted(permissions, operation, "main"));
    }
    EXPECT_FALSE(shell_operation_granted(PagePermissions{}, "listen", "main"));
}

TEST(OwnUrl, AcceptsTheOriginAndPathsBelowItOnly) {
    const std::string origin = "http://127.0.0.1:41763";
    EXPECT_TRUE(is_own_url(origin, origin));
    EXPECT_TRUE(is_own_url(origin, origin + "/"));
    EXPECT_TRUE(is_own_url(origin, origin + "/index.html?x#y"));
    EXPECT_FALSE(is_own_url(origin, "http://127.0.0.1:417634/"));
    EXPECT_FALSE(is_own_url(origin, "http://127.0.0.1:41763.evil.example/"));
    EXPECT_FALSE(is_own_url(origin, "http://127.0.0.1:41763@evil.example/"));
    EXPECT_FALSE(is_own_url(origin, "https://127.0.0.1:41763/"));
    EXPECT_FALSE(is_own_url(origin, "file:///etc/passwd"));
    EXPECT_FALSE(is_own_url(origin, "http://127.0.0.1:4176"));
}

TEST(BridgeScripts, NameTheAgreedObjectAttributeAndChannel) {
    const std::string page = page_bridge_script("__ZELVORA__");
    EXPECT_NE(page.find("\"__ZELVORA__\""), std::string::npos);
    EXPECT_NE(page.find(std::string("\"") + std::string(kDragRegionAttribute) + "\""), std::string::npos);
    // Every placeholder is filled, in both scripts.
    EXPECT_EQ(page.find("@@"), std::string::npos);
    // The page side never sees the native handler; only the isolated side does.
    EXPECT_EQ(page.find("messageHandlers"), std::string::npos);
    const std::string isolated = isolated_bridge_script();
    EXPECT_NE(isolated.find("messageHandlers"), std::string::npos);
    EXPECT_NE(isolated.find(std::string("\"") + std::string(kBridgeHandlerName) + "\""), std::string::npos);
    EXPECT_NE(isolated.find(std::string("\"") + std::string(kBridgeDeliverFunction) + "\""), std::string::npos);
    EXPECT_NE(isolated.find(std::string("\"") + std::string(kBridgeAnswerFunction) + "\""), std::string::npos);
    EXPECT_EQ(isolated.find("@@"), std::string::npos);
}

TEST(ScriptLiteral, EscapesWhatCouldEndTheLiteralOrTheScriptAndKeepsTheRest) {
    struct Case {
        std::string text;
        std::string literal;
        bool utf8 = true;
    };
    const Case cases[] = {
        {"", R"("")"},
        {"plain text 123", R"("plain text 123")"},
        {R"(say "hi")", R"("say \"hi\"")"},
        {R"(back\slash \" \u0041)", R"("back\\slash \\\" \\u0041")"},
        {"</script><!-- -->", R"("\u003c/script>\u003c!-- -->")"},
        {"it's `${x}`", R"("it's `${x}`")"},
        {"\b\f\n\r\t", R"("\b\f\n\r\t")"},
        {"\0 \x01 \x1f \x7f"s, "\"\\u0000 \\u0001 \\u001f \x7f\""},
        {"line\xe2\x80\xa8para\xe2\x80\xa9"
         "end",
         R"("line\u2028para\u2029end")"},
        // Other characters of those lead bytes, and other text, stay as they are.
        {"\xe2\x80\xa6 \xe2\x82\xac \xd0\x94\xd0\xb6 \xf0\x9f\x99\x82",
         "\"\xe2\x80\xa6 \xe2\x82\xac \xd0\x94\xd0\xb6 \xf0\x9f\x99\x82\""},
        // Bytes that are not UTF-8 (the bridge repairs its texts before) pass through: none of
        // them is ASCII, so none ends the literal. A separator cut short is such a case.
        {"\xff\xe2\x80", "\"\xff\xe2\x80\"", false},
        {"\xe2\x80\"", "\"\xe2\x80\\\"\"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.literal);
        EXPECT_EQ(js_string_literal(c.text), c.literal);
        // Each literal of UTF-8 text is JSON as well, and reads back as the text.
        if (c.utf8) {
            EXPECT_EQ(Json::parse(c.literal), c.text);
        }
    }
}

TEST(ScriptLiteral, CallsTheBridgeFunctionWithEachTextAsALiteral) {
    EXPECT_EQ(bridge_function_call("__zelvoraAnswer", {"7", R"({"ok":"</script>"})"}),
              R"(window["__zelvoraAnswer"]("7", "{\"ok\":\"\u003c/script>\"}");)");
    EXPECT_EQ(bridge_function_call("f", {}), R"(window["f"]();)");
}

}  // namespace
}  // namespace zelvora
