/*
 * Tests the JSON parser and writer together: text is parsed into a Value tree, written back, and
 * the output compared with the input or with text built by hand. The cases cover nesting at and
 * just past QDJsonBase::kDeepestNesting, keys of many lengths with escapes and repeats, strings
 * and numbers, reuse of a parser after a failed parse, the size and capacity of written output,
 * and trees parsed on some threads then read and released on others. Parser and writer objects are
 * reused across cases, so each case also shows that nothing from an earlier call shows up in a
 * later result. The error trace is read only after a call has failed.
 */
#include "JSON/QDJsonParser.h"
#include "JSON/QDJsonWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

// Makes levels opening brackets followed by as many closing ones, so nestedArrays(3) is "[[[]]]",
// whose innermost empty array sits three levels deep.
std::string nestedArrays(unsigned levels) { return std::string(levels, '[') + std::string(levels, ']'); }

}  // namespace

TEST(QDJsonParser, NestingStopsCleanlyAtTheDeepestLevelWhateverTheLimit)
{
    QDJsonParser parser;
    QDJsonWriter writer;
    // Both a limit of 0 and one far above kDeepestNesting are tried; in each, exactly
    // kDeepestNesting levels parse and write, and one level more fails.
    for (unsigned limit : { 0u, 1000000u }) {
        SCOPED_TRACE(limit);
        parser.setMaxDepth(limit);
        writer.setMaxDepth(limit);
        auto deepest = parser.objectWithString(nestedArrays(QDJsonBase::kDeepestNesting));
        ASSERT_TRUE(deepest);
        EXPECT_EQ(writer.stringWithObject(*deepest), nestedArrays(QDJsonBase::kDeepestNesting));
        // One level past the deepest fails to parse, and the first entry of the error trace
        // carries QDJsonErrorDepth.
        EXPECT_FALSE(parser.objectWithString(nestedArrays(QDJsonBase::kDeepestNesting + 1)));
        EXPECT_EQ(parser.errorTrace().front().code, QDJsonErrorDepth);
        // Wrapping the deepest accepted tree in one more array makes it kDeepestNesting + 1 levels
        // deep, so the writer refuses it with the same depth code.
        EXPECT_FALSE(writer.stringWithObject(Value::array({ *deepest })));
        EXPECT_EQ(writer.errorTrace().front().code, QDJsonErrorDepth);
    }
}

TEST(QDJsonParser, KeysOfEveryLengthAndEscapeReadBackInEveryObject)
{
    // Long keys are made once and shared by the objects using them; more
    // distinct keys than are kept must still each read as their own text.
    std::vector<std::string> keys
        = { "", "k", "seven77", "eight888", "a\nb", "caf\xC3\xA9 au lait", std::string("nul\0in key", 11) };
    // Key i is given the value i, so each entry's position and value can be checked against its
    // index.
    for (int i = 0; i < 700; ++i)
        keys.push_back("a long key number " + std::to_string(i));
    Value object;
    // Keys are set in vector order, and the loop below expects entries to come back in that same
    // order.
    for (size_t i = 0; i < keys.size(); ++i)
        object.set(keys[i], Value(static_cast<int>(i)));
    QDJsonWriter writer;
    // The same object is written twice with a different one-entry object between them, so the
    // second copy is read after other keys have been seen.
    auto text = writer.stringWithObject(Value::array({ object, Value::dictionary({ { "eight888", 1 } }), object }));
    ASSERT_TRUE(text);
    auto parsed = QDJsonParser().objectWithString(*text);
    ASSERT_TRUE(parsed);
    // Indexes 0 and 2 are the two copies of object; index 1 is the one-entry dictionary.
    for (size_t o : { 0u, 2u }) {
        const auto entries = (*parsed)[o].dictionaryValue().entries();
        ASSERT_EQ(entries.size(), keys.size());
        for (size_t i = 0; i < keys.size(); ++i) {
            EXPECT_EQ(entries[i].first, keys[i]) << i;
            EXPECT_EQ(entries[i].second.intValue(), static_cast<int>(i)) << i;
        }
    }
    // Writing the parsed tree must reproduce the first text exactly, including the key holding a
    // NUL byte and the escaped newline.
    EXPECT_EQ(writer.stringWithObject(*parsed), text);
}

TEST(QDJsonParser, AFailingValueNamesItsEscapedKey)
{
    // The key's escapes and the failing value's are read into the same buffer.
    QDJsonParser parser;
    // The key holds a valid \n escape; the value has a valid \t and then \q, which JSON does not
    // allow, so the value fails after the key has been decoded.
    EXPECT_FALSE(parser.objectWithString(R"({"a\nlong escaped key": "x\ty\q"})"));
    ASSERT_FALSE(parser.errorTrace().empty());
    // The last trace entry shows the key with its \n decoded, so reading the value's escapes did
    // not overwrite the key's text.
    EXPECT_EQ(parser.errorTrace().back().localizedDescription, "Object value expected for key: a\nlong escaped key");
}

