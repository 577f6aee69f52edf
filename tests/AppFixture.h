// A game object on a fixed clock, set up as the window's start-up does, with test sound voices, for tests that drive frames.
#pragma once
#include "FakeSound.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"
#include "shell/Clock.h"
#include "persistence/StoreFile.h"
#include "shell/GameLoop.h"
#include "shell/Platform.h"
#include <QFile>
#include <QSettings>
#include <gtest/gtest.h>

// The settings store's file, where the game's record store keeps it.
inline QString storeFilePath()
{
    return QSettings(storeFormat(), QSettings::UserScope, Platform::kOrganizationName, Platform::kApplicationName)
        .fileName();
}

// The flags of a running game, whose window's hiding pauses it: what start-up and resuming leave.
constexpr int kRunningFlags = GameLoop::APP_FLAG_RUNNING | GameLoop::APP_FLAG_PAUSE_ARMED;

class AppFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        appClockUseFixed(1000);
        // Every test starts as a first start, whatever the tests before it saved.
        QFile::remove(storeFilePath());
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
