// A game object on a fixed clock, set up as the window's start-up does, with test sound voices, for tests that drive frames.
#pragma once
#include "FakeSound.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"
#include "shell/Clock.h"
#include "shell/GameLoop.h"
#include <QSettings>
#include <gtest/gtest.h>

class AppFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        appClockUseFixed(1000);
        // Every test starts as a first start, whatever the tests before it saved.
        QSettings("Orbek", "Vyrnox").clear();
        g_pGameLoop = new GameLoop(480, 800);
        app = g_pGameLoop;
        app->initAppData();
        app->UpdateWindow(480, 800);
        // The game's sounds play on test voices; tests of the media framework make their own.
        sound = new FakeBackend();
        app->m_pSoundBackend = sound;
    }
    void TearDown() override
    {
        app->freeAppData();
        delete app;
        g_pGameLoop = nullptr;
    }
    // One frame as the window's timer runs it, then the clock moves on by one frame interval.
    void frame()
    {
        app->run();
        appClockAdvance(62);
    }
    GameLoop* app = nullptr;
    FakeBackend* sound = nullptr; // owned by app
};
