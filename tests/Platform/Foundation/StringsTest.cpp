/*
 * Tests the platform's Foundation-style text helpers: parsing numbers from the start of text,
 * splitting, trimming, blank checks, searching, comparing, case folding, replacing, path handling,
 * percent escaping and conversion between UTF-8 and other encodings. Most tests are tables of
 * cases run through the same calls, labelled with SCOPED_TRACE or a streamed message so that a
 * failure names its input. The tests share no state; each one calls static functions of NSString
 * and TextEncoding, or the free isBlank, on literal inputs.
 */
#include "Platform/Foundation/BlankText.h"
#include "Platform/Foundation/NSString.h"
#include "Platform/Foundation/TextEncoding.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>

using Pieces = std::vector<std::string>;

// Leading whitespace, tabs and newlines included, is skipped and then the longest numeric prefix
// is read, so "  -7abc" gives -7 and "1,5" gives 1. Integers out of range clamp: "99999999999"
// gives INT_MAX from intValue, while doubleValue keeps the whole number.
TEST(NSString, NumbersReadFromTheStartOfTheText)
{
    struct Case {
        const char* text;
        int intValue;
        double doubleValue;
        // In these cases boolValue is true for "YES", for "true" and for every row whose intValue
        // is nonzero; "0.5" and ".5" give false even though their doubleValue is not zero.
        bool boolValue;
    };
    // "- 4" gives 0 because a space between the sign and the digits ends the parse; "1e" reads as
    // 1 because an exponent with no digits is not taken.
    const Case cases[] = {
        { "12.50", 12, 12.5, true },
        { "  -7abc", -7, -7, true },  // the sign is skipped
        { "+3", 3, 3, true },
        { "", 0, 0, false },
        { "abc", 0, 0, false },
        { "\t\n 42", 42, 42, true },
        { "99999999999", INT_MAX, 99999999999.0, true },
        { "-99999999999", INT_MIN, -99999999999.0, true },
        { "1,5", 1, 1, true },
        { "YES", 0, 0, true },
        { "no", 0, 0, false },
        { "0.5", 0, 0.5, false },
        { "007", 7, 7, true },
        { ".5", 0, 0.5, false },
        { "1e3", 1, 1000, true },
        { "1e", 1, 1, true },
        { "- 4", 0, 0, false },
        { "   ", 0, 0, false },
        { "true", 0, 0, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.intValue, NSString::intValue(c.text));
        EXPECT_DOUBLE_EQ(c.doubleValue, NSString::doubleValue(c.text));
        EXPECT_EQ(c.boolValue, NSString::boolValue(c.text));
    }
    // integerValue keeps all eleven digits, so it needs a 64-bit long, while longLongValue clamps
    // past LLONG_MAX and reads both of its limits exactly.
    EXPECT_EQ(99999999999L, NSString::integerValue("99999999999"));
    EXPECT_EQ(LLONG_MAX, NSString::longLongValue("99999999999999999999999"));
    EXPECT_EQ(LLONG_MIN, NSString::longLongValue("-9223372036854775808"));
    EXPECT_EQ(LLONG_MAX, NSString::longLongValue("9223372036854775807"));
    // EXPECT_FLOAT_EQ allows a few units in the last place, since 75.3 has no exact float.
    EXPECT_FLOAT_EQ(75.3f, NSString::floatValue("75.3"));
}

TEST(NSString, SplitKeepsEmptyPieces)
{
    struct Case {
        const char* text;
        const char* separator;
        Pieces pieces;
    };
    // Each separator splits, even at either end, so n separators give n+1 pieces: ",," gives three
    // empty pieces. Empty text gives one empty piece rather than none, and an empty separator
    // leaves the text whole.
    const Case cases[] = {
        { "a,b", ",", { "a", "b" } },
        { ",,", ",", { "", "", "" } },
        { "a,", ",", { "a", "" } },
        { "", ",", { "" } },
        { "abc", ",", { "abc" } },
        { "k:v::w", ":", { "k", "v", "", "w" } },
        { "a--b--", "--", { "a", "b", "" } },
        { "abc", "", { "abc" } },
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.pieces, NSString::componentsSeparatedByString(c.text, c.separator)) << c.text;
}

