// Window messages and the input state: the key queue, the down table, the mouse, painting and the
// closing of the window.
#include "tctest.h"

namespace {

// Packs x into the low 16 bits and y into the next 16, each cut to its low 16 bits, so point(-3,
// -1) gives 0xFFFFFFFD.
intptr_t point(int x, int y) {
    return static_cast<intptr_t>((static_cast<uint32_t>(y) & 0xFFFF) << 16 | (static_cast<uint32_t>(x) & 0xFFFF));
}

// Reads come back newest first. 0xE9 (233) is read as -23, which is 233 - 256, so a character
// above 127 comes back as a signed byte.
TEST_F(TcTest, KeyQueueIsLastInFirstOutAndSignsHighCharacters) {
    tcWindowProc(1, wmChar, 'a', 0);
    tcWindowProc(1, wmChar, 'b', 0);
    tcWindowProc(1, wmChar, 0xE9, 0);
    EXPECT_EQ(tcReadKey(), -23);
    EXPECT_EQ(tcReadKey(), 'b');
    EXPECT_EQ(tcReadKey(), 'a');
    EXPECT_EQ(tcState.keyCount, 0);
}

// keyQueueSize letters fill the queue. The '!' that follows is discarded, so the count stays at
// keyQueueSize and the newest kept letter, 'a' + (keyQueueSize - 1) % 26, is still on top.
TEST_F(TcTest, FullKeyQueueDropsWhatDoesNotFit) {
    for (int i = 0; i < keyQueueSize; ++i) tcWindowProc(1, wmChar, 'a' + i % 26, 0);
    tcWindowProc(1, wmChar, '!', 0);
    EXPECT_EQ(tcState.keyCount, keyQueueSize);
    EXPECT_EQ(tcReadKey(), 'a' + (keyQueueSize - 1) % 26);
}

TEST_F(TcTest, ReadKeyAndKeyAvailablePumpOneMessageAtATime) {
    openWindowed();
    queueMessage(wmKeyDown, 'Q');
    queueMessage(wmChar, 'q');
    // This call handles only the first queued message, the key-down. That marks 'Q' down but
    // queues no character, so none is available yet; the next call handles the character message.
    EXPECT_EQ(tcKeyAvailable(), 0);
    EXPECT_EQ(tcKeyDown('Q'), 1);
    EXPECT_EQ(tcKeyAvailable(), 1);
    EXPECT_EQ(tcReadKey(), 'q');
    EXPECT_EQ(tcKeyAvailable(), 0);
}

TEST_F(TcTest, KeysReachTheDefaultProcessingAfterBeingRecordedCharactersDoNot) {
    struct Case {
        uint32_t message;
        uintptr_t wParam;
        int defaults;
    };
    // A key-down with code 300 still goes to default processing once, like the other key messages;
    // a character message does not.
    const Case cases[] = {{wmKeyDown, 'A', 1}, {wmKeyUp, 'A', 1}, {wmChar, 'a', 0}, {wmKeyDown, 300, 1}};
    for (const Case& c : cases) {
        fakeDisplay.calls.clear();
        tcWindowProc(1, c.message, c.wParam, 0);
        EXPECT_EQ(fakeCallCount("defWindowProc"), c.defaults) << std::hex << c.message;
    }
    // The key-up that followed the key-down of 'A' has cleared it again.
    EXPECT_EQ(tcKeyDown('A'), 0);
    tcWindowProc(1, wmKeyDown, 39, 0);
    EXPECT_EQ(tcKeyDown(39), 1);
    // Codes outside 0 to 255 always read as not down.
    EXPECT_EQ(tcKeyDown(-1), 0);
    EXPECT_EQ(tcKeyDown(256), 0);
}

// The close message goes to default processing, the window is destroyed once, and 27 is queued as
// a key.
TEST_F(TcTest, ClosingTheWindowQueuesOneTwentySeven) {
    openWindowed();
    queueMessage(wmClose);
    tcPumpMessage();
    EXPECT_EQ(fakeCallCount("defWindowProc 0x0010"), 1);
    EXPECT_EQ(fakeCallCount("destroyWindow 1"), 1);
    EXPECT_EQ(tcKeyAvailable(), 1);
    EXPECT_EQ(tcReadKey(), 27);
    tcClose();  // the window is already gone: nothing more is queued
    EXPECT_EQ(tcState.keyCount, 0);
    // Still one destroy, so tcClose does not destroy a window that is already gone.
    EXPECT_EQ(fakeCallCount("destroyWindow 1"), 1);
}

TEST_F(TcTest, MouseMapsThroughTheClientSize) {
    struct Case {
        const char* name;
        int clientWidth;
        int clientHeight;
        uint32_t message;
        uintptr_t wParam;
        intptr_t lParam;
        int x;
        int y;
        int buttons;
    };
    // Positions scale by 640 / client width and 480 / client height and are truncated. For
    // example, 322 * 640 / 644 = 320, and 242 * 480 / 485 = 239.5, which becomes 239. Buttons read
    // left 1, right 2 and middle 4. A point left of and above the window reads as 639, 479.
    const Case cases[] = {
        {"same size", 640, 480, wmMouseMove, 0, point(100, 200), 100, 200, 0},
        {"a little larger", 644, 485, wmMouseMove, 0, point(322, 242), 320, 239, 0},
        {"bottom-right corner", 644, 485, wmLButtonUp, 0, point(643, 484), 639, 479, 0},
        {"left and middle held", 640, 480, wmMButtonDown, mkLButton | mkMButton, point(1, 2), 1, 2, 5},
        {"right held", 1280, 960, wmRButtonDown, mkRButton, point(1279, 959), 639, 479, 2},
        {"left of and above the window", 640, 480, wmMouseMove, mkLButton, point(-3, -1), 639, 479, 1},
    };
    for (const Case& c : cases) {
        // SetUp runs again for each case, so the state and the fake start fresh.
        SetUp();
        SCOPED_TRACE(c.name);
        openWindowed();
        fakeDisplay.clientWidth = c.clientWidth;
        fakeDisplay.clientHeight = c.clientHeight;
        fakeDisplay.calls.clear();
        EXPECT_EQ(tcWindowProc(1, c.message, c.wParam, c.lParam), 0);
        EXPECT_EQ(tcMouseX(), c.x);
        EXPECT_EQ(tcMouseY(), c.y);
        EXPECT_EQ(tcMouseButtons(), c.buttons);
        // A mouse message makes exactly one display call, setting cursor 0.
        EXPECT_EQ(fakeDisplay.calls, std::vector<std::string>{"setCursor 0"});
        EXPECT_EQ(tcState.savedCursor, 0);  // the cursor shown before was the hidden one
    }
}

// With a client width of zero, the second move is ignored. The position and buttons from the first
// move remain.
TEST_F(TcTest, MouseInAWindowWithNoClientAreaChangesNothing) {
    openWindowed();
    tcWindowProc(1, wmMouseMove, mkLButton, point(10, 20));
    fakeDisplay.clientWidth = 0;
    tcWindowProc(1, wmMouseMove, mkRButton, point(30, 40));
    EXPECT_EQ(tcMouseX(), 10);
    EXPECT_EQ(tcMouseY(), 20);
    EXPECT_EQ(tcMouseButtons(), 1);
}

// All three paint messages return 0. Only selectState 2 keeps them from default processing; -1, 1
// and 5 pass them on.
TEST_F(TcTest, PaintingIsSwallowedOnlyWhileTheFullscreenSurfaceExists) {
    for (int selectState : {-1, 1, 5, 2}) {
        for (uint32_t message : {wmPaint, wmEraseBackground, wmNcPaint}) {
            tcState.selectState = selectState;
            fakeDisplay.calls.clear();
            EXPECT_EQ(tcWindowProc(1, message, 0, 0), 0);
            EXPECT_EQ(fakeCallCount("defWindowProc"), selectState == 2 ? 0 : 1)
                << "selectState " << selectState << " message " << std::hex << message;
        }
    }
}

TEST_F(TcTest, MessagesForNoWindowAreNotDispatched) {
    // A message whose window is 0 is taken from the queue but never reaches default processing.
    fakeDisplay.messages.push_back({0, {0, wmNull, 0, 0}, nullptr});
    tcPumpMessage();
    EXPECT_EQ(fakeCallCount("defWindowProc"), 0);
}

}  // namespace
