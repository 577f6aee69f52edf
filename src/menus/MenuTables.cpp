// The menu tables: every menu's title, items, soft keys, actions and icons, and their run-time copies.
#include "shell/GameLoop.h"

namespace {
// Hidden from the start: the store item appears once the main menu has been shown.
constexpr int H = kMenuHidden;
}

// Entry 0 the count N, entry 1 the title, 2 .. N-2 the items, N-1 and N the two soft keys (text ids).
const int GameLoop::initialMenus_[kMenuRows][kMenuRowEntries] = {
    {0},
    {5, 39, 16, 15, 21, 91},                          // 1 sound question: no, yes
    {10, 40, 41, 18, 42, 19, 101 | H, 43, 23, 21, 23}, // 2 main menu
    {7, 18, 24, 97, 25, 23, 21, 23},                  // 3 options: sound, controls, language, back
    {10, 19, 44, 45, 46, 47, 48, 31, 23, 21, 23},     // 4 help: five topics, about, back
    {5, 102, 15, 16, 21, 91},                         // 5 store-page question: yes, no
    {5, 49, 16, 15, 21, 91},                          // 6 quit question: no, yes
    {5, 30, 16, 15, 21, 91},                          // 7 quit-game question: no, yes
    {7, 67, 69, 18, 19, 70, 21, 23},                  // 8 in-game menu: resume, options, help, quit game
    {8, 41, 66, 86, 78, 65, 23, 21, 23},              // 9 new game: start, difficulty, players, stage, back
    {7, 42, 87, 88, 89, 23, 91, 23},                  // 10 high scores of the three difficulties, back
    {4, 44, 51, 91, 23},                              // 11 to 15 help pages: title, text
    {4, 45, 52, 91, 23},
    {4, 46, 53, 91, 23},
    {4, 47, 56, 91, 23}, // the controls page shows help_controls_texts instead of its text
    {4, 48, 55, 91, 23},
    {4, 31, 33, 91, 23}, // 16 about page
    {4, 103, 23, 91, 91}, // 17 the browser did not start: back
};

const signed char GameLoop::initialMenuActions_[kMenuRows][kMenuRowEntries] = {
    {0},
    {5, 0, 30, 30, 30, 0},
    {10, 0, 15, 7, 18, 8, 11, 10, 2, 1, 2},
    {7, 0, 5, 40, 41, 2, 1, 2},
    {10, 0, 20, 21, 22, 23, 24, 25, 2, 1, 2},
    {5, 0, 3, 4, 1, 0},
    {5, 0, 4, 3, 1, 0},
    {5, 0, 4, 3, 1, 0},
    {7, 0, 19, 7, 8, 14, 1, 19},
    {8, 0, 16, 26, 27, 17, 2, 1, 2},
    {7, 0, 0, 0, 0, 2, 0, 2},
    {4, 0, 0, 0, 2},
    {4, 0, 0, 0, 2},
    {4, 0, 0, 0, 2},
    {4, 0, 0, 0, 2},
    {4, 0, 0, 0, 2},
    {4, 0, 0, 0, 2},
    {4, 0, 2, 1, 0},
};

// Frames of the menu icon sprite; -1 no icon (titles, soft keys, score lines and text screens).
const signed char GameLoop::initialMenuIcons_[kMenuRows][kMenuRowEntries] = {
    {0},
    {5, -1, 35, 27, -1, -1},
    {10, -1, 9, 27, 11, 16, 4, 35, 36, -1, -1},
    {7, -1, 27, 37, 5, 36, -1, -1},
    {10, -1, 12, 13, 14, 15, 16, 17, 36, -1, -1},
    {5, -1, 3, 4, -1, -1},
    {5, -1, 35, 32, -1, -1},
    {5, -1, 35, 32, -1, -1},
    {7, -1, 9, 27, 16, 35, -1, -1},
    {8, -1, 1, 3, 0, 2, 36, -1, -1},
    {7, -1, -1, -1, -1, 36, -1, -1},
    {4, -1, -1, -1, -1},
    {4, -1, -1, -1, -1},
    {4, -1, -1, -1, -1},
    {4, -1, -1, -1, -1},
    {4, -1, -1, -1, -1},
    {4, -1, -1, -1, -1},
    {4, -1, 36, -1, -1},
};

namespace {
template <typename T> T** copyRows(const T (&table)[kMenuRows][kMenuRowEntries])
{
    T** rows = new T*[kMenuRows];
    for (int r = 0; rows && r < kMenuRows; ++r) {
        const int entries = table[r][0] + 1;
        rows[r] = new T[entries];
        for (int i = 0; rows[r] && i < entries; ++i)
            rows[r][i] = table[r][i];
    }
    return rows;
}

template <typename T> void freeRows(T**& rows)
{
    if (!rows)
        return;
    for (int r = 0; r < kMenuRows; ++r)
        delete[] rows[r];
    delete[] rows;
    rows = nullptr;
}

int* newStack()
{
    int* stack = new int[kMenuStackDepth];
    for (int i = 0; stack && i < kMenuStackDepth; ++i)
        stack[i] = kMenuStackEmpty;
    return stack;
}

template <typename T> void freeArray(T*& a)
{
    delete[] a;
    a = nullptr;
}
}

void GameLoop::menuInit() { initMenuVars(); }

void GameLoop::initMenuVars()
{
    freeMenuVars();
    menus_ = copyRows(initialMenus_);
    menuActions_ = copyRows(initialMenuActions_);
    menuIcons_ = copyRows(initialMenuIcons_);
    iPreviousMenuIndex_ = -1;
    iMenuIndex_ = -1;
    iMenuPos_ = -1;
    soundOption = 0;
    iLanguageIndex_ = 0;
    iMenuTextData_ = new int[2 * kMenuTextRowsMax];
    iMenuTextSingleData_ = new int[1];
    iMenuLastIndex_ = newStack();
    iMenuLastPos_ = newStack();
}

void GameLoop::freeMenuVars()
{
    freeArray(iMenuTextData_);
    freeArray(iMenuTextSingleData_);
    freeRows(menus_);
    freeRows(menuActions_);
    freeRows(menuIcons_);
    freeArray(iMenuLastPos_);
    freeArray(iMenuLastIndex_);
    menu_ = nullptr;
}