TEST(NSString, TrimmingByCharacterSet)
{
    struct Case {
        const char* text;
        CharacterSet set;
        const char* expected;
    };
    // The UTF-8 test strings are kept in named std::strings so that the c_str pointers stored in
    // the cases stay valid through the loop.
    const char* ideographicSpace = "\xe3\x80\x80";
    std::string wide = std::string(ideographicSpace) + "x" + ideographicSpace;
    std::string nbsp = "\xc2\xa0y\xc2\xa0";
    // In these cases whitespace trims spaces, tabs and the ideographic space but not line ends,
    // whitespaceAndNewline adds line ends and the no-break space, and spaceAndTab trims only those
    // two ASCII bytes. Trimming keeps a trailing multi-byte character whole.
    const Case cases[] = {
        { "  a b \t", CharacterSet::whitespace, "a b" },
        { "\n a \n", CharacterSet::whitespace, "\n a \n" },
        { "\n a \r\n", CharacterSet::whitespaceAndNewline, "a" },
        { wide.c_str(), CharacterSet::whitespace, "x" },
        { nbsp.c_str(), CharacterSet::whitespaceAndNewline, "y" },
        { nbsp.c_str(), CharacterSet::spaceAndTab, nbsp.c_str() },
        { " \t z\t ", CharacterSet::spaceAndTab, "z" },
        { "\nz", CharacterSet::spaceAndTab, "\nz" },
        { "   ", CharacterSet::whitespace, "" },
        { "", CharacterSet::whitespaceAndNewline, "" },
        { "\xe4\xb8\xad ", CharacterSet::whitespace, "\xe4\xb8\xad" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, NSString::stringByTrimmingCharactersInSet(c.text, c.set)) << c.text;
}

// isBlank takes an optional, so absent text counts as blank, and so does text made only of ASCII
// or Unicode spaces and line ends; a single digit or letter makes it not blank.
TEST(NSString, BlankIsAbsentOrOnlySpacesAndLineEnds)
{
    struct Case {
        std::optional<std::string> text;
        bool blank;
    };
    const Case cases[] = {
        { std::nullopt, true },
        { "", true },
        { " \t ", true },
        { "\n", true },
        { "\r\n \t", true },
        { "\xc2\xa0\xe3\x80\x80", true },  // no-break and ideographic spaces
        { "\xe2\x80\xa8", true },  // line separator
        { " a ", false },
        { "\n0\n", false },
        { "\xe4\xb8\xad", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(isBlank(c.text), c.blank) << c.text.value_or("(absent)");
}

TEST(NSString, SearchCompareAndCase)
{
    // The case-insensitive match of "http" starts at byte 2 and spans 4 bytes. A plain search
    // misses "HTTP", and an empty needle is reported as NSNotFound rather than as a match at 0.
    EXPECT_EQ(NSMakeRange(2, 4), NSString::rangeOfStringOptions("a HTTP://x", "http", NSCaseInsensitiveSearch));
    EXPECT_EQ(NSNotFound, NSString::rangeOfString("a HTTP://x", "http").location);
    EXPECT_EQ(NSNotFound, NSString::rangeOfString("abc", "").location);
    EXPECT_TRUE(NSString::containsStringCaseInsensitive("Zhang San", "ng s"));
    EXPECT_TRUE(NSString::containsStringCaseInsensitive("\xc3\x89T\xc3\x89", "\xc3\xa9t"));  // ÉTÉ holds ét
    // A needle longer than the text is never contained in it.
    EXPECT_FALSE(NSString::containsStringCaseInsensitive("abc", "abcd"));

    // compare orders by byte value, as ASCII does, so digits sort before capitals, then the
    // underscore, then lower case; it does not fold case.
    std::vector<std::string> names = { "b", "A", "a", "B", "_", "1" };
    std::sort(names.begin(), names.end(),
        [](const auto& x, const auto& y) { return NSString::compare(x, y) == NSOrderedAscending; });
    EXPECT_EQ((Pieces { "1", "A", "B", "_", "a", "b" }), names);
    EXPECT_EQ(NSOrderedSame, NSString::compare("x", "x"));
    // A string that has another as its prefix sorts after it.
    EXPECT_EQ(NSOrderedDescending, NSString::compare("ab", "a"));

    // Full case mapping also changes accented letters, and text without case passes through
    // unchanged.
    EXPECT_EQ("abc \xc3\xa9", NSString::lowercaseString("AbC \xc3\x89"));
    EXPECT_EQ("ABC \xc3\x89", NSString::uppercaseString("abc \xc3\xa9"));
    EXPECT_EQ("\xe4\xb8\xad", NSString::uppercaseString("\xe4\xb8\xad"));

    // Protocol words fold A to Z only; other bytes pass through untouched.
    EXPECT_EQ("content-type: \xc3\x89", NSString::lowercaseASCII("Content-Type: \xc3\x89"));
    // equalsIgnoringASCIICase also compares lengths, so a trailing space fails, and accented
    // capitals do not match their small forms.
    EXPECT_TRUE(NSString::equalsIgnoringASCIICase("Set-Cookie", "set-COOKIE"));
    EXPECT_FALSE(NSString::equalsIgnoringASCIICase("\xc3\x89", "\xc3\xa9"));
    EXPECT_FALSE(NSString::equalsIgnoringASCIICase("gzip", "gzip "));
}

// Every occurrence is replaced from left to right and the inserted text is not searched again, so
// "aa" becomes "xxxx"; an empty target leaves the text as it is.
TEST(NSString, ReplaceAll)
{
    EXPECT_EQ("1234567.00", NSString::stringByReplacingOccurrencesOfStringWithString("1,234,567.00", ",", ""));
    EXPECT_EQ("ZhangSan", NSString::stringByReplacingOccurrencesOfStringWithString("Zhang San", " ", ""));
    EXPECT_EQ("xxxx", NSString::stringByReplacingOccurrencesOfStringWithString("aa", "a", "xx"));
    EXPECT_EQ("abc", NSString::stringByReplacingOccurrencesOfStringWithString("abc", "", "x"));
}

TEST(NSString, PathHelpers)
{
    struct Case {
        const char* path;
        const char* last;
        const char* extension;
        const char* withoutExtension;
        const char* parent;
    };
    // The trailing slash is dropped and "/" stays itself. The extension is what follows the last
    // dot of the last component only, keeping its case, so "b.tar.gz" gives "gz", a dot in a
    // folder name is ignored, and a name that begins with a dot has no extension. Empty paths give
    // empty results.
    const Case cases[] = {
        { "/tmp/scratch.tiff", "scratch.tiff", "tiff", "/tmp/scratch", "/tmp" },
        { "/tmp/lock/", "lock", "", "/tmp/lock", "/tmp" },
        { "/tmp", "tmp", "", "/tmp", "/" },
        { "/", "/", "", "/", "/" },
        { "scratch.tiff", "scratch.tiff", "tiff", "scratch", "" },
        { "Docs/Guide.PDF", "Guide.PDF", "PDF", "Docs/Guide", "Docs" },
        { "a/b.tar.gz", "b.tar.gz", "gz", "a/b.tar", "a" },
        { "scratch..tiff", "scratch..tiff", "tiff", "scratch.", "" },
        { "/x/.hidden", ".hidden", "", "/x/.hidden", "/x" },
        { "dir.d/file", "file", "", "dir.d/file", "dir.d" },
        { "", "", "", "", "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(c.last, NSString::lastPathComponent(c.path));
        EXPECT_EQ(c.extension, NSString::pathExtension(c.path));
        EXPECT_EQ(c.withoutExtension, NSString::stringByDeletingPathExtension(c.path));
        EXPECT_EQ(c.parent, NSString::stringByDeletingLastPathComponent(c.path));
    }
    // Components are joined with one slash, slashes at the ends of the added component are
    // removed, an empty base gives just the component, and an empty component leaves the base
    // unchanged.
    EXPECT_EQ("/tmp/scratch.tiff", NSString::stringByAppendingPathComponent("/tmp", "scratch.tiff"));
    EXPECT_EQ("/tmp/scratch", NSString::stringByAppendingPathComponent("/tmp/", "/scratch/"));
    EXPECT_EQ("/scratch", NSString::stringByAppendingPathComponent("/", "scratch"));
    EXPECT_EQ("scratch", NSString::stringByAppendingPathComponent("", "scratch"));
    EXPECT_EQ("/tmp", NSString::stringByAppendingPathComponent("/tmp", ""));
    EXPECT_EQ("Support/Guide.plist", NSString::stringByAppendingPathExtension("Support/Guide", "plist"));
}

TEST(NSString, LegacyPercentEscapingOfURLs)
{
    struct Case {
        const char* text;
        const char* escaped;
    };
    // Each byte of the UTF-8 text is escaped on its own, in upper-case hex, and every row is
    // checked both ways by unescaping its escaped form.
    const Case cases[] = {
        // URL punctuation and the unreserved marks stay.
        { "http://host:48080/path/SyncServer;S1?x=1&y=2#f", "http://host:48080/path/SyncServer;S1?x=1&y=2#f" },
        { "-_.!~*'()@$+,", "-_.!~*'()@$+," },
        // Controls, blanks, non-ASCII and the unsafe characters are escaped.
        { "a b", "a%20b" },
        { "\t\n\x7f", "%09%0A%7F" },
        { "\"%<>[\\]^`{|}", "%22%25%3C%3E%5B%5C%5D%5E%60%7B%7C%7D" },
        { "\xe4\xb8\xad.jpg", "%E4%B8%AD.jpg" },
        { "mailto://s@x?subject=bug report&body=<br>", "mailto://s@x?subject=bug%20report&body=%3Cbr%3E" },
        { "", "" },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.escaped, NSString::stringByAddingPercentEscapesUsingEncoding(c.text).value_or("<none>")) << c.text;
        EXPECT_EQ(c.text, NSString::stringByReplacingPercentEscapesUsingEncoding(c.escaped).value_or("<none>"))
            << c.text;
    }
    // Unescaping leaves what is not a well-formed escape, and refuses bytes that are not text.
    EXPECT_EQ("100%, %zz %4", NSString::stringByReplacingPercentEscapes("100%25, %zz %4"));
    // "%FF" unescapes to a single byte that is not valid UTF-8, so the result is absent.
    EXPECT_FALSE(NSString::stringByReplacingPercentEscapesUsingEncoding("%FF").has_value());

    // Invalid UTF-8 cannot be written as UTF-8.
    EXPECT_FALSE(NSString::stringByAddingPercentEscapesUsingEncoding("\xff").has_value());
    // Form bodies escape URL punctuation as well.
    EXPECT_EQ("a%3Db%26c%20d%2B", NSString::stringByAddingPercentEscapes("a=b&c d+", ":/?#[]@!$&'()*+,;="));
}

TEST(TextEncoding, UTF8ValidityAndConversions)
{
    struct Case {
        const char* bytes;
        bool valid;
    };
    // Each invalid row breaks a different UTF-8 rule, and decoding the same bytes as Data must
    // fail exactly when isValidUTF8 does.
    const Case cases[] = {
        { "plain", true }, { "\xe4\xb8\xad\xe6\x96\x87", true }, { "\xf0\x9f\x98\x80", true }, { "\xff", false },
        { "\xc0\xaf", false },  // overlong "/"
        { "\xed\xa0\x80", false },  // a surrogate
        { "\xe4\xb8", false },  // cut short
        { "\xf4\x90\x80\x80", false },  // beyond U+10FFFF
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.valid, TextEncoding::isValidUTF8(c.bytes)) << c.bytes;
        std::string_view sv(c.bytes);
        // The string_view stops at the terminating zero, so the Data holds only the case's own
        // bytes.
        Data data(sv.begin(), sv.end());
        EXPECT_EQ(c.valid, NSString::initWithDataEncoding(data, NSUTF8StringEncoding).has_value());
    }

    // The GB18030 bytes of a Chinese name, as the customer list's initials need them.
    NSStringEncoding gb = CFStringConvertEncodingToNSStringEncoding(kCFStringEncodingGB_18030_2000);
    // The test fixes the exact value that this conversion must return.
    EXPECT_EQ(0x80000632u, gb);
    auto bytes = NSString::dataUsingEncoding("\xe4\xb8\xad\xe6\x96\x87 A", gb);  // 中文 A
    ASSERT_TRUE(bytes.has_value());
    // Each of the two Chinese characters takes two bytes, and the ASCII space and letter pass
    // through unchanged.
    EXPECT_EQ((Data { 0xD6, 0xD0, 0xCE, 0xC4, ' ', 'A' }), *bytes);
    EXPECT_EQ("\xe4\xb8\xad\xe6\x96\x87 A", NSString::initWithDataEncoding(*bytes, gb).value_or(""));

    // Latin-1 reads any byte; ASCII refuses what it cannot hold.
    EXPECT_EQ("caf\xc3\xa9",
        NSString::initWithDataEncoding(Data { 'c', 'a', 'f', 0xE9 }, NSISOLatin1StringEncoding).value_or(""));
    EXPECT_FALSE(NSString::dataUsingEncoding("caf\xc3\xa9", NSASCIIStringEncoding).has_value());
    // An encoding number the table does not know gives an absent result, not an error.
    EXPECT_FALSE(NSString::dataUsingEncoding("x", 9999).has_value());
    EXPECT_EQ("\xe2\x82\xac"
              "5",
        NSString::initWithDataEncoding(Data { 0x80, '5' }, NSWindowsCP1252StringEncoding).value_or(""));
    // 0x80 has a character in CP1252 but 0x81 has none, so the whole conversion fails.
    EXPECT_FALSE(NSString::initWithDataEncoding(Data { 0x81 }, NSWindowsCP1252StringEncoding).has_value());
    auto utf16 = NSString::dataUsingEncoding("A\xe4\xb8\xad", NSUTF16StringEncoding);
    // UTF-16 output begins with the FF FE byte order mark and is little-endian after it; reading
    // it back consumes the mark.
    EXPECT_EQ((Data { 0xFF, 0xFE, 'A', 0, 0x2D, 0x4E }), utf16.value_or(Data {}));
    EXPECT_EQ("A\xe4\xb8\xad", NSString::initWithDataEncoding(*utf16, NSUTF16StringEncoding).value_or(""));
    EXPECT_EQ("A",
        NSString::initWithDataEncoding(Data { 0, 'A' }, NSUTF16StringEncoding).value_or(""));  // no mark: big-endian

    // Charset names are matched without regard to case, an unknown name gives no encoding, and the
    // name given back for UTF-8 is in lower case.
    EXPECT_EQ(NSISOLatin1StringEncoding, TextEncoding::encodingForIANACharsetName("ISO-8859-1"));
    EXPECT_EQ(NSUTF8StringEncoding, TextEncoding::encodingForIANACharsetName("utf-8"));
    EXPECT_FALSE(TextEncoding::encodingForIANACharsetName("klingon").has_value());
    EXPECT_EQ("utf-8", TextEncoding::ianaCharsetName(NSUTF8StringEncoding).value_or(""));
}
