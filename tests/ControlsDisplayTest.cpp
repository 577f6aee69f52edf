// Tests of the in-game touch controls: layout, held frames, registration table, slider knob, on sprites of the stored sizes.
#include "AppFixture.h"
#include "SpriteFixtures.h"
#include "sprites/Sprodel.h"
#include <vector>

using namespace spritefixtures;

namespace {

// Size of one frame in pixels, with the x inside it that lands on the drawing position. The slider
// knob is 24 wide with anchor 12, so it is drawn centred on its x.
struct Size {
    int w, h, anchorX;
};

// Each frame is a solid block painted in its own fixture colour, so every drawn frame can be found again.
int colourOf(int entry, int frame)
{
    // The ranges must not overlap: 17 button frames take 1 to 17, the two bars 20 and 21, the
    // slider's two frames 25 and 26. Colour 0 belongs to no frame, since it fills the unused part
    // of each picture.
    switch (entry) {
    case GameLoop::kSpriteButtons:
        return 1 + frame;
    case GameLoop::kSpriteBars:
        return 20 + frame;
    default:
        return 25 + frame;
    }
}

// Builds a sprite by encoding a description and a picture and loading both through Sprodel's own
// loaders, so the tests draw through the normal path. The sprite is allocated with new and handed
// to the caller.
Sprodel* blockSprite(int entry, const std::vector<Size>& frames)
{
    Description d;
    int pictureW = 0, pictureH = 0;
    for (const Size& s : frames) {
        // Modules stand side by side in one picture as high as the tallest. For the bars, the
        // second module starts at x 230 and the picture is 460 x 66.
        d.modules.push_back({pictureW, 0, s.w, s.h});
        pictureW += s.w;
        pictureH = std::max(pictureH, s.h);
    }
    std::vector<uint8_t> pixels(pictureW * pictureH, 0);
    for (size_t f = 0; f < frames.size(); ++f) {
        // Frame f consists of module f alone at offset 0, so frame and module numbers agree.
        d.frames.push_back({frames[f].w, frames[f].h, frames[f].anchorX, 0, {{static_cast<int>(f), 0, 0, 0}}});
        for (int y = 0; y < frames[f].h; ++y)
            for (int x = 0; x < frames[f].w; ++x)
                pixels[y * pictureW + d.modules[f].x + x] = static_cast<uint8_t>(colourOf(entry, static_cast<int>(f)));
    }
    d.anims = {{{0, 1, 0, 0, 0}}};
    const Bytes description = encodeDescription(d, 0x05E1);
    const Bytes picture = encodePicture(pictureW, pictureH, pixels);
    Sprodel* sprite = new Sprodel();
    // EXPECT rather than ASSERT, because a fatal assertion can only be used in a function
    // returning void.
    EXPECT_TRUE(sprite->loadAnims(description.data(), 0, static_cast<int>(description.size())));
    EXPECT_TRUE(sprite->loadImage(picture.data(), 0, static_cast<int>(picture.size()), false));
    return sprite;
}

// One row of the app's parallel nTouchButton arrays gathered into a value, so that a whole table
// can be compared at once, order included.
struct Registration {
    int x, y, w, h;
    ULONG64 keyCode;
    int option;
    bool operator==(const Registration& o) const
    {
        return x == o.x && y == o.y && w == o.w && h == o.h && keyCode == o.keyCode && option == o.option;
    }
};

// Lets a failed comparison print readable rows. The base is set back to decimal after the mask
// because std::hex stays in force on the stream.
std::ostream& operator<<(std::ostream& out, const Registration& r)
{
    return out << "(" << r.x << "," << r.y << "," << r.w << "," << r.h << " mask 0x" << std::hex << r.keyCode
               << std::dec << " option " << r.option << ")";
}

// Key masks of the basic directions and fire. The combined buttons register the union, for example
// fire and right as 0x4020 | 0x10040 = 0x14060.
const ULONG64 kLeft = 0x8010, kRight = 0x10040, kFire = 0x4020;

// Each test sets the app's touch state, paints once and checks two results of that pass: the
// registered touch regions and the pixels on the canvas. Because each frame has its own colour,
// the canvas tells which frame was drawn and where.
class ControlsDisplayTest : public AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        // The expected coordinates hold only for a 240 x 400 screen, so another size ends the
        // set-up here.
        ASSERT_EQ(app->m_nScreenWidth, 240);
        ASSERT_EQ(app->m_nScreenHeight, 400);
        app->m_SpritesList = new Sprodel*[GameLoop::kSpriteListSize];
        // new[] leaves the pointers unset. Entries that get no block sprite must be null rather
        // than garbage.
        for (int k = 0; k < GameLoop::kSpriteListSize; ++k)
            app->m_SpritesList[k] = nullptr;
        // The stored sizes: arrows, left/right 60 x 52, fire 59 x 59, menu button 33 x 20, combined 27 x 48.
        const Size arrow = {10, 10, 0}, move = {60, 52, 0}, fire = {59, 59, 0}, menu = {33, 20, 0}, combo = {27, 48, 0};
        // The position in this list is the frame number: 5 to 8 are left and right, 9 and 10 fire,
        // 11 and 12 the menu button, 13 to 16 the combined buttons. Except for the menu button, a
        // released frame is odd and its held frame is the next number.
        app->m_SpritesList[GameLoop::kSpriteButtons] = blockSprite(
            GameLoop::kSpriteButtons,
            {arrow, arrow, arrow, arrow, arrow, move, move, move, move, fire, fire, menu, menu, combo, combo, combo, combo});
        // These sizes fix much of the layout: the 230 wide bars are centred at x (240 - 230) / 2 =
        // 5, and the 66 high panel starts at y 400 - 66 = 334.
        app->m_SpritesList[GameLoop::kSpriteBars] = blockSprite(GameLoop::kSpriteBars, {{230, 22, 0}, {230, 66, 0}});
        app->m_SpritesList[GameLoop::kSpriteSlider] = blockSprite(GameLoop::kSpriteSlider, {{24, 30, 12}, {212, 10, 0}});
    }

    // The table is emptied first, so that afterwards it holds the regions of this pass alone.
    void paint()
    {
        app->resetTouchButtons();
        app->paintTouchScreen(canvas.g());
    }
    std::vector<Registration> registered() const
    {
        std::vector<Registration> out;
        for (int i = 0; i < app->nTouchButtonCount; ++i)
            out.push_back({app->nTouchButtonX[i], app->nTouchButtonY[i], app->nTouchButtonW[i], app->nTouchButtonH[i],
                           app->nTouchButtonK[i], app->nTouchButtonOption[i]});
        return out;
    }
    // Where a frame's colour shows on the canvas: left, top, right, bottom (all -1 when nowhere).
    std::vector<int> shown(int entry, int frame) const
    {
        // The box covers only pixels still visible, so a frame partly painted over can give a
        // smaller box than its size.
        const int colour = colourOf(entry, frame);
        std::vector<int> box = {-1, -1, -1, -1};
        for (int y = 0; y < 400; ++y)
            for (int x = 0; x < 240; ++x)
                if (canvas.indexAt(x, y) == colour) {
                    if (box[0] < 0 || x < box[0])
                        box[0] = x;
                    // Rows are scanned from the top, so the first hit is the top edge and the
                    // latest hit the bottom edge, while left and right need a minimum and a
                    // maximum.
                    if (box[1] < 0)
                        box[1] = y;
                    box[2] = std::max(box[2], x);
                    box[3] = y;
                }
        return box;
    }
    // One visible pixel is enough, so a frame partly covered by a neighbour still counts as shown.
    bool isShown(int entry, int frame) const { return shown(entry, frame)[0] >= 0; }

    Canvas canvas{240, 400};
};