TEST(QDJsonWriter, TextsAndNumbersEitherSideOfTheInlineSizesWriteBackAsRead)
{
    QDJsonParser parser;
    QDJsonWriter writer;
    // Strings of 13 and 14 characters, numbers of 12 and 13 digits and keys of 7 and 8 characters
    // must each be written exactly as read, including forms such as -0.000000000001.
    const char* texts[] = {
        R"(["abcdefghijklm","abcdefghijklmn","tab\there\u0001","",""])",
        R"([1234567890.12,1234567890.123,-0.000000000001,99999999999999999999.5])",
        R"({"sevenkk":{"eightkkk":"x"},"sevenkk2":[{"eightkkk":"y"}]})",
    };
    for (const char* text : texts) {
        auto v = parser.objectWithString(text);
        ASSERT_TRUE(v) << text;
        EXPECT_EQ(writer.stringWithObject(*v), text);
    }
}

TEST(QDJsonParser, KeysAlikeButForOneByteStayApartAndRepeatedKeysKeepTheirLastValue)
{
    // Keys are told apart by their size and outer bytes before their whole
    // text is compared: keys that share those must still be their own.
    std::string many = "{";
    // These 26 keys share their length of 17 and their first and last bytes, and differ only in
    // the ninth byte.
    for (char c = 'A'; c <= 'Z'; ++c)
        many += std::string("\"aaaaaaaa") + c + "bbbbbbbb\":\"" + c + "\",";
    // Q repeats last: the expected output keeps Q in its first place but with the value "again".
    many += "\"aaaaaaaaQbbbbbbbb\":\"again\"}";
    std::string manyWritten = "{";
    for (char c = 'A'; c <= 'Z'; ++c)
        manyWritten += std::string(c == 'A' ? "" : ",") + "\"aaaaaaaa" + c + "bbbbbbbb\":\""
            + (c == 'Q' ? "again" : std::string(1, c)) + "\"";
    manyWritten += "}";
    struct Case {
        std::string text;
        std::string written;
    };
    const Case cases[] = {
        { R"({"a":1,"b":2,"a":3})", R"({"a":3,"b":2})" },
        { R"({"abcdefgh1":1,"abcdefgh2":2,"abcdefgh1":3})", R"({"abcdefgh1":3,"abcdefgh2":2})" },
        { R"({"aaaaaaaaXbbbbbbbb":1,"aaaaaaaaYbbbbbbbb":2,"aaaaaaaaXbbbbbbbb":3})",
            R"({"aaaaaaaaXbbbbbbbb":3,"aaaaaaaaYbbbbbbbb":2})" },
        { R"([{"aaaaaaaaXbbbbbbbb":1},{"aaaaaaaaYbbbbbbbb":2},{"aaaaaaaaXbbbbbbbb":3}])",
            R"([{"aaaaaaaaXbbbbbbbb":1},{"aaaaaaaaYbbbbbbbb":2},{"aaaaaaaaXbbbbbbbb":3}])" },
        { R"({"1234567":1,"12345678":2,"1234567":3,"12345678":4})", R"({"1234567":3,"12345678":4})" },
        { R"({"abcdefg":1,"abcdefgh":2,"abcdefgx":3})", R"({"abcdefg":1,"abcdefgh":2,"abcdefgx":3})" },
        { R"({"ab":1,"a\u0062":2,"a\"b":3,"a\\b":4})", R"({"ab":2,"a\"b":3,"a\\b":4})" },
        { R"({"":1,"\u0000":2,"":3})", R"({"":3,"\u0000":2})" },
        { many, manyWritten },
    };
    // One parser and one writer are reused for every case.
    QDJsonParser parser;
    QDJsonWriter writer;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto v = parser.objectWithString(c.text);
        ASSERT_TRUE(v);
        EXPECT_EQ(writer.stringWithObject(*v), c.written);
    }
}

TEST(QDJsonParser, ValuesAreMadeInTheirPlacesAtEveryDepthAndAFailureLeavesNothingBehind)
{
    struct Case {
        const char* text;
        const char* failing;  // the same shape broken deep inside
    };
    // Each failing text breaks at a different place: a trailing comma inside nested objects, a \q
    // escape deep inside, or text that ends before its objects are closed.
    const Case cases[] = {
        { R"([[],{},[[]],[{}],{"a":[]},{"a":{}},"",0,-1,null,true])",
            R"([[],{},[[]],[{}],{"a":[]},{"a":{"b":[1,}},"",0])" },
        { R"({"a":[1,[2,[3,{"b":[4,{"c":"deep"}]}]]],"d":{"e":{"f":[null,false]}},"g":"after"})",
            R"({"a":[1,[2,[3,{"b":[4,{"c":"deep\q"}]}]]],"d":{"e":{"f":[null,false]}},"g":"after"})" },
        { R"([{"k":[{"k":[{"k":[]}]}]},{"k":{"k":{"k":{}}}}])", R"([{"k":[{"k":[{"k":[]}]}]},{"k":{"k":{"k":{})" },
    };
    QDJsonParser parser;
    QDJsonWriter writer;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto v = parser.objectWithString(c.text);
        ASSERT_TRUE(v);
        EXPECT_EQ(writer.stringWithObject(*v), c.text);
        // A failure halfway leaves no element or entry behind for the next text.
        EXPECT_FALSE(parser.objectWithString(c.failing));
        // Parsing the good text again after a failure must give an equal tree, so no partial
        // element or entry from the failed parse was kept.
        auto again = parser.objectWithString(c.text);
        ASSERT_TRUE(again);
        EXPECT_EQ(*again, *v);
        EXPECT_EQ(writer.stringWithObject(*again), c.text);
    }
}

