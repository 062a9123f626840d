#pragma once

// What a library file's cover shows a person, the same in the library and
// among a product's documents: the book (with an info button when the file
// is on the device), the ribbon of a new or updated file, and the title,
// narrower beside the info button.

#include "Classes/Library/LibraryDetailCell.h"
#include "Platform/UIKit/UIButton.h"
#include "Platform/UIKit/UIImage.h"
#include "Platform/UIKit/UIImageView.h"
#include "Platform/UIKit/UILabel.h"

#include <gtest/gtest.h>

// `ribbon` nullptr: none.
inline void expectCover(const LibraryDetailCell& cell, const char* title, const char* book, const char* ribbon,
    bool info, CGFloat titleWidth)
{
    auto shows = [](const std::shared_ptr<UIImageView>& view, const char* name) {
        return view->image() && view->image() == UIImage::imageNamed(name);
    };
    EXPECT_TRUE(shows(cell.backGroundImageView(), book));
    if (ribbon)
        EXPECT_TRUE(shows(cell.ribbonView(), ribbon));
    else
        EXPECT_FALSE(cell.ribbonView()->image());
    EXPECT_EQ(!cell.infoButton()->isHidden(), info);
    EXPECT_EQ(cell.titleLabel()->frame().size.width, titleWidth);
    EXPECT_EQ(cell.titleLabel()->text(), title);
}
