#include "Database/ClientFiles.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace {

using ClientFiles::FileType;

// A number read from outside becomes a code only when it is one; anything
// else is no kind at all, never an enumerator the code does not list.
TEST(ClientFiles, ANumberBecomesACodeOnlyWhenItIsOne)
{
    struct Case {
        std::int64_t number;
        FileType expected;
    };
    const Case cases[] = {
        { 1, FileType::ProductImage },
        { 2, FileType::CatalogImage },
        { 3, FileType::ConfigImage },
        { 4, FileType::LibraryCover },
        { 5, FileType::Pdf },
        { 6, FileType::Video },
        { 7, FileType::Excel },
        { 8, FileType::Word },
        { 9, FileType::Keynote },
        { 10, FileType::ClientFolder },
        { 0, FileType::None },
        { -1, FileType::None },
        { 11, FileType::None },
        { 4294967301, FileType::None },  // 5 once cut to 32 bits
        { std::numeric_limits<std::int64_t>::max(), FileType::None },
        { std::numeric_limits<std::int64_t>::min(), FileType::None },
    };
    for (const auto& c : cases) {
        const FileType type = ClientFiles::fileTypeFromCode(c.number);
        EXPECT_EQ(type, c.expected) << c.number << " gave " << ClientFiles::fileTypeCode(type);
        // A code keeps its number both ways.
        if (type != FileType::None) {
            EXPECT_EQ(ClientFiles::fileTypeCode(type), c.number);
        }
    }
}

}  // namespace