TEST(QDJsonWriter, OutputsOfEverySizeAreWholeAndMadeAtTheirSize)
{
    // Small and large outputs, single texts larger than any piece the output
    // is gathered in, and many small writes, each compared with the text built
    // by hand.
    struct Case {
        Value value;
        std::string written;
    };
    std::vector<Case> cases;
    cases.push_back({ Value::array({ Value("x") }), R"(["x"])" });
    // Sizes just below, at and well above 4096. The single quote placed in the middle makes the
    // written text one backslash longer than the input.
    for (size_t size : { size_t(4090), size_t(4096), size_t(70000), size_t(3 * 1024 * 1024 + 7) }) {
        std::string text(size, 'a');
        text[size / 2] = '"';
        std::string escaped = text.substr(0, size / 2) + "\\\"" + text.substr(size / 2 + 1);
        cases.push_back({ Value::array({ Value(text), Value(1) }), "[\"" + escaped + "\",1]" });
    }
    Value many;
    std::string manyWritten = "[";
    // 60000 small dictionaries whose "s" values contain a newline, so the output is built from
    // many short writes that include escapes.
    for (int i = 0; i < 60000; ++i) {
        many.append(Value::dictionary({ { "n", i }, { "s", "t\n" + std::to_string(i) } }));
        manyWritten
            += std::string(i ? "," : "") + R"({"n":)" + std::to_string(i) + R"(,"s":"t\n)" + std::to_string(i) + "\"}";
    }
    manyWritten += "]";
    cases.push_back({ many, manyWritten });
    QDJsonWriter writer;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.written.size());
        auto written = writer.stringWithObject(c.value);
        ASSERT_TRUE(written);
        // Compared through EXPECT_TRUE so that a mismatch does not print multi-megabyte texts.
        EXPECT_TRUE(*written == c.written);
        // Below twice the inline room the string library rounds the room up.
        EXPECT_TRUE(written->size() < 30 ? written->capacity() <= 30 : written->capacity() == written->size());
    }
}

TEST(QDJsonParser, RepliesReadOnSeveralThreadsShareTheirKeysAndOutliveTheirReaders)
{
    // Each thread reads replies naming members both alike and its own; the
    // trees, and keys taken out of them, are let go on other threads.
    const auto reply = [](size_t thread, int products) {
        std::string text = "[";
        for (int i = 0; i < products; ++i)
            text += (i ? "," : "") + std::string("{\"productName\":") + std::to_string(i) + ",\"member of reader "
                + std::to_string(thread) + "\":\"" + std::to_string(i) + "\"}";
        return text + "]";
    };
    std::vector<std::vector<Value>> trees(4);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < trees.size(); ++t) {
        // Each thread gets its own slot in trees and its own copy of the text built before it
        // starts, and appends five parsed trees.
        threads.emplace_back([&into = trees[t], text = reply(t, 300)] {
            QDJsonParser parser;
            for (int round = 0; round < 5; ++round) {
                auto tree = parser.objectWithString(text);
                ASSERT_TRUE(tree);
                into.push_back(std::move(*tree));
            }
        });
    }
    // All parsing threads must finish before threads is cleared and reused for the readers.
    for (auto& thread : threads)
        thread.join();
    threads.clear();
    std::vector<ValueKey> keptKeys(trees.size());
    for (size_t t = 0; t < trees.size(); ++t) {
        // Reader t checks the trees of thread (t + 1) % 4, so every tree is read and released on a
        // thread other than the one that parsed it.
        const size_t reader = (t + 1) % trees.size();
        threads.emplace_back([&mine = trees[reader], &kept = keptKeys[t], reader] {
            const std::string own = "member of reader " + std::to_string(reader);
            for (const Value& tree : mine) {
                ASSERT_EQ(tree.count(), 300u);
                for (size_t i = 0; i < tree.count(); ++i) {
                    EXPECT_EQ(tree[i]["productName"].intValue(), static_cast<int>(i));
                    EXPECT_EQ(tree[i][own].stringValue(), std::to_string(i));
                }
            }
            // Entry 1 of the first object is the thread's own key. It is copied out before
            // mine.clear() releases the trees that hold it.
            kept = mine.back()[size_t(0)].dictionaryValue().entries()[1].first;
            mine.clear();
        });
    }
    for (auto& thread : threads)
        thread.join();
    // Each kept key must still compare equal to its text after every tree it came from has been
    // released.
    for (size_t t = 0; t < keptKeys.size(); ++t)
        EXPECT_EQ(keptKeys[t], "member of reader " + std::to_string((t + 1) % trees.size()));
}