// Touch regions fill the panel's full height while the pictures are centred in it: the 52 high
// left button starts at 334 + (66 - 52) / 2 = 341. Regions and pictures therefore need separate
// expectations.
TEST_F(ControlsDisplayTest, ButtonSchemeLayoutOnTheStoredSizes)
{
    paint();
    // Order is compared too. Fire spans x 168 to 212 and fire-and-right starts at 208, so the two
    // overlap, with the combined button registered first.
    const std::vector<Registration> expected = {
        {103, 1, 33, 20, 0x1000, GameLoop::TOUCH_PLAIN},
        {5, 334, 60, 66, kLeft, GameLoop::TOUCH_CONTROL},
        {70, 334, 60, 66, kRight, GameLoop::TOUCH_CONTROL},
        {208, 334, 32, 66, kFire | kRight, GameLoop::TOUCH_CONTROL},
        {168, 334, 45, 66, kFire, GameLoop::TOUCH_CONTROL},
        {136, 334, 32, 66, kFire | kLeft, GameLoop::TOUCH_CONTROL}};
    EXPECT_EQ(registered(), expected);

    const int buttons = GameLoop::kSpriteButtons;
    EXPECT_EQ(shown(buttons, 12), (std::vector<int>{103, 1, 135, 20})) << "menu button";
    EXPECT_EQ(shown(buttons, 5), (std::vector<int>{5, 341, 64, 392})) << "left";
    EXPECT_EQ(shown(buttons, 7), (std::vector<int>{70, 341, 129, 392})) << "right";
    EXPECT_EQ(shown(buttons, 13), (std::vector<int>{141, 343, 167, 390})) << "fire-and-left, drawn last";
    // Fire-and-left covers part of this block, but only on rows 343 to 390. The rows above and
    // below keep the full width visible.
    EXPECT_EQ(shown(buttons, 9), (std::vector<int>{157, 337, 215, 395})) << "fire, over fire-and-right";
    // Fire hides this frame's left part up to x 215, so only the right edge can be checked against
    // the drawing position.
    EXPECT_EQ(shown(buttons, 15)[2], 208 + 26) << "fire-and-right's right edge";
    EXPECT_EQ(shown(GameLoop::kSpriteBars, 0), (std::vector<int>{5, 0, 234, 21})) << "top bar";
    EXPECT_EQ(shown(GameLoop::kSpriteBars, 1), (std::vector<int>{5, 334, 234, 399})) << "bottom panel";
    for (int held : {6, 8, 10, 14, 16})
        EXPECT_FALSE(isShown(buttons, held)) << held;
}

