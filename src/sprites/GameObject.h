// A positioned, animated instance of a sprite: fixed-point position and the animation it plays.
#pragma once
#include "shell/Types.h"

class Graphics;
class Sprodel;

class GameObject {
public:
    GameObject(int type, Sprodel* sprite);

    // Whole pixels in; stored with 10 fractional bits.
    void setPosition(int x, int y);
    // Starts anim unless it is the one already playing.
    void setAnim(short anim);
    void resetAnim();
    void update();
    void updateAnim();
    // Called whenever the animation moves to another step.
    void updatePositionFromOffset();
    void paint(Graphics* g);

    // Painting flags; these two also stop the object.
    static constexpr int kFreezeUpdate = 0x100;
    static constexpr int kFreezeAnim = 0x200;

    int m_nX = 0, m_nY = 0;
    int m_nOldX = 0, m_nOldY = 0;
    int8 m_nState = 0;
    int8 m_nType = 0;
    int8 m_nZOrder = 0;
    Sprodel* m_pSprite = nullptr;
    int m_nAnim = -1;
    int m_nAnimFrame = 0;
    int m_nAnimFrameTime = 0;
    int m_nAnimTime = 0;
    int m_nFlags = 0;
    uint8 m_bAnimEnded = 0;
    uint8 m_bDestroy = 0;
};
