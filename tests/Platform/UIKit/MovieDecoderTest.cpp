/*
 * Checks that MovieDecoder and MPMoviePlayerController return the picture for a requested time,
 * using movies that MovieFixture.h writes into the TemporaryHome documents folder. The fixture
 * paints grey pictures with luma 30 plus 60 per whole second (30, 90, 150, 210). The green value
 * at one pixel therefore tells which second a picture came from. The player tests move time only
 * through ManualClockTest's advanceClock.
 */
#include "MovieFixture.h"

#include "Platform/UIKit/MPMoviePlayerController.h"
#include "Platform/UIKit/MovieDecoder.h"
#include "Platform/UIKit/UIImage.h"
#include "Platform/UIKit/UIViewRendering.h"
#include "ClockFixture.h"
#include "RunLoopPump.h"
#include "TemporaryHome.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <thread>

namespace {

class MovieDecoderTest : public ManualClockTest {
protected:
    TemporaryHome home;
    // Writes a 10 fps, 160 x 120 movie of `seconds` seconds, always to clip.mp4. It uses EXPECT
    // rather than ASSERT because gtest's ASSERT macros only work in functions returning void.
    std::string movie(int seconds = 4)
    {
        std::string path = home.documents() + "/clip.mp4";
        EXPECT_TRUE(writeTestMovie(path, seconds));
        return path;
    }
    // Reads green at (80, 60), the centre of a 160 x 120 picture. A null image gives -1, so a
    // missing picture compares darker than any decoded one.
    static int brightness(const CGImageRef& image) { return image ? image->pixelAt(80, 60).green : -1; }
};

TEST_F(MovieDecoderTest, PicturesFollowTheTimeAskedForForwardAndBack)
{
    auto decoder = MovieDecoder::open(movie());
    ASSERT_TRUE(decoder);
    EXPECT_NEAR(decoder->duration(), 4.0, 0.15);
    EXPECT_EQ(decoder->pictureSize().width, 160);
    EXPECT_NEAR(decoder->frameRate(), 10, 0.5);
    // Times 0, 2.5 and 3.5 fall in seconds 0, 2 and 3, which are painted with luma 30, 150 and
    // 210.
    int at0 = brightness(decoder->pictureAtTime(0));
    int at2 = brightness(decoder->pictureAtTime(2.5));
    int at3 = brightness(decoder->pictureAtTime(3.5));
    EXPECT_LT(at0, at2);
    EXPECT_LT(at2, at3);
    // Back to the start seeks rather than failing.
    EXPECT_EQ(brightness(decoder->pictureAtTime(0.2)), at0);
    // 2.4 is in the same second as 2.5, so seeking forward again after the backward seek must give
    // the same picture.
    EXPECT_EQ(brightness(decoder->pictureAtTime(2.4)), at2);
}

TEST_F(MovieDecoderTest, PicturesStoredSidewaysAreShownUpright)
{
    // Red above blue as stored; the side the red should be on once turned.
    enum Side { Top, Right, Bottom, Left };
    // For 90 and 270 degrees the width and height swap, so the upright size is 120 x 160.
    struct Case {
        int turn;
        CGSize size;
        Side red;
    } cases[] = {
        { 0, CGSizeMake(160, 120), Top },
        { 90, CGSizeMake(120, 160), Right },
        { 180, CGSizeMake(160, 120), Bottom },
        { 270, CGSizeMake(120, 160), Left },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.turn);
        std::string path = home.documents() + "/turned-" + std::to_string(c.turn) + ".mp4";
        ASSERT_TRUE(writeTurnedTestMovie(path, c.turn));
        auto player = std::make_shared<MPMoviePlayerController>(path);
        player->prepareToPlay();
        EXPECT_EQ(player->naturalSize().width, c.size.width);
        EXPECT_EQ(player->naturalSize().height, c.size.height);
        const auto& picture = player->currentPicture();
        ASSERT_TRUE(picture);
        ASSERT_EQ(picture->width(), static_cast<size_t>(c.size.width));
        ASSERT_EQ(picture->height(), static_cast<size_t>(c.size.height));
        size_t w = picture->width(), h = picture->height();
        // The middle of each edge, a few pixels in.
        CGPixel edges[] = { picture->pixelAt(w / 2, 4), picture->pixelAt(w - 5, h / 2), picture->pixelAt(w / 2, h - 5),
            picture->pixelAt(4, h / 2) };
        // edges is in Side order, so (red + 2) % 4 is the opposite edge; for example Right (1)
        // pairs with Left (3).
        const CGPixel& red = edges[c.red];
        const CGPixel& opposite = edges[(c.red + 2) % 4];
        // The margins of 200 and 60 leave room for the encoder's YUV rounding.
        EXPECT_GT(red.red, 200);
        EXPECT_LT(red.blue, 60);
        EXPECT_GT(opposite.blue, 200);
        EXPECT_LT(opposite.red, 60);
    }
}