// At most one button shows as held, in the order left, right, fire, fire-and-left, fire-and-right.
// With left and fire both pressed, frame 6 appears and fire keeps its released frame 9.
TEST_F(ControlsDisplayTest, FirstHeldButtonInOrderShowsItsHeldFrame)
{
    struct Case {
        bool left, right, fire, fireLeft, fireRight;
        int heldFrame;
    } cases[] = {{true, false, true, false, false, 6},  {false, true, false, true, true, 8},
                 {false, false, true, true, false, 10}, {false, false, false, true, true, 14},
                 {false, false, false, false, true, 16}};
    for (const Case& c : cases) {
        app->leftPressed = c.left;
        app->rightPressed = c.right;
        app->shootPressed = c.fire;
        app->leftShootPressed = c.fireLeft;
        app->rightShootPressed = c.fireRight;
        // A new canvas keeps frames drawn for the row before from being found again.
        canvas = Canvas(240, 400);
        paint();
        for (int released : {5, 7, 9, 13, 15}) {
            // For held frame 8 only released frame 7 matches: 8 must be visible and 7 absent,
            // while the other four buttons show the reverse.
            const bool held = released + 1 == c.heldFrame;
            EXPECT_EQ(isShown(GameLoop::kSpriteButtons, released + 1), held) << c.heldFrame << " " << released;
            EXPECT_EQ(isShown(GameLoop::kSpriteButtons, released), !held) << c.heldFrame << " " << released;
        }
    }
}

TEST_F(ControlsDisplayTest, NothingRegisteredWhileTheInGameMenuIsOpen)
{
    app->isIngameMenu = true;
    app->leftPressed = true;
    for (int mode : {GameLoop::TOUCH_MODE_FOLLOW, GameLoop::TOUCH_MODE_SWIPE, GameLoop::TOUCH_MODE_SLIDER}) {
        app->touchMode = mode;
        canvas = Canvas(240, 400);
        paint();
        EXPECT_EQ(app->nTouchButtonCount, 0) << mode;
        EXPECT_TRUE(isShown(GameLoop::kSpriteButtons, 11)) << "the open-menu frame";
        EXPECT_FALSE(isShown(GameLoop::kSpriteButtons, 12));
    }
    // The loop ended in the slider scheme, which draws no buttons, so a scheme with buttons is
    // painted again to see that leftPressed is ignored.
    app->touchMode = GameLoop::TOUCH_MODE_SWIPE;
    canvas = Canvas(240, 400);
    paint();
    EXPECT_TRUE(isShown(GameLoop::kSpriteButtons, 5)) << "no button shows held";
    EXPECT_FALSE(isShown(GameLoop::kSpriteButtons, 6));
}

TEST_F(ControlsDisplayTest, SliderSchemeRegistersTheTrackAndDrawsNoButtons)
{
    app->touchMode = GameLoop::TOUCH_MODE_SLIDER;
    app->gameScrollX = 100;
    paint();
    // The track's region takes the whole 66 pixel panel height although its picture is 10 high,
    // and it carries no key mask.
    const std::vector<Registration> expected = {{103, 1, 33, 20, 0x1000, GameLoop::TOUCH_PLAIN},
                                                {14, 334, 212, 66, 0, GameLoop::TOUCH_SLIDER}};
    EXPECT_EQ(registered(), expected);
    // Track and knob centred on the panel's middle row (400 - 33).
    EXPECT_EQ(shown(GameLoop::kSpriteSlider, 1), (std::vector<int>{14, 362, 225, 371}));
    // With scroll 100 and anchor 12 the knob covers x 88 to 111, and its 30 rows around y 367 run
    // from 352 to 381.
    EXPECT_EQ(shown(GameLoop::kSpriteSlider, 0), (std::vector<int>{88, 352, 111, 381}));
    for (int frame : {5, 7, 9, 13, 15})
        EXPECT_FALSE(isShown(GameLoop::kSpriteButtons, frame)) << frame;
}

// The knob's centre stays within 14 to 226, the track's left edge and that edge plus its width of
// 212. A scroll of 13 is drawn at 14 and one of 227 at 226.
TEST_F(ControlsDisplayTest, SliderKnobIsClampedToTheTrack)
{
    app->touchMode = GameLoop::TOUCH_MODE_SLIDER;
    struct Case {
        int scrollX, knobCentre;
    } cases[] = {{-50, 14}, {13, 14}, {14, 14}, {150, 150}, {226, 226}, {227, 226}, {500, 226}};
    for (const Case& c : cases) {
        app->gameScrollX = c.scrollX;
        canvas = Canvas(240, 400);
        paint();
        const std::vector<int> knob = shown(GameLoop::kSpriteSlider, 0);
        EXPECT_EQ(knob[0], c.knobCentre - 12) << c.scrollX;
        // The knob is 24 wide with 12 pixels left of its centre, which leaves the centre column
        // and 11 more to the right.
        EXPECT_EQ(knob[2], c.knobCentre + 11) << c.scrollX;
        // The clamp applies to the drawing alone, so an out-of-range scroll value survives the
        // paint.
        EXPECT_EQ(app->gameScrollX, c.scrollX) << "drawing changes no state";
    }
}

TEST_F(ControlsDisplayTest, WithoutSpritesNothingIsDrawn)
{
    Sprodel** sprites = app->m_SpritesList;
    app->m_SpritesList = nullptr;
    canvas.g()->setColor(0xFFFFFF);
    canvas.g()->fillRect(0, 0, 240, 400);
    paint();
    // Row 399 is the last row of the bottom panel, which would cover x 5 to 234 if it were drawn.
    // The white fill reads as -1, so one painted pixel would break the match.
    EXPECT_EQ(canvas.row(399, 0, 239), std::vector<int>(240, -1));
    // The list built in SetUp is reachable only through this member, so it is put back.
    app->m_SpritesList = sprites;
}

} // namespace

// The same layout on the sprites the game ships with, loaded as start-up loads them.
TEST_F(AppFixture, ControlsLayoutOnTheGamesOwnSprites)
{
    // This test uses AppFixture directly, so no block sprites are installed. The sprites come from
    // running the start-up frames, and the assertions below stop the test if they have not
    // arrived.
    for (int i = 0; i < 12; ++i)
        frame();
    ASSERT_NE(app->m_SpritesList, nullptr);
    const Sprodel* slider = app->m_SpritesList[GameLoop::kSpriteSlider];
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->getFrameWidth(0), 24);
    EXPECT_EQ(slider->getFramePosX(0), 12) << "the knob's centre is its anchor";
    Canvas canvas(240, 400);
    app->resetTouchButtons();
    app->touchMode = GameLoop::TOUCH_MODE_SWIPE;
    app->paintTouchScreen(canvas.g());
    // Fatal on a mismatch, because the loop below reads six rows and would otherwise compare
    // entries that this pass did not register.
    ASSERT_EQ(app->nTouchButtonCount, 6);
    // Menu button 33 x 20 at (103, 1); then left, right, fire-and-right, fire, fire-and-left over x 5..64,
    // 70..129, 208..239, 168..212, 136..167, each from y 334 to 399.
    const int expected[6][4] = {{103, 1, 33, 20},    {5, 334, 60, 66},    {70, 334, 60, 66},
                                {208, 334, 32, 66}, {168, 334, 45, 66}, {136, 334, 32, 66}};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(app->nTouchButtonX[i], expected[i][0]) << i;
        EXPECT_EQ(app->nTouchButtonY[i], expected[i][1]) << i;
        EXPECT_EQ(app->nTouchButtonW[i], expected[i][2]) << i;
        EXPECT_EQ(app->nTouchButtonH[i], expected[i][3]) << i;
    }
    app->resetTouchButtons();
    app->touchMode = GameLoop::TOUCH_MODE_SLIDER;
    app->paintTouchScreen(canvas.g());
    // Entry 0 is the menu button and entry 1 the track.
    ASSERT_EQ(app->nTouchButtonCount, 2);
    EXPECT_EQ(app->nTouchButtonX[1], 14);
    // The right end, 14 + 212 = 226, equals the upper limit of the knob's centre, so the clamp
    // test on block sprites holds for these sizes too.
    EXPECT_EQ(app->nTouchButtonX[1] + app->nTouchButtonW[1], 226);
}