TEST_F(MovieDecoderTest, PicturesAreDecodedOnMoreThanOneThread)
{
    if (std::thread::hardware_concurrency() < 2)
        GTEST_SKIP() << "one core only";
    auto threads = [] {
        size_t n = 0;
        // On Linux each entry under /proc/self/task is one thread of this process.
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task"))
            ++n;
        return n;
    };
    std::string path = movie(2);
    // The count is taken after the movie is written, so only threads started by opening and
    // decoding raise it.
    size_t before = threads();
    auto decoder = MovieDecoder::open(path);
    ASSERT_TRUE(decoder);
    ASSERT_TRUE(decoder->pictureAtTime(1.5));
    EXPECT_GT(threads(), before);
}

TEST_F(MovieDecoderTest, FilesWithoutPicturesOpenToNothing)
{
    std::string text = home.documents() + "/notes.mp4";
    std::ofstream(text) << "not a movie at all";
    // Both a file that is not a movie and a missing path give an empty result.
    EXPECT_FALSE(MovieDecoder::open(text));
    EXPECT_FALSE(MovieDecoder::open(home.documents() + "/absent.mp4"));
}

TEST_F(MovieDecoderTest, ThePlayersViewShowsThePictureOfItsClockAndRepeats)
{
    auto player = std::make_shared<MPMoviePlayerController>(movie(3));
    auto view = player->view();
    // The view is twice the picture size, so its centre (160, 120) shows the picture's centre.
    view->setFrame(CGRectMake(0, 0, 320, 240));
    player->repeatMode = MPMovieRepeatModeOne;
    player->play();
    ASSERT_TRUE(player->currentPicture());
    EXPECT_NEAR(player->duration(), 3.0, 0.15);
    int first = brightness(player->currentPicture());
    // At 1.55 s the picture comes from second 1 (luma 90), which is brighter than second 0.
    advanceClock(1.55);
    int later = brightness(player->currentPicture());
    EXPECT_GT(later, first);
    auto image = UIViewRenderToImage(*view);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->CGImage()->pixelAt(160, 120).green, later);

    // Past the end it starts again, still playing.
    advanceClock(1.6);
    // 1.55 + 1.6 = 3.15 s is past the 3 s end, so with MPMovieRepeatModeOne playback wraps to
    // about 0.15 s, back in second 0.
    EXPECT_EQ(player->playbackState(), MPMoviePlaybackStatePlaying);
    EXPECT_EQ(brightness(player->currentPicture()), first);

    player->pause();
    advanceClock(1.0);
    // While paused, advancing the clock leaves the picture unchanged.
    int paused = brightness(player->currentPicture());
    advanceClock(1.0);
    EXPECT_EQ(brightness(player->currentPicture()), paused);
    player->setCurrentPlaybackTime(2.5);
    // 2.5 s is in second 2 (luma 150), which is brighter than the picture at 1.55 s.
    EXPECT_GT(brightness(player->currentPicture()), later);
    player->stop();
    // stop goes back to the first picture.
    EXPECT_EQ(brightness(player->currentPicture()), first);
}

}  // namespace
